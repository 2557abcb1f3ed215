// Digits typed on a Persian or Arabic keyboard layout: every box that takes a number takes them as
// the Latin digits the screen shows in Persian, in the desk and in its dialogs.
#include "common/ui/MoneyEdit.h"
#include "desk/WorkingLines.h"
#include "desk/WorkingLinesModel.h"
#include "desk/ui/DeskWindow.h"
#include "desk/ui/LineEditDialog.h"
#include "dialogs/ui/NewCustomerDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "sales/ui/SettlementDialog.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "support/FindWidget.h"
#include "support/ShopData.h"
#include "support/TempDb.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace tolka;

namespace {

// Each character as one key of a keyboard on that layout (QTest types Latin-1 only).
void typeKeys(QWidget* w, const QString& text) {
    // Key_unknown with the character as the event text, so the widget acts on the text alone, just
    // as for a key pressed on a Persian or Arabic layout.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Empties a box and types into it.
void retype(QWidget* w, const QString& text) {
    w->setFocus();
    // A line edit is emptied and a spin box has its text selected, so typing replaces the old
    // value in either case.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->clear();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
    typeKeys(w, text);
}

QString shown(QWidget* w) {
    // A spin box is read by its value, so "۳" must become the number 3. Any other box is read by
    // its text, so money boxes are compared with their grouping commas.
    if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
    return static_cast<QLineEdit*>(w)->text();
}

// box is a child's object name, typed is the UTF-16 text sent as keys, and shows is the Latin text
// expected after typing.
struct BoxCase {
    const char* box;
    const char16_t* typed;
    const char* shows;
};

}  // namespace

class TestTypedDigits : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deskBoxesTakePersianAndArabicDigits();
    void percentBoxTakesAPersianPercent();
    void dialogBoxesTakePersianAndArabicDigits();

private:
    std::unique_ptr<tolka::test::TempDb> tmp;
    std::unique_ptr<tolka::test::RecordingSink> sink;
    // Used only by the dialog test, which adds a line without a desk.
    desk::DeskContext ctx;
};

void TestTypedDigits::init() {
    tmp = std::make_unique<tolka::test::TempDb>();
    sink = std::make_unique<tolka::test::RecordingSink>();
    SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.CurrencyName = QStringLiteral("ریال");
    Settings().replace(s);
    ctx.db = Db();
    ctx.tempId = s.DeviceGUID;
    tolka::test::AddGoods(ctx.db, {1, QStringLiteral("G1"), QStringLiteral("چای"), 10000, QStringLiteral("111")});
    tolka::test::AddGoods(ctx.db, {2, QStringLiteral("G2"), QStringLiteral("نوشابه"), 1000, QStringLiteral("444"), 0, 12});
    tolka::test::AddCustomer(ctx.db, {1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001")});
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
    WriteConfigValue(ConfigIniPath(), QStringLiteral("MainFrm"), QStringLiteral("0"));
}

void TestTypedDigits::cleanup() {
    sink.reset();
    tmp.reset();
}

void TestTypedDigits::deskBoxesTakePersianAndArabicDigits() {
    DeskWindow desk;
    desk.resize(1366, 768);
    desk.show();
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    // Goods sold by the box, so that the box count takes typing too.
    auto* barcode = W<QLineEdit>(&desk, "barcodeEdit");
    // The Persian digits must become Latin 444 before Return looks up the barcode of goods 2,
    // which has 12 to a box.
    retype(barcode, QStringLiteral("۴۴۴"));
    QCOMPARE(barcode->text(), QStringLiteral("444"));
    QTest::keyClick(barcode, Qt::Key_Return);
    QCOMPARE(desk.session().totals().lineCount, 1);
    // The cases mix Persian and Arabic-Indic digits, the Arabic decimal separator (۲٫۵ → 2.5) and
    // the Arabic thousands separator (۱٬۲۵۰ → 1,250). Money boxes regroup the digits, so 12500
    // shows as 12,500.
    const BoxCase cases[] = {
        {"mobileEdit", u"۰۹۱۲۳۴۵۶۷۸۹", "09123456789"},
        {"mobileEdit", u"٠٩١٢", "0912"},
        {"countEdit", u"۲٫۵", "2.5"},
        {"countEdit", u"٣", "3"},
        {"boxCountEdit", u"۲", "2"},
        {"priceEdit", u"۱۲۵۰۰", "12,500"},
        {"priceEdit", u"۱٬۲۵۰", "1,250"},
        {"invoiceDiscountEdit", u"۵۰۰", "500"},
        {"receiptNoEdit", u"۱۷", "17"},
        {"tableNoEdit", u"۴", "4"},
        {"guestCountSpin", u"۳", "3"},
    };
    for (const BoxCase& c : cases) {
        auto* box = W<QWidget>(&desk, c.box);
        retype(box, QString::fromUtf16(c.typed));
        QVERIFY2(shown(box) == QLatin1String(c.shows),
                 qPrintable(QStringLiteral("%1 shows %2").arg(QLatin1String(c.box), shown(box))));
    }
    QCOMPARE(desk.session().header().mobile.isEmpty(), false);
    // Answers yes to the closing question so that close goes through.
    sink->answer = true;
    desk.close();
}

// The percent box of the invoice discount: "۵" is five per cent of the lines' total.
void TestTypedDigits::percentBoxTakesAPersianPercent() {
    DeskWindow desk;
    desk.resize(1366, 768);
    desk.show();
    desk.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&desk));
    auto* barcode = W<QLineEdit>(&desk, "barcodeEdit");
    QTest::keyClicks(barcode, QStringLiteral("111"));
    QTest::keyClick(barcode, Qt::Key_Return);
    QCOMPARE(desk.session().totals().lineCount, 1);
    QString typedBack;
    // The click below opens the percent dialog modally; this timer fires inside its loop, types
    // the digit and accepts.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        poll.stop();
        auto* edit = dlg->findChild<QLineEdit*>();
        typeKeys(edit, QStringLiteral("۵"));
        typedBack = edit->text();
        dlg->accept();
    });
    poll.start();
    QTest::mouseClick(W<QLabel>(&desk, "invoiceDiscountTitle"), Qt::LeftButton);
    // An empty value means the dialog never appeared or took no text.
    QVERIFY(!typedBack.isEmpty());
    // The one line of goods 1 costs 10000, so 5 per cent gives 10000 × 5 / 100 = 500.
    QCOMPARE(desk.session().invoiceDiscount(), qint64(500));
    QCOMPARE(W<MoneyEdit>(&desk, "invoiceDiscountEdit")->value(), qint64(500));
    // A refusal message in the sink would mean the typed percent was rejected.
    for (const auto& m : sink->messages()) QVERIFY2(m.text != QStringLiteral("درصد وارد شده صحیح نمی باشد"), "refused");
    sink->answer = true;
    desk.close();
}

void TestTypedDigits::dialogBoxesTakePersianAndArabicDigits() {
    desk::SelectedStuff s;
    s.stuffId = 2;
    s.stuffCode = QStringLiteral("G2");
    s.name = QStringLiteral("نوشابه");
    s.price = 1000;
    s.SalePrice = 1000;
    s.countInBox = 12;
    s.count = 1;
    // Adds goods 2 straight to the working lines, giving LineEditDialog a real line with 12 to a
    // box.
    desk::AddSelectedStuff(ctx, desk::TaxState{}, 1, s);
    const desk::WorkingLine line = desk::ReadLines(ctx).first();

    LineEditDialog lineDialog(ctx, desk::TaxState{}, line);
    // The payable amount is 45000; the cash case expects it back as 45,000.
    SettlementDialog settlement(45000, sales::SettlementState{}, {}, QString(), QString(), QStringLiteral("(F12) ذخیره"), {});
    GoodsSearchDialog goodsSearch(ctx.db);
    NewCustomerDialog newCustomer;
    RecentFactorsDialog factors(0);
    struct DialogCase {
        QWidget* dialog;
        BoxCase box;
    };
    const DialogCase cases[] = {
        {&lineDialog, {"countEdit", u"۳", "3"}},
        {&lineDialog, {"boxCountEdit", u"٢", "2"}},
        {&lineDialog, {"discountPercentEdit", u"۱۲٫۵", "12.5"}},
        {&lineDialog, {"discountEdit", u"۲۵۰", "250"}},
        {&settlement, {"cashEdit", u"۴۵۰۰۰", "45,000"}},
        {&settlement, {"cardEdit", u"٤٥", "45"}},
        {&settlement, {"mobileEdit", u"۰۹۱۲", "0912"}},
        {&goodsSearch, {"codeSearchEdit", u"۱۲", "12"}},
        {&newCustomer, {"mobileEdit", u"۰۹۳۵", "0935"}},
        {&factors, {"receiptNoEdit", u"۲۳", "23"}},
    };
    // Each dialog is shown without exec and activated so the typed keys reach it, then hidden so
    // the next dialog can become active.
    for (const DialogCase& c : cases) {
        c.dialog->show();
        c.dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(c.dialog));
        auto* box = W<QWidget>(c.dialog, c.box.box);
        retype(box, QString::fromUtf16(c.box.typed));
        QVERIFY2(shown(box) == QLatin1String(c.box.shows),
                 qPrintable(QStringLiteral("%1 shows %2").arg(QLatin1String(c.box.box), shown(box))));
        c.dialog->hide();
    }
}

QTEST_MAIN(TestTypedDigits)
#include "test_typed_digits.moc"
