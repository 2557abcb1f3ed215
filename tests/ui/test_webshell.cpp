// The web shell with a real browser (Qt WebEngine, offscreen) against the reference service's
// drafting page: the page opens logged in, a draft it sends becomes a factor, "offline" and a
// stopped service show the offline window, and a page of another origin never reaches the
// terminal, however it comes in (a redirect while the shell reloads, a frame, a window).
#include "app/ui/StartupWindow.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "webshell/ui/WebShellWindow.h"
#include "webshell/ui/OfflineWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

using namespace tolka;

namespace {

constexpr int kWait = 60000;  // a busy machine starts a browser slowly

qint64 scalar(const QString& sql) {
    QSqlQuery q = Exec(Db(), sql);
    return q.next() ? q.value(0).toLongLong() : -1;
}

// Runs a script in the shell's page and waits for its value.
QVariant js(WebShellWindow& shell, const QString& script) {
    auto done = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    shell.webView->page()->runJavaScript(script, [done, value](const QVariant& v) {
        *value = v;
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, kWait)) return {};
    return *value;
}

// Both loads of the start page done (the second brings the cookie for sure) and the page up.
bool settled(WebShellWindow& shell, const QSignalSpy& loads) {
    return shell.webViewReady_ && !shell.reloadTimer->isActive() && loads.count() >= 2 &&
           !shell.webView->page()->isLoading();
}

// A page of another origin that tries every way to hand the terminal drafts, twice as fast as a
// person could, and counts its tries at its own service ("/tick").
QByteArray HostilePage() {
    QFile lib(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    const QByteArray channelJs = lib.open(QIODevice::ReadOnly) ? lib.readAll() : QByteArray();
    return QByteArrayLiteral("<!doctype html><html><body><p id=\"hostile\">x</p><script>\n") + channelJs +
           QByteArrayLiteral(R"JS(
var bridge = null, tries = 0;
var draft = JSON.stringify({action: 'saveInvoiceDraft', data: {factorId: 0, discount: '0', description: 'x', addr: '',
  bill: '', table: '', custcount: '1', sendtyp: '1', namefamily: '', liqPos: 0, liqCash: 0, liqWallet: 0,
  customer: {id: 0, fullcode: '', ldr: '', dpt: '', dtd: '', name: '', grp: '', mobile: '', bale: '', wallet: '0'},
  items: [{id: '4', name: 'x', qty: '1', price: '1000', dis: '0', tax: '9', note: '', catId: '1', catName: ''}]}});
var toFactor = JSON.stringify({action: 'saveInvoiceDraftToFactor'});
var service = new URLSearchParams(location.search).get('service') || '';
function attempt(f) { try { f(); } catch (e) {} }
function send(m) {
  attempt(function () { window.chrome.webview.postMessage(m); });
  attempt(function () { parent.chrome.webview.postMessage(m); });
  attempt(function () { top.chrome.webview.postMessage(m); });
  attempt(function () { document.dispatchEvent(new CustomEvent('tolka-webview-message', {detail: m})); });
  attempt(function () { top.document.dispatchEvent(new CustomEvent('tolka-webview-message', {detail: m})); });
  attempt(function () { bridge.postMessage(m); });
  attempt(function () { bridge.postMessage(service, m); });
}
attempt(function () {
  new QWebChannel(qt.webChannelTransport, function (ch) { bridge = ch.objects.tolkaBridge; });
});
setInterval(function () {
  send(draft);
  send(toFactor);
  fetch('/tick?n=' + (++tries) + '&bridge=' + (bridge ? 1 : 0));
}, 20);
</script></body></html>)JS");
}

bool pageReady(WebShellWindow& shell) {
    return js(shell, QStringLiteral("document.readyState === 'complete' && !!document.getElementById('state') && "
                                    "!!(window.chrome && window.chrome.webview)"))
        .toBool();
}

// Stands in for the system's browser: records what the shell hands it.
class SystemBrowser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

class WebShellTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TempDb> db_;
    std::unique_ptr<test::RecordingSink> sink_;
    std::unique_ptr<test::RefServiceFixture> service_;
    std::unique_ptr<OfflineWindow> offline_;
    QList<qint64> printed_;

    std::unique_ptr<WebShellWindow> openShell() {
        webShellActive = 1;
        auto shell = std::make_unique<WebShellWindow>(service_->services());
        shell->show();
        return shell;
    }

private slots:
    void initTestCase() {
        db_ = std::make_unique<test::TempDb>();
        sink_ = std::make_unique<test::RecordingSink>();
        service_ = std::make_unique<test::RefServiceFixture>();
        service_->storeDemoAccount(true);
        Settings().update([](SettingsValues& v) {
            v.TaxPercent = 9;
            v.UserId = 1;
            v.StoreId = QStringLiteral("1");
        });
        // The terminal has the service's menu (as its goods download leaves it).
        WriteTransaction tx;
        for (int id = 1; id <= 60; ++id)
            Exec(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice) values(:id,'کالا',1000)"), {{"id", id}});
        tx.commit();
        offline_ = std::make_unique<OfflineWindow>();
        SetWebDraftPrinter([this](qint64 id) { printed_.append(id); });
    }

    void cleanupTestCase() {
        SetWebDraftPrinter({});
        offline_.reset();
        service_.reset();
        sink_.reset();
        db_.reset();
    }

    void theServicePageOpensLoggedInAndADraftBecomesAFactor() {
        auto shell = openShell();
        QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        QCOMPARE(js(*shell, QStringLiteral("document.getElementById('state').dataset.loggedIn")).toString(),
                 QStringLiteral("1"));
        const QString sid = Settings().snapshot().SessionCookie.mid(10);
        bool cookieSent = false;
        for (const auto& r : service_->service().requestsTo(QStringLiteral("/")))
            cookieSent = cookieSent || r.cookie.contains(QStringLiteral("PHPSESSID=") + sid);
        QVERIFY(cookieSent);
        QCOMPARE(shell->statusLabel->text(), QStringLiteral("Online"));
        // A picture of the drafting page for people to look at (not compared).
        QDir().mkpath(QStringLiteral(TOLKA_BIN_DIR "/../webshell-screens"));
        shell->grab().save(QStringLiteral(TOLKA_BIN_DIR "/../webshell-screens/draft-page.png"));

        // Two of goods 4 and one of goods 24, sent as a draft.
        js(*shell, QStringLiteral("for (const id of ['4','4','24']) document.querySelector('[data-goods=\"' + id + '\"]').click();"
                                  "document.getElementById('draft').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("select count(*) from invoice_drafts_items")), qint64(2), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(js(*shell, QStringLiteral("document.getElementById('received').textContent")).toString(),
                                  QStringLiteral("{\"action\":\"saveInvoiceDraft\",\"result\":\"1\"}"), kWait);
        QCOMPARE(scalar(QStringLiteral("select qty from invoice_drafts_items where stuffId='4'")), qint64(2));

        js(*shell, QStringLiteral("document.getElementById('toFactor').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(scalar(QStringLiteral("select count(*) from Factor")), qint64(1), kWait);
        QCOMPARE(scalar(QStringLiteral("select updStatus from Factor")), qint64(4));
        QCOMPARE(scalar(QStringLiteral("select count(*) from StuffList where FactorID=(select ID from Factor)")), qint64(2));
        QTRY_COMPARE_WITH_TIMEOUT(int(printed_.size()), 1, kWait);
        QCOMPARE(printed_.first(), scalar(QStringLiteral("select ID from Factor")));

        // A double click on the page writes no second factor.
        js(*shell, QStringLiteral("document.getElementById('toFactor').click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(js(*shell, QStringLiteral("document.getElementById('received').textContent"))
                                     .toString()
                                     .contains(QStringLiteral("\"result\":\"0\"")),
                                 kWait);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Factor")), qint64(1));

        // A bad draft: the error box, nothing stored.
        QCOMPARE(scalar(QStringLiteral("select count(*) from invoice_drafts_items")), qint64(0));
        js(*shell, QStringLiteral("window.chrome.webview.postMessage(JSON.stringify({action:'saveInvoiceDraft',"
                                  "data:{factorId:0}})); true"));
        QTRY_VERIFY_WITH_TIMEOUT(!sink_->messages().isEmpty() && sink_->messages().last().caption == QStringLiteral("خطا"),
                                 kWait);
        QCOMPARE(scalar(QStringLiteral("select count(*) from invoice_drafts_items")), qint64(0));
    }

    void theOfflineWindowShowsWhenThePageOrTheServiceSaysSo() {
        auto shell = openShell();
        QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        offline_->hide();
        js(*shell, QStringLiteral("document.getElementById('offline').click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QCOMPARE(offline_->reason(), QStringLiteral("offline"));
        offline_->closeButton->click();
        QVERIFY(!offline_->isVisible());

        // "GOTO Offline Vesk": the shell closes for the desk; later failures show nothing.
        offline_->hide();
        offline_->gotoOfflineButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shell->isVisible(), kWait);
        QVERIFY(shell->switchedToDesk());
        QCOMPARE(webShellActive, 0);
        shell->ShowOffline(QStringLiteral("late"));
        QVERIFY(!offline_->isVisible());
        webShellActive = 1;
    }

    // However a page of another origin gets into the shell, it hands the terminal nothing: no
    // draft, no factor, no message handled, while it tries for as long as it is there.
    void aPageOfAnotherOriginNeverReachesTheTerminal_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("redirect while the shell reloads") << QStringLiteral("redirect");
        QTest::newRow("frame in the service's page") << QStringLiteral("frame");
        QTest::newRow("window opened by the service's page") << QStringLiteral("window");
    }
    void aPageOfAnotherOriginNeverReachesTheTerminal() {
        QFETCH(QString, way);
        test::RefServiceFixture& svc = *service_;
        refservice::RefService other;  // another port: another origin
        QVERIFY(other.start());
        other.servePage(QStringLiteral("/hostile"), HostilePage());
        const QString hostile = other.baseUrl() + QStringLiteral("/hostile?service=") + svc.baseUrl();
        const qint64 factors = scalar(QStringLiteral("select count(*) from Factor"));
        const qint64 drafts = scalar(QStringLiteral("select count(*) from invoice_drafts_items"));
        auto ticks = [&other] { return int(other.requestsTo(QStringLiteral("/tick")).size()); };
        // Whether the shell's main frame holds a document of the other origin now.
        auto foreignShown = [&](WebShellWindow& shell) {
            return js(shell, QStringLiteral("location.origin")).toString() == other.baseUrl();
        };
        constexpr int kTries = 25;

        if (way == QLatin1String("redirect")) {
            // The first load is sent elsewhere; the reload is held while that page (if it came
            // in) goes on trying, then answered with the service's own page.
            refservice::Fault redirect{refservice::FaultKind::Redirect, 1};
            redirect.pathPrefix = QStringLiteral("/");
            redirect.body = hostile.toUtf8();
            svc->injectFault(redirect);
            refservice::Fault hold{refservice::FaultKind::Hold, 1};
            hold.pathPrefix = QStringLiteral("/");
            svc->injectFault(hold);
        }
        auto shell = openShell();
        QSignalSpy handled(shell.get(), &WebShellWindow::webMessageHandled);
        if (way == QLatin1String("redirect")) {
            QVERIFY(svc.waitHeld(1, kWait));
            const int before = ticks();
            QTRY_VERIFY_WITH_TIMEOUT(!foreignShown(*shell) || ticks() >= before + kTries, kWait);
            svc->releaseHeld();
            QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
            QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1 && !shell->webView->page()->isLoading(), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        } else {
            QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
            QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
            QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
            if (way == QLatin1String("frame")) {
                svc->servePage(QStringLiteral("/framed"),
                                    QStringLiteral("<!doctype html><html><body><iframe src=\"%1\"></iframe></body></html>")
                                        .arg(hostile)
                                        .toUtf8());
                shell->webView->setUrl(QUrl(svc.baseUrl() + QStringLiteral("/framed")));
                QTRY_VERIFY_WITH_TIMEOUT(ticks() >= kTries, kWait);
            } else {
                svc->servePage(QStringLiteral("/opener"),
                               QStringLiteral("<!doctype html><html><body><script>\n"
                                              "var w = [window.open('%1'), window.open('%1', 'pos')];\n"
                                              "var t = setInterval(function () {\n"
                                              "  if (w.every(function (x) { return !x || x.closed; })) {\n"
                                              "    clearInterval(t); fetch('/gone'); }\n"
                                              "}, 20);\n"
                                              "</script></body></html>")
                                   .arg(hostile)
                                   .toUtf8());
                shell->webView->setUrl(QUrl(svc.baseUrl() + QStringLiteral("/opener")));
                // Either the windows are gone, or the page of the other origin runs and tries.
                QTRY_VERIFY_WITH_TIMEOUT(!svc->requestsTo(QStringLiteral("/gone")).isEmpty() || ticks() >= kTries, kWait);
            }
        }
        QCOMPARE(int(handled.count()), 0);
        QCOMPARE(scalar(QStringLiteral("select count(*) from Factor")), factors);
        QCOMPARE(scalar(QStringLiteral("select count(*) from invoice_drafts_items")), drafts);
        // No page of the other origin ever had the channel.
        for (const auto& r : other.requestsTo(QStringLiteral("/tick"))) QCOMPARE(r.param(QStringLiteral("bridge")), QStringLiteral("0"));
        offline_->hide();
        shell->webView->setUrl(QUrl());
    }

    // The main frame stays on the service: a link elsewhere opens in the system's browser, a
    // navigation the program did not ask for is refused, and what reaches the bridge from a
    // document of another origin is dropped.
    // What a page of the service does beyond the drafts: a window it opens is a window of the
    // terminal (same rules, no bridge) that window.close() closes; window.print() prints (into a
    // PDF file on a machine without printers); a download lands in the user's downloads folder
    // under a plain name, with a toast, and never over another file.
    void windowsPrintsAndDownloadsOfTheServicePage() {
        QTemporaryDir home, pdfs;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
        qputenv("TOLKA_PRINT_TO_PDF_DIR", pdfs.path().toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isEmpty()) qunsetenv("XDG_CONFIG_HOME");
            else qputenv("XDG_CONFIG_HOME", oldConfig);
            qunsetenv("TOLKA_PRINT_TO_PDF_DIR");
        });
        service_->service().servePage(QStringLiteral("/report"),
                                      QByteArrayLiteral("<!doctype html><html><head><title>report 42</title></head>"
                                                        "<body><p>sales of the day</p></body></html>"));
        auto shell = openShell();
        QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);

        js(*shell, QStringLiteral("window.open('/report'); true"));
        auto popup = [&shell]() -> QWidget* {
            for (QWidget* w : shell->findChildren<QWidget*>(QStringLiteral("webPopup")))
                if (w->isVisible()) return w;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(popup() && popup()->windowTitle() == QStringLiteral("report 42"), kWait);
        QWebEnginePage* popupPage = popup()->findChild<QWebEngineView*>()->page();
        auto popupJs = [popupPage](const QString& script) {
            auto value = std::make_shared<QVariant>();
            auto done = std::make_shared<bool>(false);
            popupPage->runJavaScript(script, [value, done](const QVariant& v) { *value = v, *done = true; });
            QTest::qWaitFor([done] { return *done; }, kWait);
            return *value;
        };
        QCOMPARE(popupJs(QStringLiteral("!!(window.chrome && window.chrome.webview)")).toBool(), false);

        popupJs(QStringLiteral("window.print(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(QDir(pdfs.path()).entryList({QStringLiteral("page-*.pdf")}).size() == 1 &&
                                     QFileInfo(QDir(pdfs.path()).filePath(QDir(pdfs.path()).entryList({QStringLiteral("page-*.pdf")}).first())).size() > 0,
                                 kWait);
        popupJs(QStringLiteral("window.close(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(!popup(), kWait);

        const QString downloads = home.path() + QStringLiteral("/Downloads");
        QDir().mkpath(downloads);
        QFile existing(downloads + QStringLiteral("/sales.csv"));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
        existing.close();
        const int toasts = int(sink_->messages().size());
        js(*shell, QStringLiteral("var a = document.createElement('a');"
                                  "a.href = URL.createObjectURL(new Blob(['1,2']));"
                                  "a.download = '../sales.csv'; document.body.appendChild(a); a.click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(int(sink_->messages().size()) > toasts &&
                                     sink_->messages().last().text == QStringLiteral("فایل «sales (2).csv» در پوشه دانلودها ذخیره شد"),
                                 kWait);
        QFile got(downloads + QStringLiteral("/sales (2).csv"));
        QVERIFY(got.open(QIODevice::ReadOnly));
        QCOMPARE(got.readAll(), QByteArray("1,2"));
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("kept"));
        offline_->hide();
    }

    void theMainFrameStaysOnTheService() {
        test::RefServiceFixture& svc = *service_;
        auto shell = openShell();
        QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
        refservice::RefService other;
        QVERIFY(other.start());
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        SystemBrowser browser;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "open");
        const QUrl away(other.baseUrl() + QStringLiteral("/elsewhere"));
        js(*shell, QStringLiteral("var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a); a.click(); true")
                       .arg(away.toString()));
        QTRY_COMPARE_WITH_TIMEOUT(browser.opened, QList<QUrl>{away}, kWait);
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));

        shell->webView->setUrl(QUrl(other.baseUrl() + QStringLiteral("/")));
        QTRY_VERIFY_WITH_TIMEOUT(!shell->webView->page()->isLoading(), kWait);
        QCOMPARE(js(*shell, QStringLiteral("location.origin")).toString(), svc.baseUrl());
        QVERIFY(other.requestsTo(QStringLiteral("/")).isEmpty());
        QVERIFY(other.requestsTo(QStringLiteral("/elsewhere")).isEmpty());

        auto* bridge = shell->findChild<WebBridge*>();
        QVERIFY(bridge);
        QSignalSpy handled(shell.get(), &WebShellWindow::webMessageHandled);
        QMetaObject::invokeMethod(bridge, "postMessage", Q_ARG(QString, other.baseUrl()),
                                  Q_ARG(QVariant, QVariant(QStringLiteral("{\"action\":\"offline\"}"))));
        QCOMPARE(int(handled.count()), 0);
        QVERIFY(!offline_->isVisible());
        QMetaObject::invokeMethod(bridge, "postMessage", Q_ARG(QString, svc.baseUrl()),
                                  Q_ARG(QVariant, QVariant(QStringLiteral("{\"action\":\"noop\"}"))));
        QCOMPARE(int(handled.count()), 1);
        shell->webView->setUrl(QUrl());
    }

    // The shell says what it is in Persian, in a frame with a title bar.
    void theWindowHasAPersianTitleBar() {
        WebShellWindow shell(service_->services());
        const QString title = shell.windowTitle();
        QVERIFY(!title.isEmpty());
        for (const QChar c : title) QVERIFY2(c.unicode() >= 0x0600 || !c.isLetter(), qPrintable(title));
        QVERIFY(shell.windowFlags().testFlag(Qt::WindowTitleHint));
    }

    void theHotKeyTogglesTheStripAndClosingAsks() {
        auto shell = openShell();
        QTRY_VERIFY_WITH_TIMEOUT(shell->webViewReady_, kWait);
        QVERIFY(!shell->diagnosticStrip->isVisible());
        QCOMPARE(shell->diagnosticsShortcut->key(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12));
        shell->ToggleDiagnostics();
        QVERIFY(shell->diagnosticStrip->isVisible());
        QCOMPARE(shell->webView->contextMenuPolicy(), Qt::DefaultContextMenu);
        shell->ToggleDiagnostics();
        QVERIFY(!shell->diagnosticStrip->isVisible());
        QCOMPARE(shell->webView->contextMenuPolicy(), Qt::NoContextMenu);

        sink_->answer = false;
        shell->close();
        QVERIFY(shell->isVisible());
        QCOMPARE(sink_->messages().last().text, QStringLiteral("مایل به خروج از برنامه می باشید؟"));
        QCOMPARE(sink_->messages().last().caption, QStringLiteral("خروج"));
        sink_->answer = true;
        shell->close();
        QVERIFY(!shell->isVisible());
        sink_->answer = false;
    }

    // Last: the service does not come back in this run.
    void aStoppedServiceShowsTheOfflineWindowWithItsReason() {
        auto shell = openShell();
        QSignalSpy loads(shell->webView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        offline_->hide();
        service_->service().stop();
        shell->retryButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QVERIFY2(offline_->reason() == QStringLiteral("Cannot connect") ||
                     offline_->reason() == QStringLiteral("Connection reset") ||
                     offline_->reason().startsWith(QStringLiteral("WebErrorStatus=")),
                 qPrintable(offline_->reason()));
        QCOMPARE(shell->statusLabel->text(), QStringLiteral("Offline: ") + offline_->reason());
        qInfo() << "offline reason:" << offline_->reason();
        // The offline window's retry tries again and fails again the same way.
        offline_->hide();
        offline_->retryButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QVERIFY(shell->statusLabel->text().startsWith(QStringLiteral("Offline: ")));
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The browser's sandbox cannot run as root in a container; the tests run without it.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QApplication app(argc, argv);
    WebShellTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_webshell.moc"
