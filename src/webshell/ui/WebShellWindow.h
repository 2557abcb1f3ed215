#pragma once
// WebShellWindow ("Tolka POS - Main"): the online mode. The online service's own web application
// full-screen in a browser (Qt WebEngine), already logged in with the terminal's session, with a
// message bridge through which the page hands invoice drafts to the terminal. Any failure to
// load shows the offline window, from which the cashier can switch to the desk.
#include "sync/ServiceContext.h"
#include "webshell/ui/WebShellLoader.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QPushButton;
class QShortcut;
class QTimer;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QWebEngineLoadingInfo;

namespace tolka {

class OfflineWindow;

// The object the bridge's isolated world reaches as "tolkaBridge" over the web channel.
class WebBridge : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // What the page passed to window.chrome.webview.postMessage, with the origin of the
    // document that sent it.
    Q_INVOKABLE void postMessage(const QString& senderOrigin, const QVariant& message);
signals:
    void received(const QString& senderOrigin, const QVariant& message);
};

class WebShellWindow : public QDialog {
    Q_OBJECT
public:
    // The page is the online service of `services`, logged in with the session its settings hold.
    explicit WebShellWindow(const sync::ServiceContext& services, QWidget* parent = nullptr);
    ~WebShellWindow() override;

    bool webViewReady_ = false;
    QUrl startUrl_;

    void LoadStartPage();
    void SetOnlineStatus();
    void SetOfflineStatus(const QString& text);
    void ShowOffline(const QString& reason);
    void HandleWebMessage(const QString& text);
    void PostToPage(const QString& text);
    // The hot key: toggles the diagnostic strip and the context menu, and loads the start page.
    void ToggleDiagnostics();
    // "GOTO Offline Vesk": the desk takes over; the program opens it once this window closed.
    void GotoOfflineDesk();
    bool switchedToDesk() const { return switchToDesk_; }

    QWidget* diagnosticStrip = nullptr;
    QLabel* statusLabel = nullptr;
    QPushButton* retryButton = nullptr;
    QPushButton* offlineFormButton = nullptr;
    QPushButton* sendMsgButton = nullptr;
    QWebEngineView* webView = nullptr;
    QTimer* reloadTimer = nullptr;
    QShortcut* diagnosticsShortcut = nullptr;
    QWebEngineProfile* profile = nullptr;

signals:
    // A page message was handled (tests and the status wait on it).
    void webMessageHandled(const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;

private:
    void createBrowser();
    void browserCreated(bool ok, const QString& error);
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void processFailed(int kind);
    void messageFromPage(const QString& senderOrigin, const QVariant& message);
    void wireOffline(OfflineWindow* offline);
    void downloadRequested(QWebEngineDownloadRequest* download);
    void printPage(QWebEnginePage* page);

    sync::ServiceContext services_;
    QWebChannel* channel_ = nullptr;
    WebBridge* bridge_ = nullptr;
    bool created_ = false;
    bool switchToDesk_ = false;
    std::unique_ptr<QPrinter> printer_;  // the page being printed
};

// The web shell modally; when the cashier switched to the desk from it, the desk (`openDesk`)
// once the shell has closed. The module's entry (the program calls RunWebShell).
void RunWebShellWindow(const sync::ServiceContext& services, const std::function<void()>& openDesk);

}  // namespace tolka
