// The settlement dialog and the working-hours dialog, driven by keys and buttons.
#include "common/ui/MoneyEdit.h"
#include "dialogs/WorkingHours.h"
#include "dialogs/ui/WorkingHoursDialog.h"
#include "sales/ui/SettlementDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <QComboBox>
#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace tolka;

// Every slot opens with its own test::TempDb and test::RecordingSink, kept for the whole slot, and
// the checks read the messages that were shown back through sink.messages().
class SettlementTest : public QObject {
    Q_OBJECT
private:
    // Reader buttons follow this list's order, so cardAmountNeedsAReader clicks readerButtons[2]
    // and gets 7 stored as EndPosID. Three readers fill buttons 0 to 2 and leave buttons 3 to 5
    // empty. Only id 5 has its third field set.
    QList<sales::CardReader> readers{{5, QStringLiteral("ملت"), true}, {6, QStringLiteral("ملی"), false},
                                     {7, QStringLiteral("سپه"), false}};

private slots:
    // EndPosID 6 is written before the dialog is built, so the dialog starts with reader 6 chosen.
    // Reader 6 is button 1, which carries the check mark. The whole 250000 starts on the card,
    // with cash and remainder at 0.
    void freshInvoiceOpensOnTheCardWithTheLastReader() {
        test::TempDb db;
        test::RecordingSink sink;
        WriteConfigValue(ConfigIniPath(), QStringLiteral("EndPosID"), QStringLiteral("6"));
        QString deskMobile;
        SettlementDialog::DeskLink link;
        link.mobileChanged = [&](const QString& t) { deskMobile = t; };
        // The arguments are, in order: the total, an empty second list, the readers, a mobile and
        // a name handed over by the desk, the save caption, and the desk link. mobileChanged
        // mirrors each edit into deskMobile.
        SettlementDialog f(250000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), link);
        f.show();
        QCOMPARE(f.cardEdit->value(), 250000);
        QCOMPARE(f.cashEdit->value(), 0);
        QCOMPARE(f.remainingEdit->value(), 0);
        QCOMPARE(f.readerButtons[1]->text(), QStringLiteral("ملی  ✓"));
        // Buttons 4 to 6 have no reader.
        for (int k = 3; k < 6; ++k) {
            QVERIFY(f.readerButtons[k]->text().isEmpty());
            QVERIFY(!f.readerButtons[k]->isEnabled());
        }
        // Part cash, part card: the remainder follows every change.
        f.cashEdit->setValue(100000);
        f.cardEdit->setValue(100000);
        // The remainder is the total less cash and card: 250000 − 100000 − 100000 = 50000.
        QCOMPARE(f.remainingEdit->value(), 50000);
        QTest::keyClicks(f.mobileEdit, QStringLiteral("09121234567"));
        QCOMPARE(deskMobile, QStringLiteral("09121234567"));
        // F12 is the save key named in the caption. The result then carries the chosen reader 6,
        // the 50000 left over, and the 100000 cash as PosNaghdPrice.
        QTest::keyClick(&f, Qt::Key_F12);
        QVERIFY(f.saveRequested());
        QCOMPARE(f.result().PosID, 6);
        QCOMPARE(f.result().RemainPriceInt, 50000);
        QCOMPARE(f.result().PosNaghdPrice, 100000);
    }

    // The limit is for typing: a longer name or mobile handed over by the desk comes back whole.
    void handedOverTextsAreNotCutButTypingStopsAtTheLimit() {
        test::TempDb db;
        test::RecordingSink sink;
        const QString longName = QStringLiteral("علی محمدی نژاد");
        QString deskName;
        SettlementDialog::DeskLink link;
        link.nameChanged = [&](const QString& t) { deskName = t; };
        SettlementDialog f(1000, {}, readers, QStringLiteral("+98 912 123 4567"), longName, QStringLiteral("(F12) ذخیره"), link);
        f.show();
        QCOMPARE(f.nameEdit->text(), longName);
        QCOMPARE(f.mobileEdit->text(), QStringLiteral("+98 912 123 4567"));
        // Deleting from a long name works; it does not grow again past the limit.
        f.nameEdit->setFocus();
        // Moving to the end without selecting makes Backspace remove exactly the last character.
        // The name drops to 13 characters, still over the typing limit.
        f.nameEdit->end(false);
        QTest::keyClick(f.nameEdit, Qt::Key_Backspace);
        QCOMPARE(f.nameEdit->text(), longName.chopped(1));
        QCOMPARE(deskName, longName.chopped(1));
        // Key_unknown with text delivers a character that has no Qt key code. At 13 characters,
        // above 11, the dialog drops it.
        QTest::sendKeyEvent(QTest::Click, f.nameEdit, Qt::Key_unknown, QStringLiteral("ژ"), Qt::NoModifier);
        QCOMPARE(f.nameEdit->text(), longName.chopped(1));
        f.nameEdit->clear();
        QTest::keyClicks(f.nameEdit, QStringLiteral("abcdefghijklmnop"));
        QCOMPARE(f.nameEdit->text(), QStringLiteral("abcdefghijk"));
    }

    // 99 names no reader in the list, so nothing is preselected. Saving with the whole 1000 on the
    // card is then refused.
    void cardAmountNeedsAReader() {
        test::TempDb db;
        test::RecordingSink sink;
        WriteConfigValue(ConfigIniPath(), QStringLiteral("EndPosID"), QStringLiteral("99"));  // gone
        SettlementDialog f(1000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
        f.show();
        QTest::mouseClick(f.saveButton, Qt::LeftButton);
        QVERIFY(!f.saveRequested());
        QCOMPARE(sink.messages().last().text, QStringLiteral("لطفا بانک را انتخاب نمایید"));
        QTest::mouseClick(f.allCashButton, Qt::LeftButton);
        QCOMPARE(f.cashEdit->value(), 1000);
        QCOMPARE(f.cardEdit->value(), 0);
        // With the card amount at 0, sending to the reader is refused with the card amount
        // message. Saving still goes through, with PosID 0 and PosPrice 0.
        QTest::mouseClick(f.sendButton, Qt::LeftButton);
        QCOMPARE(sink.messages().last().text, QStringLiteral("مبلغ کارتخوان صحیح نمی باشد"));
        QTest::mouseClick(f.saveButton, Qt::LeftButton);
        QVERIFY(f.saveRequested());
        QCOMPARE(f.result().PosID, 0);
        QCOMPARE(f.result().PosPrice, 0);
        // Choosing a reader remembers it for the next invoice.
        SettlementDialog g(1000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
        QTest::mouseClick(g.readerButtons[2], Qt::LeftButton);
        QCOMPARE(ReadConfigInt(QStringLiteral("EndPosID"), 0), 7);
        QTest::keyClick(&g, Qt::Key_Escape);
        QVERIFY(!g.saveRequested());
    }

    // Right to left: the first reader of each row stands at the right end, the next to its left.
    void readerButtonsFillRowsFromTheRight() {
        test::TempDb db;
        test::RecordingSink sink;
        SettlementDialog f(1000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
        f.show();
        // Waiting for exposure lets the layout give the buttons real geometry before positions are
        // compared.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (int row = 0; row < 2; ++row) {
            QWidget* strip = f.readerButtons[row * 3]->parentWidget();
            // Row 0 holds buttons 0 to 2 and row 1 holds buttons 3 to 5. geometry().right() is
            // inclusive, so the first button of a row ends at strip width − 1.
            QCOMPARE(f.readerButtons[row * 3]->geometry().right(), strip->width() - 1);
            QVERIFY(f.readerButtons[row * 3 + 1]->geometry().right() < f.readerButtons[row * 3]->geometry().left());
            QVERIFY(f.readerButtons[row * 3 + 2]->geometry().right() < f.readerButtons[row * 3 + 1]->geometry().left());
        }
    }

    // A minus typed in the cash or card box is refused where it is typed, with its toast; the
    // amount stays as it was and the dialog saves what is shown.
    void aMinusTypedInAnAmountIsRefused() {
        test::TempDb db;
        test::RecordingSink sink;
        SettlementDialog f(1000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
        f.show();
        const struct {
            MoneyEdit* box;
            const char* toast;
        } cases[] = {{f.cashEdit, "مبلغ نقدی صحیح نمی باشد"}, {f.cardEdit, "مبلغ کارتخوان صحیح نمی باشد"}};
        for (const auto& c : cases) {
            const qint64 before = c.box->value();
            c.box->setFocus();
            c.box->selectAll();
            // selectAll makes the typed text replace the box's content. The leading minus must be
            // refused with a toast, and the value must not turn negative.
            QTest::keyClicks(c.box, QStringLiteral("-5000"));
            QVERIFY(!sink.messages().isEmpty());
            QCOMPARE(sink.messages().last().text, QString::fromUtf8(c.toast));
            QVERIFY(sink.messages().last().toast);
            QVERIFY2(c.box->value() >= 0, qPrintable(c.box->text()));
            QVERIFY(!c.box->text().contains(QLatin1Char('-')));
            // Restoring the earlier value keeps the second case independent of the first.
            c.box->setValue(before);
        }
        f.cashEdit->setValue(400);
        f.cardEdit->setValue(600);
        // 400 cash plus 600 card settles the 1000. Choosing reader 0 gives the card amount a
        // reader, so F12 saves.
        f.chooseReader(0);
        QTest::keyClick(&f, Qt::Key_F12);
        QVERIFY(f.saveRequested());
        QCOMPARE(f.result().PosNaghdPrice, 400);
        QCOMPARE(f.result().PosPrice, 600);
    }

    // A remainder that is not zero is drawn so it cannot be missed, and plain again at zero.
    void unsettledRemainderStandsOut() {
        test::TempDb db;
        test::RecordingSink sink;
        SettlementDialog f(1000, {}, readers, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // A pixel counts as red when its red channel beats both green and blue by more than 30.
        // The box "stands out" when over a third of its area is red.
        auto redPixels = [&] {
            const QImage shot = f.remainingEdit->grab().toImage();
            int n = 0;
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > c.green() + 30 && c.red() > c.blue() + 30) ++n;
                }
            return n;
        };
        const struct {
            qint64 cash, card;
            bool standsOut;
        } cases[] = {{0, 1000, false}, {400, 500, true}, {1000, 0, false}, {700, 700, true}, {0, 0, true}};
        for (const auto& c : cases) {
            f.cashEdit->setValue(c.cash);
            f.cardEdit->setValue(c.card);
            const int red = redPixels();
            QVERIFY2((red > f.remainingEdit->width() * f.remainingEdit->height() / 3) == c.standsOut,
                     qPrintable(QStringLiteral("cash %1 card %2: %3 red pixels").arg(c.cash).arg(c.card).arg(red)));
        }
    }

    void workingHoursEnd() {
        test::TempDb db;
        test::RecordingSink sink;
        {
            WorkingHoursDialog f;
            f.show();
            QCOMPARE(f.markCombo->count(), 48);
            QCOMPARE(f.markCombo->currentIndex(), 0);
            f.markCombo->setCurrentIndex(f.markCombo->findText(QStringLiteral("22:30")));
            QTest::keyClick(&f, Qt::Key_Return);
            QCOMPARE(f.result(), int(QDialog::Accepted));
        }
        // 45 matches 22:30 counted in half-hour steps (22 × 2 + 1), which fits the 48 entries the
        // combo holds for a day.
        QCOMPARE(ReadTimeWork(Db()), 45);
        WorkingHoursDialog again;
        again.show();
        QCOMPARE(again.markCombo->currentText(), QStringLiteral("22:30"));
    }
};

QTEST_MAIN(SettlementTest)
#include "test_settlement.moc"
