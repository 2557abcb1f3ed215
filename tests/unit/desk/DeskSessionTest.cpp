// Whole desk scenarios on a real temporary store, without a screen: the session is what the
// desk window drives.
#include "DeskFixture.h"
#include "common/ErrorLog.h"
#include "desk/DeskSession.h"
#include "desk/LineEdit.h"
#include "desk/WorkingLinesModel.h"
#include "sales/FactorWriter.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <thread>

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// A fixed sale clock handed to every save, so what a saved factor records does not depend on when
// the test runs.
const sales::SaleClock kClock{QStringLiteral("1403/01/15"), QStringLiteral("10:20:30")};

// Runs each scenario against a session built over the fixture's temporary store, with a record of
// every value the session's tax switch signal carried.
class DeskSessionTest : public DeskFixture {
protected:
    std::unique_ptr<DeskSession> session;
    // Filled in signal order by the connection made in SetUp, so it also holds the value sent
    // while the desk is first shown.
    QList<bool> taxSwitches;

    // Goods, customers, the bank and the Config.ini values are all written before the session is
    // made, so that the session's construction and Show see them; checkTax "1" starts the tax
    // switch on.
    void SetUp() override {
        DeskFixture::SetUp();
        useDeskSettings();
        addGoods({1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111")});
        // Goods 3 comes 12 to a box, the box size the boxes scenario relies on.
        addGoods({3, QStringLiteral("G3"), QStringLiteral("نوشابه"), 1000, QStringLiteral("333"), 0, 12});
        addCustomer(1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001"), QStringLiteral("کافه"));
        addCustomer(2, QStringLiteral("علی"), QStringLiteral("09121234567"), QStringLiteral("تهران"));
        // POS bank 5 is the one a card amount is paid through in the negative amounts scenario.
        Exec(ctx.db, QStringLiteral("insert into PosBank(ID,PBnk_DispName) values(5,'ملت')"));
        WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
        WriteConfigValue(ConfigIniPath(), QStringLiteral("checkTax"), QStringLiteral("1"));
        session = std::make_unique<DeskSession>(ctx, 0);
        // Connected before Show, so the value sent when the desk is shown is recorded as the first
        // entry.
        QObject::connect(session.get(), &DeskSession::taxSwitchChanged, [this](bool on) { taxSwitches.append(on); });
        // Stops the scenario here when the desk cannot be shown.
        ASSERT_TRUE(session->Show().done());
    }

    // Reads the working lines from the store on each call, so a check sees what was written, not
    // what the session holds.
    QList<WorkingLine> lines() const { return ReadLines(ctx); }

    // Puts the whole current payable in cash, read at call time, so it must be called after the
    // last change to the lines or discount.
    sales::SettlementState allCash() const { return DeskFixture::allCash(session->payable()); }

    // False both when the log file cannot be opened and when the text is not in it; the whole file
    // is searched, so an entry from an earlier step also counts.
    bool logHas(const char* text) const {
        QFile log(AppDir() + QStringLiteral("log.txt"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(text);
    }
};

TEST_F(DeskSessionTest, ScanningABoxLineTwiceKeepsItsBoxes) {
    // 2 boxes of 12 typed in the panel, then the goods scanned again.
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());
    session->setPanel(0, 2, 1000);
    ASSERT_TRUE(session->AddSelected().done());
    // 2 boxes of 12 are 24 units, kept in thousandths as 24000.
    EXPECT_EQ(lines().value(0).finalCountMilli(), 24000);
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());
    ASSERT_EQ(lines().size(), 1);
    EXPECT_EQ(lines().value(0).StuffBox, 2);
    // The second scan adds one unit to the same line, 24 + 1 = 25 units, while the two typed boxes
    // stay on it.
    EXPECT_EQ(lines().value(0).finalCountMilli(), 25000);
    // The panel still shows the line's boxes after the rescan.
    EXPECT_EQ(session->selected().boxes, 2);
}

TEST_F(DeskSessionTest, AnUnknownBarcodeAddsNothingAndSaysSo) {
    const DeskOutcome out = session->Scan(QStringLiteral("999999"));
    // Focus goes back to the barcode box so the cashier can scan again.
    EXPECT_EQ(out.focus, DeskFocus::Barcode);
    EXPECT_TRUE(lines().isEmpty());
    const auto said = sink.messages();
    // Exactly one message, shown as a toast rather than a dialog.
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].toast);
    EXPECT_EQ(said[0].text, QStringLiteral("کالایی با این بارکد یافت نشد"));
}

TEST_F(DeskSessionTest, OpenSavedFactorTakeTwoUnitsSettleAndSave) {
    // Three scans of the same barcode make a single line of count 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    session->setAddress(QStringLiteral("خیابان اول"));
    sales::SavedFactor first;
    // The saved factor's id and receipt number are returned through the pointer for the
    // comparisons after the edit; saving clears the desk.
    ASSERT_TRUE(session->Save(allCash(), kClock, &first).done());
    EXPECT_EQ(session->totals().lineCount, 0);

    ASSERT_TRUE(session->OpenFactor(first.id).done());
    EXPECT_EQ(session->saveCaption(), QStringLiteral("(F12) ویرایش"));
    EXPECT_EQ(session->header().address, QStringLiteral("خیابان اول"));
    // A reopened saved factor keeps its receipt number, so the box is not editable.
    EXPECT_FALSE(session->header().receiptNoEditable);
    const qint64 line = lines().value(0).ID;
    ASSERT_TRUE(session->OneUnitLess(line).done());
    ASSERT_TRUE(session->OneUnitLess(line).done());
    EXPECT_DOUBLE_EQ(session->selected().count, 1);  // the panel shows the line's new count
    // One unit of 1250 plus its 113 tax.
    EXPECT_EQ(session->payable(), 1250 + 113);

    const SettlementInput settle = session->Settlement();
    ASSERT_FALSE(settle.refusal.has_value());
    // 3 × 1250 = 3750 plus the three units' tax 338 gives 4088, the cash of the first save rather
    // than the current payable of 1363.
    EXPECT_EQ(settle.state.PosNaghdPrice, 3 * 1250 + 338);  // the stored split comes back
    sales::SavedFactor edited;
    // allCash now reads the reduced payable of 1363, so the edit is paid in full.
    ASSERT_TRUE(session->Save(allCash(), kClock, &edited).done());
    EXPECT_EQ(edited.id, first.id);
    EXPECT_EQ(edited.fishNo, first.fishNo);
    // Saving the reopened factor rewrites it: still one factor row, with the same id and receipt
    // number.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select FC_SumPrice from Factor")), 1363);
    EXPECT_EQ(scalar(QStringLiteral("select CountNo from StuffList")), 1);
    // The cleared desk shows nothing of the edited factor.
    EXPECT_EQ(session->totals().lineCount, 0);
    EXPECT_EQ(session->marks().FactorID, 0);
    EXPECT_EQ(session->header().address, QStringLiteral("کافه"));  // the default customer's own
    EXPECT_TRUE(session->header().receiptNoEditable);
    EXPECT_EQ(session->caption(), QStringLiteral("فاکتور تولکا"));
}

// The settlement looks the mobile up again, and so does leaving the mobile box: finding the
// customer already chosen changes nothing the cashier typed, and the factor keeps it.
TEST_F(DeskSessionTest, TheChosenCustomerFoundAgainKeepsWhatWasTyped) {
    // Customer 2 is chosen before anything is typed, so each later look-up finds the customer
    // already on the desk.
    ASSERT_TRUE(session->ChooseCustomer(2).done());
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    session->setAddress(QStringLiteral("خیابان دوم، پلاک ۳"));
    session->setBuyerName(QStringLiteral("رضا"));
    session->setDescription(QStringLiteral("بدون شکر"));
    // Checked after each look-up: the customer stays 2 and the address, buyer name and description
    // typed after choosing are kept.
    const auto typedStays = [this] {
        EXPECT_EQ(session->header().customerId, 2);
        EXPECT_EQ(session->header().mobile, QStringLiteral("09121234567"));
        EXPECT_EQ(session->header().address, QStringLiteral("خیابان دوم، پلاک ۳"));
        EXPECT_EQ(session->header().buyerName, QStringLiteral("رضا"));
        EXPECT_EQ(session->header().description, QStringLiteral("بدون شکر"));
    };
    ASSERT_TRUE(session->MobileLookup(false).done());  // leaving the mobile box
    typedStays();
    ASSERT_TRUE(session->MobileLookup(true).done());   // Enter, the settlement
    typedStays();
    // Choosing the same customer again is treated like finding it again and overwrites nothing.
    ASSERT_TRUE(session->ChooseCustomer(2).done());
    typedStays();

    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_EQ(OneValue(ctx.db, QStringLiteral("select FC_Addr from Factor")).toString(),
              QStringLiteral("خیابان دوم، پلاک ۳"));

    // Another customer found by its number still brings its own address.
    session->setAddress(QStringLiteral("خیابان دوم"));
    // After the save the desk holds the default customer again, so customer 2 is now a different
    // customer and its stored address "تهران" replaces the typed one.
    session->setMobile(QStringLiteral("09121234567"));
    ASSERT_TRUE(session->MobileLookup(false).done());
    EXPECT_EQ(session->header().customerId, 2);
    EXPECT_EQ(session->header().address, QStringLiteral("تهران"));
}

// A negative invoice discount, cash or card amount would raise what the factor says was sold:
// each is refused with its toast, and the saved total is the lines' total.
TEST_F(DeskSessionTest, NegativeAmountsAreRefused) {
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    // One unit with its tax, 1250 + 113 = 1363.
    const qint64 total = session->payable();
    const DeskOutcome discount = session->SetDiscount(-5000);
    EXPECT_EQ(discount.kind, DeskOutcome::Refused);
    EXPECT_EQ(discount.message, QStringLiteral("مبلغ تخفیف فاکتور صحیح نمی باشد"));
    ASSERT_FALSE(sink.messages().isEmpty());
    EXPECT_EQ(sink.messages().last().text, discount.message);
    // The refused discount is not kept, and the payable is unchanged.
    EXPECT_EQ(session->invoiceDiscount(), 0);
    EXPECT_EQ(session->payable(), total);

    struct Case {
        const char* what;
        qint64 cash, card;
        QString toast;
    };
    // In each case cash plus card still equals the total, so only the negative sign can be the
    // reason for the refusal.
    const Case cases[] = {
        {"cash", -5000, total + 5000, QStringLiteral("مبلغ نقدی صحیح نمی باشد")},
        {"card", total + 5000, -5000, QStringLiteral("مبلغ کارتخوان صحیح نمی باشد")},
    };
    for (const Case& c : cases) {
        sales::SettlementState split;
        // A POS is named only when a card amount is given, and 5 is the bank inserted in SetUp.
        split.PosID = c.card != 0 ? 5 : 0;
        split.PosNaghdPrice = c.cash;
        split.PosPrice = c.card;
        const DeskOutcome out = session->Save(split, kClock);
        EXPECT_EQ(out.kind, DeskOutcome::Refused) << c.what;
        EXPECT_EQ(out.message, c.toast) << c.what;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 0) << c.what;
        // A refused save writes no factor and leaves the line on the desk.
        EXPECT_EQ(session->totals().lineCount, 1) << c.what;
    }
    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_EQ(scalar(QStringLiteral("select FC_SumPrice from Factor")), total);
    EXPECT_EQ(scalar(QStringLiteral("select FC_SumPriceDisFactor from Factor")), 0);
}

TEST_F(DeskSessionTest, DiscountThenTaxSwitch) {
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    EXPECT_EQ(session->payable(), 1363);
    // 1363 − 1000 = 363.
    session->SetDiscount(1000);  // more than half: valid while the payable stays at least 0
    EXPECT_EQ(session->payable(), 363);
    EXPECT_FALSE(session->Settlement().refusal.has_value());

    session->ToggleTax();
    // true was sent when the desk was shown in SetUp, false by the toggle.
    EXPECT_EQ(taxSwitches, (QList<bool>{true, false}));
    // The payable is unchanged, so switching tax off does not recompute the line already on the
    // desk.
    EXPECT_EQ(session->payable(), 363);  // lines already written keep their tax
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());
    // Goods 3 is added with the switch off and brings no tax, so the tax total stays the first
    // line's 113.
    EXPECT_EQ(session->totals().DeskTaxTotal, 113);
    // The lines add up to 1250 + 113 + 1000, less the 1000 discount.
    EXPECT_EQ(session->payable(), 1363 + 1000 - 1000);

    // One more than the desk total is accepted by SetDiscount, but settlement then refuses it.
    session->SetDiscount(session->totals().DeskTotal + 1);
    const SettlementInput refused = session->Settlement();
    ASSERT_TRUE(refused.refusal.has_value());
    EXPECT_EQ(refused.refusal->text, QStringLiteral("مبلغ تخفیف فاکتور صحیح نمی باشد"));
}

TEST_F(DeskSessionTest, CountTitleOfTheDefaultGridTakesOneUnit) {
    // The scans are not asserted; the count of 3 is what the title click reduces.
    for (int i = 0; i < 3; ++i) session->Scan(QStringLiteral("111"));
    const qint64 id = lines().value(0).ID;
    // A click on the count title takes one unit off the given line, 3 → 2.
    EXPECT_TRUE(session->TitleClicked(QStringLiteral("FinalCount"), id).done());
    EXPECT_DOUBLE_EQ(lines().value(0).StuffCount, 2);
    // A click on the price title changes nothing and is ignored.
    EXPECT_EQ(session->TitleClicked(QStringLiteral("StuffPrice"), id).kind, DeskOutcome::Ignored);
}

// A store that fails in the middle of the work: the action reports it, the invoice stays.
TEST_F(DeskSessionTest, AStoreFailingHalfWayKeepsTheInvoiceAndSaysSo) {
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    const qint64 id = lines().value(0).ID;
    // Every insert, update and delete on the working lines, and every insert of saved lines, now
    // aborts with a storage error, so each desk action fails partway through.
    Exec(ctx.db, QStringLiteral("create trigger no_adds before insert on StuffListTemp "
                                "begin select raise(abort, 'disk I/O error'); end"));
    Exec(ctx.db, QStringLiteral("create trigger no_changes before update on StuffListTemp "
                                "begin select raise(abort, 'disk I/O error'); end"));
    Exec(ctx.db, QStringLiteral("create trigger no_deletes before delete on StuffListTemp "
                                "begin select raise(abort, 'disk I/O error'); end"));
    Exec(ctx.db, QStringLiteral("create trigger no_lines before insert on StuffList "
                                "begin select raise(abort, 'disk I/O error'); end"));
    // Each step is paired with the prefix of the log entry its failure must leave.
    struct Step { const char* name; std::function<DeskOutcome()> run; const char* logged; };
    const Step steps[] = {
        {"scan", [&] { return session->Scan(QStringLiteral("333")); }, "MainFrm AddSelectedStuff> "},
        {"rescan", [&] { return session->Scan(QStringLiteral("111")); }, "MainFrm AddSelectedStuff> "},
        {"Ctrl+Del", [&] { return session->OneUnitLess(id); }, "MainFrm OneUnitLess> "},
        {"title click", [&] { return session->TitleClicked(QStringLiteral("StuffName"), id); }, "MainFrm TitleClick> "},
        {"save", [&] { return session->Save(allCash(), kClock); }, "MainFrm saveFactorDB> "},
    };
    for (const Step& s : steps) {
        // Messages are counted before each step so that every step must add its own error message.
        const int before = sink.messages().size();
        EXPECT_EQ(s.run().kind, DeskOutcome::Failed) << s.name;
        ASSERT_GT(sink.messages().size(), before) << s.name;
        EXPECT_EQ(sink.messages().last().caption, QStringLiteral("خطا")) << s.name;
        EXPECT_EQ(sink.messages().last().text, QStringLiteral("عملیات با خطا مواجه شد")) << s.name;
        EXPECT_TRUE(logHas(s.logged)) << s.name;
        // After each failed step the single line is still there with its count of 1.
        ASSERT_EQ(lines().size(), 1) << s.name;
        EXPECT_DOUBLE_EQ(lines().value(0).StuffCount, 1) << s.name;
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 0);

    // A customer change whose look-up fails keeps the lines too.
    Exec(ctx.db, QStringLiteral("alter table RecentAddrUsers rename to RecentAddrUsersGone"));
    EXPECT_EQ(session->ChooseCustomer(2).kind, DeskOutcome::Failed);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(logHas("MainFrm CustomerChange> "));
}


// A factor another channel writes on its own thread, as the waiter server does.
sales::SavedFactor writeElsewhere(const QString& tableNo, qint64 garsonId, qint64 sum, int saveTyp) {
    sales::SavedFactor saved;
    std::thread t([&] {
        sales::FactorSave f;
        f.moveStock = false;
        f.columns = {{QStringLiteral("FC_TableNo"), tableNo}, {QStringLiteral("FC_GarsonID"), garsonId},
                     {QStringLiteral("FC_SumPrice"), sum}};
        f.newOnly = {{QStringLiteral("factorSaveTyp"), saveTyp}};
        saved = sales::WriteFactor(f, kClock, Db());
        CloseThreadConnection();
    });
    // The result is assigned on the worker, and join makes that write visible here before it is
    // returned.
    t.join();
    return saved;
}

// Lets the main thread take what other threads told it, for a bounded while.
template <typename Done>
bool waitFor(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST_F(DeskSessionTest, AWaiterOrderMovesTheProposedReceiptNumberAndIsTold) {
    // Rial is the currency named in the order notices checked below.
    useDeskSettings(QString(), QStringLiteral("ریال"));
    // Waiter 7 gives the name "علی" that the notice shows.
    Exec(ctx.db, QStringLiteral("insert into Garsons(id,un,dispName) values(7,'ali','علی')"));
    QStringList notices;
    QObject::connect(session.get(), &DeskSession::orderArrived, [&](const QString& t) { notices.append(t); });
    ASSERT_EQ(session->header().receiptNo, QStringLiteral("1"));

    writeElsewhere(QStringLiteral("4"), 7, 45000, 2);
    // The notice comes from the other thread and arrives only through the event loop.
    ASSERT_TRUE(waitFor([&] { return !notices.isEmpty(); }));
    EXPECT_EQ(session->header().receiptNo, QStringLiteral("2"));  // the order took 1
    // The table number and amount are shown in Persian digits with grouping.
    EXPECT_EQ(notices, QStringList{QStringLiteral("سفارش میز ۴ از گارسون علی: ۴۵٬۰۰۰ ریال")});
    EXPECT_TRUE(sink.messages().last().toast);
    EXPECT_EQ(sink.messages().last().text, notices.last());

    // A number the cashier typed is his; a web factor without a table is told too.
    session->setReceiptNo(QStringLiteral("9"));
    // No table and no waiter: a web order.
    writeElsewhere(QString(), 0, 1250000, 1);
    ASSERT_TRUE(waitFor([&] { return notices.size() == 2; }));
    EXPECT_EQ(session->header().receiptNo, QStringLiteral("9"));
    EXPECT_EQ(notices.last(), QStringLiteral("سفارش وب: ۱٬۲۵۰٬۰۰۰ ریال"));

    // The desk's own sale is no arrival; the next proposal follows it.
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    // Two passes let any notice queued by the save arrive before the count is checked.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(notices.size(), 2);
    EXPECT_EQ(session->header().receiptNo, QStringLiteral("4"));  // orders 1 and 2, the sale 3
}

// The line dialog rewrote the line: the entry panel shows the line as it now is, so Enter in
// the count box does not set the old count back.
TEST_F(DeskSessionTest, ThePanelFollowsTheLineTheDialogRewrote) {
    // Two scans put a count of 2 on one line.
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    const WorkingLine line = lines().value(0);
    // After a scan the panel is reset to one unit for the next scan.
    ASSERT_EQ(session->selected().count, 1.0);  // ready for the next scan
    LineEditValues v;
    v.unitPrice = line.StuffPrice;
    v.count = 3;
    // The dialog's logic writes count 3 straight to the store, outside the session.
    ASSERT_EQ(ConfirmLineEdit(ctx, session->tax().state, line, v), LineEditOutcome::Saved);
    // Tells the session the line changed, and it reloads the panel from the stored line.
    ASSERT_TRUE(session->LineEdited(line.ID).done());
    EXPECT_EQ(session->selected().count, 3.0);
    EXPECT_EQ(session->selected().stuffId, qint64(1));
    // The edit rewrote the line in place and added no new one.
    EXPECT_EQ(session->totals().lineCount, 1);
}

}  // namespace
