// The start-up window as the program creates it: caption, first status, buttons, the shared
// button row, and closing it ends the program.
#include "app/ui/StartupWindow.h"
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
    // Before any version check runs, the window shows the checking message. Download, refresh and
    // notes stay hidden, and the three mode buttons are shown but disabled.
    void designState() {
        StartupWindow f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.windowTitle(), QStringLiteral("پایانه فروش حسابداری تولکا"));
        QCOMPARE(f.layoutDirection(), Qt::RightToLeft);
        QCOMPARE(f.statusLabel->text(), QStringLiteral("در حال بررسی نسخه، لطفا صبور باشید ..."));
        QVERIFY(f.downloadButton->isHidden());
        QVERIFY(f.refreshButton->isHidden());
        QVERIFY(f.notesBox->isHidden());
        for (QPushButton* b : {f.settingsButton, f.offlineButton, f.onlineButton}) {
            QVERIFY(b->isVisible());
            QVERIFY(!b->isEnabled());
        }
        QCOMPARE(f.settingsButton->text(), QStringLiteral("تنظیمات"));
        QCOMPARE(f.offlineButton->text(), QStringLiteral("آفلاین -  آنلاین"));
        QCOMPARE(f.onlineButton->text(), QStringLiteral("نسخه آنلاین"));
    }

    // Visible buttons share the panel from the left in the order download, settings, offline,
    // online; the last one takes what is left.
    void buttonRow() {
        StartupWindow f;
        f.resize(640, 460);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int w = f.buttonPanel->width();
        f.LayoutButtons();
        // Three buttons share width w with gaps of 8. For w = 300: (300 + 8 − 24) / 3 = 94, giving
        // x values of 0, 102 and 204. The last button is 96 wide, so it ends exactly at w.
        const int each = (w + 8 - 8 * 3) / 3;
        QCOMPARE(f.settingsButton->geometry(), QRect(0, 0, each, f.buttonPanel->height()));
        QCOMPARE(f.offlineButton->x(), each + 8);
        QCOMPARE(f.onlineButton->x(), 2 * (each + 8));
        QCOMPARE(f.onlineButton->x() + f.onlineButton->width(), w);

        // A fourth visible button takes x 0 and pushes the others right. The last button still
        // ends at the panel's right edge.
        f.downloadButton->show();
        f.LayoutButtons();
        QCOMPARE(f.downloadButton->x(), 0);
        QVERIFY(f.settingsButton->x() > f.downloadButton->x());
        QCOMPARE(f.onlineButton->x() + f.onlineButton->width(), w);
    }

    void splitTable_data() {
        QTest::addColumn<int>("panel");
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("three") << 300 << 3 << QList<int>{0, 102, 204} << QList<int>{94, 94, 96};
        // A single button takes the whole panel.
        QTest::newRow("one") << 250 << 1 << QList<int>{0} << QList<int>{250};
        // At 10 pixels for four buttons, (10 + 8 − 32) / 4 is negative, so each width is held at
        // 0. The x values still step by the gap of 8.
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
        auto* f = new StartupWindow();
        f->setAttribute(Qt::WA_DeleteOnClose);
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f));
        bool quitByClose = false;
        QTimer::singleShot(0, f, [&] { quitByClose = true; f->close(); });
        // If closing fails to end the program, this timer exits with 2. The QCOMPARE then fails
        // instead of hanging, and quitByClose proves the exit followed the close.
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); });
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(quitByClose);
    }
};

QTEST_MAIN(SplashTest)
#include "test_splash.moc"
