#include "webshell/ui/WebShellWindow.h"
#include "common/StoredName.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "common/ui/ScreenPlacement.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "webshell/Downloads.h"
#include "webshell/WebDrafts.h"
#include "webshell/WebMessages.h"
#include "webshell/ui/OfflineWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkCookie>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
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

const QString kNormalStrip = QStringLiteral("background: palette(button);");
// The light red of the offline state (BGR 12632319 = #FFC0C0).
const QString kOfflineStrip = QStringLiteral("background: #FFC0C0;");

QString ChannelLibrary() {
    QFile f(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The service's own page only: the main frame never leaves the service's origin (a link the
// cashier follows elsewhere opens in the system's browser). A window the page opens is another
// such page in a window of its own, without the bridge.
class ShellPage : public QWebEnginePage {
public:
    ShellPage(QWebEngineProfile* profile, QObject* parent, const QUrl& service)
        : QWebEnginePage(profile, parent), service_(service) {}

    std::function<QWebEnginePage*()> openWindow;
    // A navigation refused before the page showed anything (a window opened on another origin).
    std::function<void()> refusedFirst;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return openWindow ? openWindow() : nullptr; }
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const webshell::NavigationDecision d =
            webshell::DecideNavigation(url, isMainFrame, type == NavigationTypeLinkClicked, service_);
        if (d.openExternally) QDesktopServices::openUrl(url);
        if (!d.accept && isMainFrame && this->url().isEmpty() && refusedFirst) refusedFirst();
        return d.accept;
    }

private:
    QUrl service_;
};

// A window a page of the service opened (a report, a receipt to print): the same rules as the
// shell's page, its own title, closed by the page's window.close() or by the cashier.
QWebEnginePage* OpenPopup(QWidget* shell, QWebEngineProfile* profile, const QUrl& service,
                          const std::function<void(QWebEnginePage*)>& wire) {
    auto* window = new QDialog(shell, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    window->setObjectName(QStringLiteral("webPopup"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWebEngineView(window);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view);
    auto* page = new ShellPage(profile, view, service);
    page->openWindow = [shell, profile, service, wire] { return OpenPopup(shell, profile, service, wire); };
    page->refusedFirst = [window] { QTimer::singleShot(0, window, &QWidget::close); };
    view->setPage(page);
    QObject::connect(page, &QWebEnginePage::windowCloseRequested, window, &QWidget::close);
    QObject::connect(page, &QWebEnginePage::titleChanged, window, &QWidget::setWindowTitle);
    if (wire) wire(page);
    const QRect area = shell->geometry();
    window->resize(qMax(640, area.width() * 3 / 4), qMax(480, area.height() * 3 / 4));
    window->show();
    return page;
}

}  // namespace

void WebBridge::postMessage(const QString& senderOrigin, const QVariant& message) { emit received(senderOrigin, message); }

WebShellWindow::WebShellWindow(const sync::ServiceContext& services, QWidget* parent) : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("WebShellWindow"));
    SetStoredName(this, QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("نسخه آنلاین تولکا"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setLayoutDirection(Qt::LeftToRight);
    startUrl_ = QUrl(services_.onlineService() + QLatin1Char('/'));
    webViewReady_ = false;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    diagnosticStrip = new QWidget(this);
    diagnosticStrip->setObjectName(QStringLiteral("diagnosticStrip"));
    diagnosticStrip->setAutoFillBackground(true);
    auto* row = new QHBoxLayout(diagnosticStrip);
    statusLabel = new QLabel(diagnosticStrip);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    retryButton = new QPushButton(QStringLiteral("Retry"), diagnosticStrip);
    retryButton->setObjectName(QStringLiteral("retryButton"));
    offlineFormButton = new QPushButton(QStringLiteral("Offline Form"), diagnosticStrip);
    offlineFormButton->setObjectName(QStringLiteral("offlineFormButton"));
    sendMsgButton = new QPushButton(QStringLiteral("Send msg"), diagnosticStrip);
    sendMsgButton->setObjectName(QStringLiteral("sendMsgButton"));
    row->addWidget(statusLabel, 1);
    row->addWidget(retryButton);
    row->addWidget(offlineFormButton);
    row->addWidget(sendMsgButton);
    diagnosticStrip->hide();
    root->addWidget(diagnosticStrip);

    reloadTimer = new QTimer(this);
    reloadTimer->setSingleShot(true);
    reloadTimer->setInterval(1500);
    connect(reloadTimer, &QTimer::timeout, this, [this] {
        reloadTimer->stop();
        LoadStartPage();
    });
    statusLabel->setText(QStringLiteral("Initializing..."));

    // Its profile (cookies, cache) lives in the terminal's data folder.
    profile = new QWebEngineProfile(QStringLiteral("TolkaVeskWeb"), this);
    if (!DataDir().isEmpty()) {
        const QDir data(DataDir());
        profile->setPersistentStoragePath(data.filePath(QStringLiteral("WebView")));
        profile->setCachePath(data.filePath(QStringLiteral("WebView/cache")));
    }
    connect(profile, &QWebEngineProfile::downloadRequested, this, &WebShellWindow::downloadRequested);
    webView = new QWebEngineView(this);
    webView->setObjectName(QStringLiteral("webView"));
    webView->setContextMenuPolicy(Qt::NoContextMenu);
    root->addWidget(webView, 1);

    // A window shortcut: a hot key for the whole system is not available here.
    diagnosticsShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12), this);
    diagnosticsShortcut->setContext(Qt::WindowShortcut);
    connect(diagnosticsShortcut, &QShortcut::activated, this, &WebShellWindow::ToggleDiagnostics);

    connect(retryButton, &QPushButton::clicked, this, [this] {
        SetOnlineStatus();
        LoadStartPage();
    });
    connect(offlineFormButton, &QPushButton::clicked, this, [this] {
        SetOfflineStatus(webshell::reasons::UserRequested());
        ShowOffline(webshell::reasons::UserRequested());
    });
    connect(sendMsgButton, &QPushButton::clicked, this, [this] { PostToPage(QStringLiteral("{\"msg\":\"callback\"}")); });
    if (OfflineWindow* off = OfflineWindow::instance()) wireOffline(off);
    OpenMaximised(this);
}

WebShellWindow::~WebShellWindow() {
    reloadTimer->stop();
    // The program's offline window outlives the shell: give it back before the children go.
    for (OfflineWindow* off : findChildren<OfflineWindow*>(QString(), Qt::FindDirectChildrenOnly)) {
        off->hide();
        off->setParent(nullptr, Qt::Window);
    }
    // A page must go before its profile.
    delete webView;
    webView = nullptr;
    delete profile;
    profile = nullptr;
}

void WebShellWindow::wireOffline(OfflineWindow* off) {
    connect(off->retryButton, &QPushButton::clicked, this, [this] {
        SetOnlineStatus();
        LoadStartPage();
    });
    connect(off->gotoOfflineButton, &QPushButton::clicked, this, &WebShellWindow::GotoOfflineDesk);
}

void WebShellWindow::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (created_) return;
    created_ = true;
    // Created once the window shows, after the current event has been handled.
    QTimer::singleShot(0, this, &WebShellWindow::createBrowser);
}

void WebShellWindow::createBrowser() {
    try {
        auto* page = new ShellPage(profile, webView, startUrl_);
        const auto wirePrint = [this](QWebEnginePage* p) {
            connect(p, &QWebEnginePage::printRequested, this, [this, p] { printPage(p); });
        };
        page->openWindow = [this, wirePrint] { return OpenPopup(this, profile, startUrl_, wirePrint); };
        wirePrint(page);
        webView->setPage(page);
        bridge_ = new WebBridge(this);
        channel_ = new QWebChannel(this);
        channel_->registerObject(QStringLiteral("tolkaBridge"), bridge_);
        // The transport lives in an isolated world: no script of any page reaches it.
        page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
        connect(bridge_, &WebBridge::received, this, &WebShellWindow::messageFromPage);
        connect(page, &QWebEnginePage::loadingChanged, this, &WebShellWindow::loadingChanged);
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus kind, int) { processFailed(int(kind)); });
        browserCreated(true, QString());
    } catch (const std::exception& e) {
        const QString reason = webshell::reasons::CreateException(QString::fromUtf8(e.what()));
        SetOfflineStatus(reason);
        ShowOffline(reason);
    }
}

void WebShellWindow::browserCreated(bool ok, const QString&) {
    if (webShellActive == 0) return;
    if (!ok) {
        webViewReady_ = false;
        SetOfflineStatus(webshell::reasons::CreateFailed());
        ShowOffline(webshell::reasons::CreateFailed());
        return;
    }
    webView->setContextMenuPolicy(diagnosticStrip->isVisible() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    webViewReady_ = true;
    SetOnlineStatus();

    // The session cookie for the service's site, every path; set through the profile's cookie
    // store rather than by a script in the page, so the page never writes it.
    // A context without settings has no session to hand on.
    if (services_.settings) {
        QNetworkCookie cookie(QByteArrayLiteral("PHPSESSID"),
                              webshell::SessionIdFrom(services_.settings->snapshot().SessionCookie).toUtf8());
        cookie.setPath(QStringLiteral("/"));
        cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
        profile->cookieStore()->setCookie(cookie, startUrl_);
    }

    // The bridge for the main frame of documents of the service's own origin, at their creation.
    QString origin = startUrl_.scheme() + QStringLiteral("://") + startUrl_.host();
    if (startUrl_.port() != -1) origin += QLatin1Char(':') + QString::number(startUrl_.port());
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
    webView->page()->scripts().insert(bridge);
    webView->page()->scripts().insert(webview);

    LoadStartPage();
    // The start page once more a moment later, with the cookie surely in place.
    reloadTimer->start();
}

void WebShellWindow::LoadStartPage() {
    if (!webViewReady_) return;
    try {
        webView->setUrl(startUrl_);
    } catch (const std::exception& e) {
        const QString reason = webshell::reasons::NavigateException(QString::fromUtf8(e.what()));
        SetOfflineStatus(reason);
        ShowOffline(reason);
    }
}

void WebShellWindow::loadingChanged(const QWebEngineLoadingInfo& info) {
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

void WebShellWindow::processFailed(int kind) {
    if (webShellActive != 1) return;
    SetOfflineStatus(webshell::reasons::ProcessFailedStatus(kind));
    ShowOffline(webshell::reasons::ProcessFailed());
}

void WebShellWindow::SetOnlineStatus() {
    statusLabel->setText(QStringLiteral("Online"));
    diagnosticStrip->setStyleSheet(QStringLiteral("#diagnosticStrip { %1 }").arg(kNormalStrip));
}

void WebShellWindow::SetOfflineStatus(const QString& text) {
    statusLabel->setText(QStringLiteral("Offline: ") + text);
    diagnosticStrip->setStyleSheet(QStringLiteral("#diagnosticStrip { %1 }").arg(kOfflineStrip));
}

void WebShellWindow::ShowOffline(const QString& reason) {
    if (webShellActive != 1) return;
    OfflineWindow* off = OfflineWindow::instance();
    if (!off) {
        off = new OfflineWindow();
        wireOffline(off);
    }
    // A child window of the modal shell, so its buttons are not blocked by the shell's modality.
    if (off->parentWidget() != this) off->setParent(this, Qt::Window);
    off->SetReason(reason);
    off->show();
    off->raise();
}

void WebShellWindow::messageFromPage(const QString& senderOrigin, const QVariant& message) {
    // Only a document of the service's own origin speaks to the terminal, judged by the
    // document that sent the message, not by what the shell is loading now; only a non-empty
    // text is a message.
    if (!webshell::AcceptsMessage(senderOrigin, webView->page()->url(), startUrl_)) return;
    if (message.typeId() != QMetaType::QString) return;
    const QString text = message.toString();
    if (text.isEmpty()) return;
    HandleWebMessage(text);
}

void WebShellWindow::HandleWebMessage(const QString& text) {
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
        env.print = WebDraftPrinter();
        const auto saved = webshell::saveInvoiceDraftToFactor(env);
        return saved ? saved->id : 0;
    };
    actions.offline = [this](const QString& reason) { ShowOffline(reason); };
    const webshell::WebMessageOutcome out = webshell::HandleWebMessage(text, actions);
    statusLabel->setText(out.status);
    if (!out.reply.isEmpty()) PostToPage(out.reply);
    emit webMessageHandled(text);
    if (!out.errorBox.isEmpty()) ShowMessageBox(out.errorBox, QStringLiteral("خطا"), false, false, MsgError);
}

void WebShellWindow::PostToPage(const QString& text) {
    if (!webViewReady_ || !webshell::SameOrigin(webView->page()->url(), startUrl_)) return;
    webView->page()->runJavaScript(webshell::PostToPageScript(text));
}

void WebShellWindow::downloadRequested(QWebEngineDownloadRequest* download) {
    // Only what a page of the service asks for, kept in the user's downloads folder.
    if (!webshell::SameOrigin(download->page() ? download->page()->url() : download->url(), startUrl_)) {
        download->cancel();
        return;
    }
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QDir().mkpath(dir);
    const QString name = webshell::DownloadFileName(dir, download->downloadFileName());
    download->setDownloadDirectory(dir);
    download->setDownloadFileName(name);
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [download, name] {
        if (!download->isFinished()) return;
        if (download->state() == QWebEngineDownloadRequest::DownloadCompleted) {
            ShowMyToast(4, webshell::DownloadSavedText(name));
        } else {
            WriteErrorLog(QStringLiteral("download> %1: %2").arg(name, download->interruptReasonString()));
            ShowMyToast(5, webshell::DownloadFailedText(name));
        }
    });
    download->accept();
}

void WebShellWindow::printPage(QWebEnginePage* page) {
    // window.print(): on a machine without printers into a PDF file as the receipts go, else on
    // the printer the cashier picks.
    const QString pdfDir = qEnvironmentVariable("TOLKA_PRINT_TO_PDF_DIR");
    if (!pdfDir.isEmpty()) {
        QDir().mkpath(pdfDir);
        connect(page, &QWebEnginePage::pdfPrintingFinished, this,
                [](const QString& path, bool ok) {
                    if (!ok) {
                        WriteErrorLog(QStringLiteral("printPage> ") + path);
                        ShowMyToast(5, webshell::PagePrintFailedText());
                    }
                },
                Qt::SingleShotConnection);
        page->printToPdf(webshell::PrintedPagePath(pdfDir));
        return;
    }
    auto* view = qobject_cast<QWebEngineView*>(QWebEngineView::forPage(page));
    if (!view || printer_) return;  // one page at a time
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer_.get(), view->window());
    dialog.setWindowTitle(QStringLiteral("چاپ"));
    if (dialog.exec() != QDialog::Accepted) {
        printer_.reset();
        return;
    }
    connect(view, &QWebEngineView::printFinished, this,
            [this](bool ok) {
                if (!ok) {
                    WriteErrorLog(QStringLiteral("printPage> ") + printer_->printerName());
                    ShowMyToast(5, webshell::PagePrintFailedText());
                }
                printer_.reset();
            },
            Qt::SingleShotConnection);
    view->print(printer_.get());
}

void WebShellWindow::ToggleDiagnostics() {
    diagnosticStrip->setVisible(!diagnosticStrip->isVisible());
    webView->setContextMenuPolicy(diagnosticStrip->isVisible() ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    LoadStartPage();
}

void WebShellWindow::GotoOfflineDesk() {
    webShellActive = 0;
    switchToDesk_ = true;
    if (OfflineWindow* off = OfflineWindow::instance()) off->hide();
    // Closed once the button's click has been handled.
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

void WebShellWindow::reject() {
    // Closing the window, Escape: the exit question first; "GOTO Offline Vesk" closes at once.
    if (!switchToDesk_ && !ShowMessageBox(QStringLiteral("مایل به خروج از برنامه می باشید؟"), QStringLiteral("خروج"),
                                          true, true, MsgWarning))
        return;
    QDialog::reject();
}

void RunWebShellWindow(const sync::ServiceContext& services, const std::function<void()>& openDesk) {
    bool toDesk = false;
    {
        WebShellWindow shell(services);
        shell.exec();
        toDesk = shell.switchedToDesk();
    }
    if (toDesk && openDesk) {
        webShellActive = 0;
        openDesk();
    }
}

}  // namespace tolka
