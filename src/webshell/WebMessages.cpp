/*
 * Handles messages posted by the service's page, builds the scripts that carry those messages into
 * the program and carry replies back, and decides which senders and pages count as the service.
 * HandleWebMessage parses the JSON and dispatches on "action" to the WebActions callbacks. It
 * fills the status text, the error box and a reply, which PostToPageScript turns into a message
 * event on the page. In the page's own world, WebviewScript gives the page
 * window.chrome.webview.postMessage, which raises a DOM event on its document. BridgeScript, in an
 * isolated world, hears that event and forwards the text over the web channel to tolkaBridge,
 * together with the origin.
 */
#include "webshell/WebMessages.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>

namespace tolka::webshell {

WebMessageOutcome HandleWebMessage(const QString& text, const WebActions& actions) {
    WebMessageOutcome out;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
    // Text that is not a JSON object becomes the status as it is, with no reply and no error box.
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        out.status = text;
        return out;
    }
    const QJsonObject msg = doc.object();
    const QJsonValue action = msg.value(QLatin1String("action"));
    const QString name = action.isString() ? action.toString() : QString();
    out.status = QStringLiteral("پیام JSON دریافت شد => ") + name;
    if (!action.isString()) {
        out.errorBox = QStringLiteral("پیام دریافتی از صفحه فاقد action است");
        return out;
    }
    auto reply = [&out, &name](bool ok, const QJsonObject& extra) {
        // result is the text "1" or "0". For example, a conversion reply is
        // {"action":"saveInvoiceDraftToFactor","result":"1","factorId":"42"}. Extra members are
        // inserted after these two and would replace them on a clash.
        QJsonObject r{{QStringLiteral("action"), name}, {QStringLiteral("result"), ok ? QStringLiteral("1") : QStringLiteral("0")}};
        for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
        out.reply = QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
    };
    if (name == QLatin1String("saveInvoiceDraft")) {
        const QJsonValue data = msg.value(QLatin1String("data"));
        if (!data.isObject()) {
            // Uses the same prefix as DraftRefusalText, with "data" as the member at fault.
            out.errorBox = QStringLiteral("پیش فاکتور دریافتی معتبر نیست: data");
            reply(false, {{QStringLiteral("error"), out.errorBox}});
            return out;
        }
        // With no handler installed, the page gets no reply.
        if (!actions.saveDraft) return out;
        const QString refusal = actions.saveDraft(data.toObject());
        out.errorBox = refusal;
        reply(refusal.isEmpty(), refusal.isEmpty() ? QJsonObject{} : QJsonObject{{QStringLiteral("error"), refusal}});
    } else if (name == QLatin1String("saveInvoiceDraftToFactor")) {
        if (!actions.draftToFactor) return out;
        const qint64 id = actions.draftToFactor();
        // An id of 0 or less means no factor was written; the reply then carries result "0" and no
        // factorId.
        reply(id > 0, id > 0 ? QJsonObject{{QStringLiteral("factorId"), QString::number(id)}} : QJsonObject{});
    } else if (name == QLatin1String("offline")) {
        // No reply is sent for "offline". Any other action only sets the status.
        if (actions.offline) actions.offline(reasons::PageRequested());
    }
    return out;
}

QString EscapedJsonLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('"')) out += QStringLiteral("\\\"");
        else if (c == QLatin1Char('\\')) out += QStringLiteral("\\\\");
        else if (u < 32 || u > 127) out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString PostToPageScript(const QString& text) {
    // The page receives the text as the data of an ordinary window message event.
    return QStringLiteral("window.dispatchEvent(new MessageEvent(\"message\", { data: ") + EscapedJsonLiteral(text) +
           QStringLiteral(" }));");
}

QString SessionIdFrom(const QString& sessionCookie) {
    QString s = sessionCookie;
    const int at = s.indexOf(QLatin1String("PHPSESSID="), 0, Qt::CaseInsensitive);
    // Removes the first "PHPSESSID=" (10 characters, any case): "PHPSESSID=abc " gives "abc", and
    // a bare id is kept as it is.
    if (at >= 0) s.remove(at, 10);
    return s.trimmed();
}

bool SameOrigin(const QUrl& url, const QUrl& service) {
    return url.isValid() && url.scheme() == service.scheme() && url.host().compare(service.host(), Qt::CaseInsensitive) == 0 &&
           url.port(url.scheme() == QLatin1String("https") ? 443 : 80) ==
               service.port(service.scheme() == QLatin1String("https") ? 443 : 80);
}

QString BridgeScript(const QString& channelJs, const QString& origin) {
    // Runs in an isolated world: the page's scripts see neither the channel library nor the
    // transport. The origin is read here, where the page cannot change what `location` says.
    return QStringLiteral("(function () {\n"
                          "  if (window.top !== window || window.location.origin !== %1) return;\n")
               .arg(EscapedJsonLiteral(origin)) +
           channelJs +
           QStringLiteral("\n"
                          "  var queue = [], bridge = null;\n"
                          "  function send(m) { bridge.postMessage(window.location.origin, m); }\n"
                          "  document.addEventListener(%1, function (e) {\n"
                          "    var m = e.detail;\n"
                          "    if (typeof m !== 'string' || m === '') return;\n"
                          "    if (bridge) send(m); else queue.push(m);\n"
                          "  }, true);\n"
                          "  function connect(tries) {\n"
                          "    if (typeof qt !== 'undefined' && qt.webChannelTransport) {\n"
                          "      new QWebChannel(qt.webChannelTransport, function (ch) {\n"
                          "        bridge = ch.objects.tolkaBridge;\n"
                          "        queue.splice(0).forEach(send);\n"
                          "      });\n"
                          "    } else if (tries < 1000) {\n"
                          "      setTimeout(function () { connect(tries + 1); }, 10);\n"
                          "    }\n"
                          "  }\n"
                          "  connect(0);\n"
                          "})();\n")
               .arg(EscapedJsonLiteral(QLatin1String(kBridgeEvent)));
}

QString WebviewScript(const QString& origin) {
    // The page's world: only a DOM event on its own document, which a frame or window of
    // another origin cannot reach.
    return QStringLiteral("(function () {\n"
                          "  if (window.top !== window || window.location.origin !== %1) return;\n"
                          "  if (window.chrome && window.chrome.webview) return;\n"
                          "  var doc = document, dispatch = EventTarget.prototype.dispatchEvent, Ev = CustomEvent;\n"
                          "  window.chrome = window.chrome || {};\n"
                          "  window.chrome.webview = { postMessage: function (m) {\n"
                          "    dispatch.call(doc, new Ev(%2, { detail: m })); } };\n"
                          "})();\n")
        .arg(EscapedJsonLiteral(origin), EscapedJsonLiteral(QLatin1String(kBridgeEvent)));
}

bool AcceptsMessage(const QString& senderOrigin, const QUrl& shownPage, const QUrl& service) {
    // The sender's origin and the page being shown must both be the service's origin.
    return SameOrigin(QUrl(senderOrigin), service) && SameOrigin(shownPage, service);
}

NavigationDecision DecideNavigation(const QUrl& url, bool isMainFrame, bool linkClicked, const QUrl& service) {
    NavigationDecision d;
    // Subframes are always let through. In the main frame, only the service's origin loads.
    // Anything else is refused, and it is opened outside the program only when it is a clicked
    // http or https link.
    if (!isMainFrame || SameOrigin(url, service)) {
        d.accept = true;
        return d;
    }
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    d.openExternally = linkClicked && web;
    return d;
}

QString LoadErrorText(int netError) {
    // The codes listed here keep their own texts even inside the -300..-399 range handled below
    // (-310, -324).
    switch (netError) {
        case 0: return QStringLiteral("Success");
        case -200: return QStringLiteral("Certificate common name invalid");
        case -201: return QStringLiteral("Certificate expired");
        case -110:
        case -117:
        case -123: return QStringLiteral("Client certificate contains errors");
        case -204:
        case -205:
        case -206: return QStringLiteral("Certificate revocation failed");
        case -202:
        case -203:
        case -207:
        case -208:
        case -210:
        case -211:
        case -212:
        case -213: return QStringLiteral("Certificate is invalid");
        case -102:
        case -104:
        case -109: return QStringLiteral("Cannot connect");
        case -103: return QStringLiteral("Connection aborted");
        case -101: return QStringLiteral("Connection reset");
        case -100:
        case -106:
        case -324: return QStringLiteral("Disconnected");
        case -105: return QStringLiteral("Host name not resolved");
        case -137: return QStringLiteral("Cannot find host");
        case -7:
        case -118: return QStringLiteral("Operation timed out");
        case -310: return QStringLiteral("Too many redirects");
        case -1: return QStringLiteral("Unexpected error");
        case -2: return QStringLiteral("General error");
        default: break;
    }
    // Codes from -300 to -399 not listed above share one text. Every other code is shown with its
    // number: -5 gives "WebErrorStatus=-5".
    if (netError <= -300 && netError > -400) return QStringLiteral("Error downloading content");
    return QStringLiteral("WebErrorStatus=") + QString::number(netError);
}

}  // namespace tolka::webshell
