#pragma once
// Invoices drafted in the online service's web application and handed to the terminal through
// the web shell: one draft at a time in invoice_drafts (row 0) and invoice_drafts_items, turned
// into a local factor on the page's request, or taken over by the desk.
//
// The draft comes from a web page, that is from outside: it is checked member by member before
// anything is stored, and a refused draft changes nothing.
#include "desk/HeldInvoices.h"
#include "sales/FactorWriter.h"
#include "store/SettingsCache.h"

#include <QJsonObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace tolka::webshell {

// Limits of a draft the terminal accepts; anything beyond is not an invoice but a broken or
// hostile message.
constexpr int kMaxDraftItems = 1000;
constexpr int kMaxDraftText = 1000;          // one text member, in characters
// 10^12 of the account currency: an amount member, a line's price × qty, and all lines' together.
constexpr qint64 kMaxDraftAmount = 1'000'000'000'000;
constexpr double kMaxDraftQty = 1'000'000;

// The error box's text for a refused draft: this prefix and the member at fault.
QString DraftRefusalText(const QString& member);

// Checks the draft; the empty text when it may be stored, else the refusal text naming the
// first member at fault (missing, of the wrong type, too long, out of range), or, for goods
// unknown here, every such goods by its name and id.
QString ValidateDraft(const QJsonObject& data, const QSqlDatabase& db);

// SaveDraftInvoice: replaces the stored draft with `data` in one transaction. Returns the
// empty text when stored; otherwise the refusal text (nothing changed). Throws DbError when
// the store fails (rolled back).
QString SaveDraftInvoice(const QJsonObject& data, const QSqlDatabase& db);

struct DraftConversionEnv {
    QSqlDatabase db;
    SettingsValues settings;                       // TaxPercent, UserId, StoreId, FundId, VeskTyp, DeviceGUID
    std::function<sales::SaleClock()> clock = &sales::SaleClock::Now;
    std::function<void(qint64 factorId)> print;    // printFactor(factorId, 0); empty: no printing
};

// saveInvoiceDraftToFactor: the stored draft becomes a factor (updStatus 4: the service has it
// already) with its lines, without moving stock, and is printed. The draft is taken by the
// conversion: its lines leave the slot in the same transaction, so a second request (a double
// click on the page) writes no second factor. A draft naming a factor rewrites that factor and
// gives it the next factor number. Nothing when there is no draft or none of its goods exist;
// a failure is rolled back and logged.
std::optional<sales::SavedFactor> saveInvoiceDraftToFactor(const DraftConversionEnv& env);

// The factor the conversion would write (exposed for the tests of its arithmetic); nothing
// when the slot has no line whose goods exist.
std::optional<sales::FactorSave> BuildDraftFactor(const QSqlDatabase& db, const SettingsValues& settings,
                                                  const sales::SaleClock& clock);

}  // namespace tolka::webshell
