#pragma once
// The web shell's message bridge without the browser: what a message from the online service's
// page does, what the terminal posts back, and the few texts and checks the window needs.
// The page is outside content: only its three actions may change anything.
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace tolka::webshell {

// What the page's three actions reach; each may be left empty (the action then does nothing).
struct WebActions {
    // Stores the draft; the empty text when stored, else the refusal text (nothing changed).
    std::function<QString(const QJsonObject& draft)> saveDraft;
    // Turns the stored draft into a factor; its ID, or 0 when nothing was written.
    std::function<qint64()> draftToFactor;
    std::function<void(const QString& reason)> offline;
};

struct WebMessageOutcome {
    QString status;        // the diagnostic strip's status label
    QString errorBox;      // the system's error box ("خطا"), when not empty
    QString reply;         // a text posted back to the page, when not empty
};

// HandleWebMessage: one text posted by the page. Not JSON: the status shows it as it came.
// The status then shows "پیام JSON دریافت شد => " and the action; a message without "action",
// or a "saveInvoiceDraft" without a "data" object, ends in the error box. Comparisons respect
// case; any other action only shows up in the status.
WebMessageOutcome HandleWebMessage(const QString& text, const WebActions& actions);

// PostToPage's script: a "message" event on the page's window whose data is `text`, written as
// a JSON string literal in which every character below 32 and above 127 is an escape.
QString EscapedJsonLiteral(const QString& text);
QString PostToPageScript(const QString& text);

// The session id the shell hands to the page: the stored cookie without its first "PHPSESSID="
// (any case), trimmed.
QString SessionIdFrom(const QString& sessionCookie);

// Whether `url` belongs to the online service's own site (scheme, host and port of `service`).
bool SameOrigin(const QUrl& url, const QUrl& service);

// The bridge lives in two scripts, both for the main frame of documents of the service's own
// origin (`origin`, e.g. "http://127.0.0.1:8090") only. The page's world gets
// `window.chrome.webview.postMessage(text)`, which only raises a DOM event on its own document;
// an isolated world, which no page script can reach, holds the web channel ("tolkaBridge",
// `channelJs` = qwebchannel.js) and passes each text on with the origin of the document that sent
// it. A page of another origin (redirected to, framed, opened) never touches the channel.
QString BridgeScript(const QString& channelJs, const QString& origin);
QString WebviewScript(const QString& origin);
// The DOM event that carries a message from the page's world to the bridge's.
inline constexpr char kBridgeEvent[] = "tolka-webview-message";

// Whether a message that reached the bridge may act: sent by a document of the service's origin
// (as the bridge's world saw it), while the shell shows that origin, and only a non-empty text.
bool AcceptsMessage(const QString& senderOrigin, const QUrl& shownPage, const QUrl& service);

// What the shell does with a navigation: the main frame stays on the service's origin; a link
// the cashier follows to another site opens in the system's browser instead. Frames inside the
// service's page may show other sites (they never reach the bridge).
struct NavigationDecision {
    bool accept = false;
    bool openExternally = false;
};
NavigationDecision DecideNavigation(const QUrl& url, bool isMainFrame, bool linkClicked, const QUrl& service);

// The vocabulary of a failed page load (the status of the page load, Chromium's net error
// numbers); "WebErrorStatus=" and the number for one without a text.
QString LoadErrorText(int netError);

// Offline reasons and status texts of the web shell.
namespace reasons {
inline QString UserRequested() { return QStringLiteral("User requested offline view"); }
inline QString PageRequested() { return QStringLiteral("offline"); }
inline QString ProcessFailed() { return QStringLiteral("WebView2 process failed."); }
inline QString CreateFailed() { return QStringLiteral("WebView2 created failed."); }
inline QString CreateException(const QString& m) { return QStringLiteral("CreateWebView exception: ") + m; }
inline QString NavigateException(const QString& m) { return QStringLiteral("Navigate exception: ") + m; }
inline QString ProcessFailedStatus(int kind) { return QStringLiteral("ProcessFailed: ") + QString::number(kind); }
}  // namespace reasons

}  // namespace tolka::webshell
