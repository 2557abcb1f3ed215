#pragma once
#include <QByteArray>
#include <QString>

namespace tolka::refservice {

// The small web application served at the base address for the web shell: it shows whether
// the session cookie is accepted and can hand a demo invoice draft to the terminal.
// `loggedIn` and `shopName` fill the page; the draft holds goods of the demo menu.
QByteArray WebAppHtml(bool loggedIn, const QString& shopName);

}  // namespace tolka::refservice
