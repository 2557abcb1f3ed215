// The online button when the web shell's module beside the program does not load: the cashier
// reads why in the system's error box, the log keeps the loader's reason, and the start-up window
// still opens the offline desk.
#include "app/ui/StartupWindow.h"
#include "common/ErrorLog.h"
#include "store/DataModule.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "webshell/ui/WebShellLoader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace tolka;

class WebShellModuleTest : public QObject {
    Q_OBJECT
private slots:
    void aModuleThatDoesNotLoadLeavesTheDesk_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QByteArray>("content");  // written to `module` unless null
        QTest::addColumn<QString>("reason");      // what the log line names
        QTest::newRow("missing") << QStringLiteral("libtolka_webshell.so") << QByteArray()
                                 << QStringLiteral("libtolka_webshell.so");
        QTest::newRow("not a library") << QStringLiteral("libtolka_webshell.so")
                                       << QByteArray("a download cut short\n") << QStringLiteral("libtolka_webshell.so");
        // The built module in a process that exports none of the terminal's code: every symbol is
        // bound at load, so it fails there, naming what it misses.
        QTest::newRow("unbound symbols") << QStringLiteral(TOLKA_WEBSHELL_MODULE) << QByteArray()
                                         << QStringLiteral("undefined symbol");
    }

    void aModuleThatDoesNotLoadLeavesTheDesk() {
        QFETCH(QString, module);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        test::TempDb db;
        test::RecordingSink sink;
        test::RefServiceFixture service;
        service.storeDemoAccount();
        DataModule dm;
        dm.ConnectAndLoadSettings();
        SetDataModuleInstance(&dm);
        const auto detach = qScopeGuard([] { SetDataModuleInstance(nullptr); });

        QTemporaryDir beside;
        const QString path = QFileInfo(module).isAbsolute() ? module : beside.filePath(module);
        if (!content.isNull()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        StartupWindow f;
        f.AttachAccount(service.account());
        bool desk = false;
        f.openDesk = [&] { desk = true; };
        f.openWebShell = [&] { RunWebShell(service.services(), f.openDesk, path); };
        f.show();
        f.OnlineClick();

        QVERIFY(!desk);
        QCOMPARE(webShellActive, 0);
        QVERIFY(f.isVisible());
        QVERIFY(!sink.messages().isEmpty());
        const test::RecordedMessage shown = sink.messages().last();
        QCOMPARE(shown.text, QStringLiteral("نسخه آنلاین باز نشد: فایل libtolka_webshell.so کنار برنامه نیست یا خراب است. "
                                            "لطفا برنامه را دوباره نصب کنید؛ نسخه آفلاین در دسترس است"));
        QCOMPARE(shown.caption, QStringLiteral("خطا"));
        QCOMPARE(shown.kind, int(MsgError));
        QFile log(ErrorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        QVERIFY2(lines.contains("RunWebShell> the online mode's module did not load: ") && lines.contains(reason.toUtf8()),
                 lines.constData());

        // The shop goes on selling at the offline desk.
        f.OfflineClick();
        QVERIFY(desk);
    }
};

QTEST_MAIN(WebShellModuleTest)
#include "test_webshell_module.moc"
