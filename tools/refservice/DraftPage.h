#pragma once
// The service's web application at the base address, as the terminal's web shell shows it: a
// small drafting page. It checks the log-in through the session cookie, lets the user pick goods
// of the demo menu, a customer and a discount, hands the draft to the terminal
// ("saveInvoiceDraft"), asks for its conversion ("saveInvoiceDraftToFactor") or for the offline
// mode ("offline"), and shows what the terminal posts back.
#include <QByteArray>
#include <QString>
#include <sqlite3.h>

namespace tolka::refservice {

// The page with the first goods and customers of the demo data (the caller holds the store).
QByteArray DraftPageHtml(sqlite3* db, bool loggedIn, const QString& shopName);

}  // namespace tolka::refservice
