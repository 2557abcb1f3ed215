#include "webshell/ui/FrmMain.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "common/ui/ScreenPlacement.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "webshell/WebDrafts.h"
#include "webshell/WebMessages.h"
#include "webshell/ui/FrmOffline.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkCookie>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <exception>

namespace tolka {

namespace {

std::function<void(qint64)>& DraftPrinter() {
    static std::function<void(qint64)> print;
    return print;
}

const QString kNormalStrip = QStringLiteral("background: palette(button);");
// The light red of the offline state (BGR 12632319 = #FFC0C0).
const QString kOfflineStrip = QStringLiteral("background: #FFC0C0;");

QString ChannelLibrary() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The service's own page only: the main frame never leaves the service's origin (a link the
// cashier follows elsewhere opens in the system's browser), and no page opens windows.
class ShellPage : public QWebEnginePage {
public:
    ShellPage(QWebEngineProfile* profile, QObject* parent, const QUrl& service)
        : QWebEnginePage(profile, parent), service_(service) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const webshell::NavigationDecision d =
            webshell::DecideNavigation(url, isMainFrame, type == NavigationTypeLinkClicked, service_);
        if (d.openExternally) QDesktopServices::openUrl(url);
        return d.accept;
    }

private:
    QUrl service_;
};

}  // namespace

void WebBridge::postMessage(const QString& senderOrigin, const QVariant& message) { emit received(senderOrigin, message); }

void SetWebDraftPrinter(std::function<void(qint64)> print) { DraftPrinter() = std::move(print); }

TFrmMain::TFrmMain(const sync::ServiceContext& services, QWidget* parent) : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("نسخه آنلاین تولکا"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setLayoutDirection(Qt::LeftToRight);
    FStartUrl = QUrl(services_.onlineService() + QLatin1Char('/'));
    FWebViewReady = false;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    Strip = new QWidget(this);
    Strip->setObjectName(QStringLiteral("DiagnosticStrip"));
    Strip->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(Strip);
    StatusLabel = new QLabel(Strip);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    RetryButton = new QPushButton(QStringLiteral("Retry"), Strip);
    RetryButton->setObjectName(QStringLiteral("RetryButton"));
    OfflineFormButton = new QPushButton(QStringLiteral("Offline Form"), Strip);
    OfflineFormButton->setObjectName(QStringLiteral("OfflineFormButton"));
    SendMsgButton = new QPushButton(QStringLiteral("Send msg"), Strip);
    SendMsgButton->setObjectName(QStringLiteral("SendMsgButton"));
    row->addWidget(StatusLabel, 1);
    row->addWidget(RetryButton);
    row->addWidget(OfflineFormButton);
    row->addWidget(SendMsgButton);
    Strip->hide();
    root->addWidget(Strip);

    ReloadTimer = new QTimer(this);
    ReloadTimer->setSingleShot(true);
    ReloadTimer->setInterval(1500);
    connect(ReloadTimer, &QTimer::timeout, this, [this] {
        ReloadTimer->stop();
        LoadStartPage();
    });
    StatusLabel->setText(QStringLiteral("Initializing..."));

    // Its profile (cookies, cache) lives in the terminal's data folder.
    Profile = new QWebEngineProfile(QStringLiteral("TolkaVeskWeb"), this);
    if (!DataDir().isEmpty()) {
        const QDir data(DataDir());
        Profile->setPersistentStoragePath(data.filePath(QStringLiteral("WebView")));
        Profile->setCachePath(data.filePath(QStringLiteral("WebView/cache")));
    }
    WebView = new QWebEngineView(this);
    WebView->setObjectName(QStringLiteral("WebView"));
    WebView->setContextMenuPolicy(Qt::NoContextMenu);
    root->addWidget(WebView, 1);

    // A window shortcut: a hot key for the whole system is not available here.
    HotKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12), this);
    HotKey->setContext(Qt::WindowShortcut);
    connect(HotKey, &QShortcut::activated, this, &TFrmMain::ToggleDiagnostics);

    connect(RetryButton, &QPushButton::clicked, this, [this] {
        SetOnlineStatus();
        LoadStartPage();
    });
    connect(OfflineFormButton, &QPushButton::clicked, this, [this] {
        SetOfflineStatus(webshell::reasons::UserRequested());
        ShowOffline(webshell::reasons::UserRequested());
    });
    connect(SendMsgButton, &QPushButton::clicked, this, [this] { PostToPage(QStringLiteral("{\"msg\":\"callback\"}")); });
    if (TFrmOffline* off = TFrmOffline::instance()) wireOffline(off);
    OpenMaximised(this);
}

TFrmMain::~TFrmMain() {
    ReloadTimer->stop();
    // The program's offline window outlives the shell: give it back before the children go.
    for (TFrmOffline* off : findChildren<TFrmOffline*>(QString(), Qt::FindDirectChildrenOnly)) {
        off->hide();
        off->setParent(nullptr, Qt::Window);
    }
    // A page must go before its profile.
    delete WebView;
    WebView = nullptr;
    delete Profile;
    Profile = nullptr;
}

void TFrmMain::wireOffline(TFrmOffline* off) {
    connect(off->RetryButton, &QPushButton::clicked, this, [this] {
        SetOnlineStatus();
        LoadStartPage();
    });
    connect(off->GotoOfflineButton, &QPushButton::clicked, this, &TFrmMain::GotoOfflineDesk);
}

void TFrmMain::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (created_) return;
    created_ = true;
    // Created once the window shows, after the current event has been handled.
    QTimer::singleShot(0, this, &TFrmMain::createBrowser);
}

void TFrmMain::createBrowser() {
    try {
        auto* page = new ShellPage(Profile, WebView, FStartUrl);
        WebView->setPage(page);
        bridge_ = new WebBridge(this);
        channel_ = new QWebChannel(this);
        channel_->registerObject(QStringLiteral("tolkaBridge"), bridge_);
        // The transport lives in an isolated world: no script of any page reaches it.
        page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
        connect(bridge_, &WebBridge::received, this, &TFrmMain::messageFromPage);
        connect(page, &QWebEnginePage::loadingChanged, this, &TFrmMain::loadingChanged);
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus kind, int) { processFailed(int(kind)); });
        browserCreated(true, QString());
    } catch (const std::exception& e) {
        const QString reason = webshell::reasons::CreateException(QString::fromUtf8(e.what()));
        SetOfflineStatus(reason);
        ShowOffline(reason);
    }
}

void TFrmMain::browserCreated(bool ok, const QString&) {
    if (webShellActive == 0) return;
    if (!ok) {
        FWebViewReady = false;
        SetOfflineStatus(webshell::reasons::CreateFailed());
        ShowOffline(webshell::reasons::CreateFailed());
        return;
    }
    WebView->setContextMenuPolicy(Strip->isVisible() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    FWebViewReady = true;
    SetOnlineStatus();

    // The session cookie for the service's site, every path; set through the profile's cookie
    // store rather than by a script in the page, so the page never writes it.
    // A context without settings has no session to hand on.
    if (services_.settings) {
        QNetworkCookie cookie(QByteArrayLiteral("PHPSESSID"),
                              webshell::SessionIdFrom(services_.settings->snapshot().SessionCookie).toUtf8());
        cookie.setPath(QStringLiteral("/"));
        cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
        Profile->cookieStore()->setCookie(cookie, FStartUrl);
    }

    // The bridge for the main frame of documents of the service's own origin, at their creation.
    QString origin = FStartUrl.scheme() + QStringLiteral("://") + FStartUrl.host();
    if (FStartUrl.port() != -1) origin += QLatin1Char(':') + QString::number(FStartUrl.port());
    QWebEngineScript bridge;
    bridge.setName(QStringLiteral("tolkaBridge"));
    bridge.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bridge.setWorldId(QWebEngineScript::ApplicationWorld);
    bridge.setRunsOnSubFrames(false);
    bridge.setSourceCode(webshell::BridgeScript(ChannelLibrary(), origin));
    QWebEngineScript webview;
    webview.setName(QStringLiteral("tolkaWebview"));
    webview.setInjectionPoint(QWebEngineScript::DocumentCreation);
    webview.setWorldId(QWebEngineScript::MainWorld);
    webview.setRunsOnSubFrames(false);
    webview.setSourceCode(webshell::WebviewScript(origin));
    WebView->page()->scripts().insert(bridge);
    WebView->page()->scripts().insert(webview);

    LoadStartPage();
    // The start page once more a moment later, with the cookie surely in place.
    ReloadTimer->start();
}

void TFrmMain::LoadStartPage() {
    if (!FWebViewReady) return;
    try {
        WebView->setUrl(FStartUrl);
    } catch (const std::exception& e) {
        const QString reason = webshell::reasons::NavigateException(QString::fromUtf8(e.what()));
        SetOfflineStatus(reason);
        ShowOffline(reason);
    }
}

void TFrmMain::loadingChanged(const QWebEngineLoadingInfo& info) {
    if (webShellActive != 1) return;
    if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
        SetOnlineStatus();
    } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
        QString text;
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpErrorDomain) {
            text = QStringLiteral("Error downloading content");
        } else {
            const int code = info.errorCode();
            text = webshell::LoadErrorText(code > 0 ? -code : code);
        }
        SetOfflineStatus(text);
        ShowOffline(text);
    }
    // A load stopped by the next one (the reload) is no failure.
}

void TFrmMain::processFailed(int kind) {
    if (webShellActive != 1) return;
    SetOfflineStatus(webshell::reasons::ProcessFailedStatus(kind));
    ShowOffline(webshell::reasons::ProcessFailed());
}

void TFrmMain::SetOnlineStatus() {
    StatusLabel->setText(QStringLiteral("Online"));
    Strip->setStyleSheet(QStringLiteral("#DiagnosticStrip { %1 }").arg(kNormalStrip));
}

void TFrmMain::SetOfflineStatus(const QString& text) {
    StatusLabel->setText(QStringLiteral("Offline: ") + text);
    Strip->setStyleSheet(QStringLiteral("#DiagnosticStrip { %1 }").arg(kOfflineStrip));
}

void TFrmMain::ShowOffline(const QString& reason) {
    if (webShellActive != 1) return;
    TFrmOffline* off = TFrmOffline::instance();
    if (!off) {
        off = new TFrmOffline();
        wireOffline(off);
    }
    // A child window of the modal shell, so its buttons are not blocked by the shell's modality.
    if (off->parentWidget() != this) off->setParent(this, Qt::Window);
    off->SetReason(reason);
    off->show();
    off->raise();
}

void TFrmMain::messageFromPage(const QString& senderOrigin, const QVariant& message) {
    // Only a document of the service's own origin speaks to the terminal, judged by the
    // document that sent the message, not by what the shell is loading now; only a non-empty
    // text is a message.
    if (!webshell::AcceptsMessage(senderOrigin, WebView->page()->url(), FStartUrl)) return;
    if (message.typeId() != QMetaType::QString) return;
    const QString text = message.toString();
    if (text.isEmpty()) return;
    HandleWebMessage(text);
}

void TFrmMain::HandleWebMessage(const QString& text) {
    webshell::WebActions actions;
    actions.saveDraft = [](const QJsonObject& draft) -> QString {
        try {
            return webshell::SaveDraftInvoice(draft, Db());
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("SaveDraftInvoice> ") + e.text());
            return QStringLiteral("عملیات با خطا مواجه شد");
        }
    };
    actions.draftToFactor = []() -> qint64 {
        webshell::DraftConversionEnv env;
        try {
            env.db = Db();
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("saveInvoiceDraftToFactor> ") + e.text());
            return 0;
        }
        env.settings = Settings().snapshot();
        env.print = DraftPrinter();
        const auto saved = webshell::saveInvoiceDraftToFactor(env);
        return saved ? saved->id : 0;
    };
    actions.offline = [this](const QString& reason) { ShowOffline(reason); };
    const webshell::WebMessageOutcome out = webshell::HandleWebMessage(text, actions);
    StatusLabel->setText(out.status);
    if (!out.reply.isEmpty()) PostToPage(out.reply);
    emit webMessageHandled(text);
    if (!out.errorBox.isEmpty()) ShowMessageBox(out.errorBox, QStringLiteral("خطا"), false, false, MsgError);
}

void TFrmMain::PostToPage(const QString& text) {
    if (!FWebViewReady || !webshell::SameOrigin(WebView->page()->url(), FStartUrl)) return;
    WebView->page()->runJavaScript(webshell::PostToPageScript(text));
}

void TFrmMain::ToggleDiagnostics() {
    Strip->setVisible(!Strip->isVisible());
    WebView->setContextMenuPolicy(Strip->isVisible() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    LoadStartPage();
}

void TFrmMain::GotoOfflineDesk() {
    webShellActive = 0;
    switchToDesk_ = true;
    if (TFrmOffline* off = TFrmOffline::instance()) off->hide();
    // Closed once the button's click has been handled.
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void TFrmMain::reject() {
    // Closing the window, Escape: the exit question first; "GOTO Offline Vesk" closes at once.
    if (!switchToDesk_ && !ShowMessageBox(QStringLiteral("مایل به خروج از برنامه می باشید؟"), QStringLiteral("خروج"),
                                          true, true, MsgWarning))
        return;
    QDialog::reject();
}

void RunWebShell(const sync::ServiceContext& services, const std::function<void()>& openDesk) {
    bool toDesk = false;
    {
        TFrmMain shell(services);
        shell.exec();
        toDesk = shell.switchedToDesk();
    }
    if (toDesk && openDesk) {
        webShellActive = 0;
        openDesk();
    }
}

}  // namespace tolka
