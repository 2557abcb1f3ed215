// The web shell with a real browser (Qt WebEngine, offscreen) against the reference service's
// drafting page: the page opens logged in, a draft it sends becomes a factor, "offline" and a
// stopped service show the offline window, and a page of another origin cannot post.
#include "app/ui/SplashFrm.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "webshell/ui/FrmMain.h"
#include "webshell/ui/FrmOffline.h"

#include <QDir>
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
QVariant js(TFrmMain& shell, const QString& script) {
    auto done = std::make_shared<bool>(false);
    auto value = std::make_shared<QVariant>();
    shell.WebView->page()->runJavaScript(script, [done, value](const QVariant& v) {
        *value = v;
        *done = true;
    });
    if (!QTest::qWaitFor([done] { return *done; }, kWait)) return {};
    return *value;
}

// Both loads of the start page done (the second brings the cookie for sure) and the page up.
bool settled(TFrmMain& shell, const QSignalSpy& loads) {
    return shell.FWebViewReady && !shell.ReloadTimer->isActive() && loads.count() >= 2 &&
           !shell.WebView->page()->isLoading();
}

bool pageReady(TFrmMain& shell) {
    return js(shell, QStringLiteral("document.readyState === 'complete' && !!document.getElementById('state') && "
                                    "!!(window.chrome && window.chrome.webview)"))
        .toBool();
}

}  // namespace

class WebShellTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<test::TempDb> db_;
    std::unique_ptr<test::RecordingSink> sink_;
    std::unique_ptr<test::RefServiceFixture> service_;
    std::unique_ptr<TFrmOffline> offline_;
    QList<qint64> printed_;

    std::unique_ptr<TFrmMain> openShell() {
        webShellActive = 1;
        auto shell = std::make_unique<TFrmMain>(service_->services());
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
        offline_ = std::make_unique<TFrmOffline>();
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
        QSignalSpy loads(shell->WebView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        QCOMPARE(js(*shell, QStringLiteral("document.getElementById('state').dataset.loggedIn")).toString(),
                 QStringLiteral("1"));
        const QString sid = Settings().snapshot().SessionCookie.mid(10);
        bool cookieSent = false;
        for (const auto& r : service_->service().requestsTo(QStringLiteral("/")))
            cookieSent = cookieSent || r.cookie.contains(QStringLiteral("PHPSESSID=") + sid);
        QVERIFY(cookieSent);
        QCOMPARE(shell->StatusLabel->text(), QStringLiteral("Online"));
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
        QSignalSpy loads(shell->WebView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        offline_->hide();
        js(*shell, QStringLiteral("document.getElementById('offline').click(); true"));
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QCOMPARE(offline_->reason(), QStringLiteral("offline"));
        offline_->CloseButton->click();
        QVERIFY(!offline_->isVisible());

        // "GOTO Offline Vesk": the shell closes for the desk; later failures show nothing.
        offline_->hide();
        offline_->GotoOfflineButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shell->isVisible(), kWait);
        QVERIFY(shell->switchedToDesk());
        QCOMPARE(webShellActive, 0);
        shell->ShowOffline(QStringLiteral("late"));
        QVERIFY(!offline_->isVisible());
        webShellActive = 1;
    }

    void aPageOfAnotherOriginGetsNoBridge() {
        auto shell = openShell();
        QSignalSpy loads(shell->WebView, &QWebEngineView::loadFinished);
        refservice::RefService other;  // another port: another origin
        QVERIFY(other.start());
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        shell->WebView->setUrl(QUrl(other.baseUrl() + QStringLiteral("/")));
        QTRY_VERIFY_WITH_TIMEOUT(js(*shell, QStringLiteral("document.readyState === 'complete' && location.origin"))
                                         .toString() == other.baseUrl(),
                                 kWait);
        QCOMPARE(js(*shell, QStringLiteral("!!(window.chrome && window.chrome.webview)")).toBool(), false);
        // Even through the channel itself, nothing from that page is taken.
        auto* bridge = shell->findChild<WebBridge*>();
        QVERIFY(bridge);
        QSignalSpy handled(shell.get(), &TFrmMain::webMessageHandled);
        QMetaObject::invokeMethod(bridge, "postMessage",
                                  Q_ARG(QVariant, QVariant(QStringLiteral("{\"action\":\"offline\"}"))));
        QCOMPARE(int(handled.count()), 0);
        QVERIFY(!offline_->isVisible());
        shell->WebView->setUrl(QUrl());
    }

    void theHotKeyTogglesTheStripAndClosingAsks() {
        auto shell = openShell();
        QTRY_VERIFY_WITH_TIMEOUT(shell->FWebViewReady, kWait);
        QVERIFY(!shell->Strip->isVisible());
        QCOMPARE(shell->HotKey->key(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12));
        shell->ToggleDiagnostics();
        QVERIFY(shell->Strip->isVisible());
        QCOMPARE(shell->WebView->contextMenuPolicy(), Qt::DefaultContextMenu);
        shell->ToggleDiagnostics();
        QVERIFY(!shell->Strip->isVisible());
        QCOMPARE(shell->WebView->contextMenuPolicy(), Qt::NoContextMenu);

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
        QSignalSpy loads(shell->WebView, &QWebEngineView::loadFinished);
        QTRY_VERIFY_WITH_TIMEOUT(settled(*shell, loads), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(pageReady(*shell), kWait);
        offline_->hide();
        service_->service().stop();
        shell->RetryButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QVERIFY2(offline_->reason() == QStringLiteral("Cannot connect") ||
                     offline_->reason() == QStringLiteral("Connection reset") ||
                     offline_->reason().startsWith(QStringLiteral("WebErrorStatus=")),
                 qPrintable(offline_->reason()));
        QCOMPARE(shell->StatusLabel->text(), QStringLiteral("Offline: ") + offline_->reason());
        qInfo() << "offline reason:" << offline_->reason();
        // The offline window's retry tries again and fails again the same way.
        offline_->hide();
        offline_->RetryButton->click();
        QTRY_VERIFY_WITH_TIMEOUT(offline_->isVisible(), kWait);
        QVERIFY(shell->StatusLabel->text().startsWith(QStringLiteral("Offline: ")));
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
