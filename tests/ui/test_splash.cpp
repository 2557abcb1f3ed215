// The start-up window as the program creates it: caption, first status, buttons, the shared
// button row, and closing it ends the program.
#include "app/ui/SplashFrm.h"
#include "common/ButtonRow.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace tolka;

class SplashTest : public QObject {
    Q_OBJECT
private slots:
    void designState() {
        TSplashFrm f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("پایانه فروش حسابداری تولکا"));
        QCOMPARE(f.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(f.StatusLabel->text(), QStringLiteral("در حال بررسی نسخه، لطفا صبور باشید ..."));
        QVERIFY(f.DownloadButton->isHidden());
        QVERIFY(f.RefreshButton->isHidden());
        QVERIFY(f.NotesBox->isHidden());
        for (QPushButton* b : {f.SettingsButton, f.OfflineButton, f.OnlineButton}) {
            QVERIFY(b->isVisible());
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(f.SettingsButton->text(), QStringLiteral("تنظیمات"));
        QCOMPARE(f.OfflineButton->text(), QStringLiteral("آفلاین -  آنلاین"));
        QCOMPARE(f.OnlineButton->text(), QStringLiteral("نسخه آنلاین"));
    }

    // Visible buttons share the panel from the left in the order download, settings, offline,
    // online; the last one takes what is left.
    void buttonRow() {
        TSplashFrm f;
        f.resize(640, 460);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int w = f.ButtonPanel->width();
        f.LayoutButtons();
        const int each = (w + 8 - 8 * 3) / 3;
        QCOMPARE(f.SettingsButton->geometry(), QRect(0, 0, each, f.ButtonPanel->height()));
        QCOMPARE(f.OfflineButton->x(), each + 8);
        QCOMPARE(f.OnlineButton->x(), 2 * (each + 8));
        QCOMPARE(f.OnlineButton->x() + f.OnlineButton->width(), w);

        f.DownloadButton->show();
        f.LayoutButtons();
        QCOMPARE(f.DownloadButton->x(), 0);
        QVERIFY(f.SettingsButton->x() > f.DownloadButton->x());
        QCOMPARE(f.OnlineButton->x() + f.OnlineButton->width(), w);
    }

    void splitTable_data() {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("three") << 300 << 3 << QList<int>{0, 102, 204} << QList<int>{94, 94, 96};
        QTest::newRow("one") << 250 << 1 << QList<int>{0} << QList<int>{250};
        QTest::newRow("too narrow") << 10 << 4 << QList<int>{0, 8, 16, 24} << QList<int>{0, 0, 0, 0};
    }
    void splitTable() {
        QFETCH(int, panel);
        QFETCH(int, count);
        QFETCH(QList<int>, xs);
        QFETCH(QList<int>, widths);
        const QList<ButtonSlot> row = SplitButtonRow(panel, count);
        QCOMPARE(row.size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(row[i].x, xs[i]);
            QCOMPARE(row[i].width, widths[i]);
        }
    }

    void closingEndsTheProgram() {
        auto* f = new TSplashFrm();
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        bool quitByClose = false;
        QTimer::singleShot(0, f, [&] { quitByClose = true; f->close(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quitByClose);
    }
};

QTEST_MAIN(SplashTest)
#include "test_splash.moc"
