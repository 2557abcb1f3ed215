// Held invoices and the web draft on the desk's session, on a real temporary store: what the
// cashier puts aside comes back whole, and what is sold leaves its held row or draft slot.
#include "DeskFixture.h"
#include "common/Amounts.h"
#include "desk/DeskSession.h"
#include "desk/HeldInvoices.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "webshell/WebDrafts.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

const sales::SaleClock kClock{QStringLiteral("1403/01/15"), QStringLiteral("10:20:30")};

class DeskHeldTest : public DeskFixture {
protected:
    std::unique_ptr<DeskSession> session;

    void SetUp() override {
        DeskFixture::SetUp();
        useDeskSettings(QStringLiteral("2"), QStringLiteral("ریال"));
        addGoods({1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111")});
        addGoods({3, QStringLiteral("G3"), QStringLiteral("نوشابه"), 1000, QStringLiteral("333")});
        // A held invoice finds its customer again by the account code.
        tolka::test::AddCustomer(ctx.db, {1, QStringLiteral("مشتری عمومی"), QStringLiteral("09120000001"),
                                          QStringLiteral("کافه"), QStringLiteral("103010001")});
        tolka::test::AddCustomer(ctx.db, {2, QStringLiteral("علی"), QStringLiteral("09121234567"),
                                          QStringLiteral("تهران"), QStringLiteral("103010002")});
        tolka::test::AddCustomer(ctx.db, {5, QStringLiteral("مشتری پنج"), QStringLiteral("09120000005"), QString(),
                                          QStringLiteral("103010005")});
        WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
        session = std::make_unique<DeskSession>(ctx, 0);
        ASSERT_TRUE(session->Show().done());
    }

    sales::SettlementState allCash() const { return DeskFixture::allCash(session->payable()); }

    QString lastText() const { return sink.messages().isEmpty() ? QString() : sink.messages().last().text; }

    // A draft of the web application in the slot: two teas for customer 5.
    void storeWebDraft() {
        const QJsonObject item{{"id", "1"}, {"name", "x"}, {"qty", "2"}, {"price", "1250"}, {"dis", "0"},
                               {"tax", "0"}, {"note", ""}, {"catId", "1"}, {"catName", "گرم"}};
        const QJsonObject draft{
            {"factorId", 0}, {"discount", "0"}, {"description", "سفارش وب"}, {"addr", "خیابان یک"},
            {"bill", "12"}, {"table", "3"}, {"custcount", "2"}, {"sendtyp", "2"}, {"namefamily", "رضا"},
            {"liqPos", 0}, {"liqCash", 0}, {"liqWallet", 0},
            {"customer", QJsonObject{{"id", 5}, {"fullcode", "103010005"}, {"ldr", "103"}, {"dpt", "01"},
                                     {"dtd", "0005"}, {"name", "مشتری پنج"}, {"grp", "1"},
                                     {"mobile", "09120000005"}, {"bale", ""}, {"wallet", "0"}}},
            {"items", QJsonArray{item}}};
        ASSERT_EQ(webshell::SaveDraftInvoice(draft, ctx.db), QString());
    }
};

TEST_F(DeskHeldTest, HoldResumeAndSaveTakesTheHeldInvoiceAway) {
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());
    ASSERT_TRUE(session->ChooseCustomer(2).done());
    session->setDescription(QStringLiteral("بیرون بر"));
    session->setBuyerName(QStringLiteral("رضا"));
    ASSERT_TRUE(session->SetDiscount(100).done());
    const qint64 payable = session->payable();

    sink.answer = false;  // no to the question: nothing is held
    EXPECT_EQ(session->HoldOrDelete().kind, DeskOutcome::Ignored);
    EXPECT_EQ(lastText(), held::HoldQuestion());
    EXPECT_EQ(session->totals().lineCount, 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);

    sink.answer = true;
    ASSERT_TRUE(session->HoldOrDelete().done());
    const qint64 id = scalar(QStringLiteral("select ID from Factor_Draft"));
    ASSERT_GT(id, 0);
    EXPECT_EQ(lastText(), held::HeldToast(id));
    EXPECT_EQ(session->totals().lineCount, 0);  // the desk is free for the next customer
    EXPECT_EQ(session->header().customerId, 1);
    EXPECT_EQ(session->holdCaption(), held::HoldCaption());
    const QList<HeldInvoiceItem> menu = session->HeldInvoices();
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu[0].id, id);
    EXPECT_FALSE(menu[0].ticked);

    ASSERT_TRUE(session->ResumeHeld(id).done());
    EXPECT_EQ(session->totals().lineCount, 2);
    EXPECT_EQ(session->payable(), payable);
    EXPECT_EQ(session->invoiceDiscount(), 100);
    EXPECT_EQ(session->header().customerId, 2);
    EXPECT_EQ(session->header().description, QStringLiteral("بیرون بر"));
    EXPECT_EQ(session->header().buyerName, QStringLiteral("رضا"));
    EXPECT_EQ(session->header().address, QStringLiteral("تهران"));  // the customer's, none was held
    EXPECT_FALSE(session->header().receiptNoEditable);
    EXPECT_EQ(session->heldId(), id);
    EXPECT_EQ(session->holdCaption(), held::DeleteCaption());
    EXPECT_EQ(session->caption(), HeldInvoiceLabel(id, payable, QStringLiteral("ریال")));
    EXPECT_TRUE(session->HeldInvoices().value(0).ticked);

    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from StuffList_Draft")), 0);
    EXPECT_EQ(session->heldId(), 0);
}

TEST_F(DeskHeldTest, EmptyDeskDeleteAndResumeOverLinesAskFirst) {
    // Nothing to hold: a toast, nothing written.
    EXPECT_EQ(session->HoldOrDelete().kind, DeskOutcome::Refused);
    EXPECT_EQ(lastText(), held::EmptyListToast());
    EXPECT_EQ(session->HeldInvoices().value(0).id, 0);  // the empty-list item

    sink.answer = true;
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    ASSERT_TRUE(session->HoldOrDelete().done());
    const qint64 id = scalar(QStringLiteral("select ID from Factor_Draft"));

    // Another invoice is being built: resuming asks, and no keeps it.
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());
    sink.answer = false;
    EXPECT_EQ(session->ResumeHeld(id).kind, DeskOutcome::Refused);
    EXPECT_EQ(lastText(), held::ResumeQuestion());
    EXPECT_EQ(ReadLines(ctx).value(0).StuffID, 3);
    EXPECT_EQ(session->heldId(), 0);

    sink.answer = true;
    ASSERT_TRUE(session->ResumeHeld(id).done());
    EXPECT_EQ(ReadLines(ctx).size(), 1);
    EXPECT_EQ(ReadLines(ctx).value(0).StuffID, 1);

    // The hold key now deletes the open held invoice, after its question.
    sink.answer = false;
    EXPECT_EQ(session->HoldOrDelete().kind, DeskOutcome::Ignored);
    EXPECT_EQ(lastText(), held::DeleteQuestion());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 1);
    sink.answer = true;
    ASSERT_TRUE(session->HoldOrDelete().done());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from StuffList_Draft")), 0);
    EXPECT_EQ(session->totals().lineCount, 0);
    EXPECT_EQ(session->heldId(), 0);
    EXPECT_TRUE(session->header().receiptNoEditable);
}

TEST_F(DeskHeldTest, TheWebDraftIsLoadedOnceAndSoldOnce) {
    EXPECT_EQ(session->LoadWebDraft().kind, DeskOutcome::Ignored);  // no draft waits
    storeWebDraft();
    ASSERT_TRUE(session->Scan(QStringLiteral("333")).done());  // what the desk had goes

    ASSERT_TRUE(session->LoadWebDraft().done());
    const QList<WorkingLine> lines = ReadLines(ctx);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].StuffID, 1);
    EXPECT_DOUBLE_EQ(lines[0].StuffCount, 2);
    const InvoiceHeader& h = session->header();
    EXPECT_EQ(h.customerId, 5);
    EXPECT_EQ(h.address, QStringLiteral("خیابان یک"));
    EXPECT_EQ(h.description, QStringLiteral("سفارش وب"));
    EXPECT_EQ(h.receiptNo, QStringLiteral("12"));
    EXPECT_EQ(h.tableNo, QStringLiteral("3"));
    EXPECT_EQ(h.guestCount, 2);
    EXPECT_EQ(h.sendType, 2);
    EXPECT_FALSE(h.receiptNoEditable);
    EXPECT_TRUE(session->marks().loadFromDraft);
    // The cashier is told what arrived: the table and the amount.
    const auto said = sink.messages();
    ASSERT_FALSE(said.isEmpty());
    EXPECT_TRUE(said.last().toast);
    EXPECT_EQ(said.last().text, QStringLiteral("سفارش وب میز ۳: ") + PersianAmountText(session->payable()) +
                                    (Settings().snapshot().CurrencyName.isEmpty()
                                         ? QString()
                                         : QLatin1Char(' ') + Settings().snapshot().CurrencyName));

    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_FALSE(WebDraftPending(ctx.db));  // never sold twice
    EXPECT_EQ(session->LoadWebDraft().kind, DeskOutcome::Ignored);
}

// Saving a reopened factor is no sale of the web draft: a draft that arrived meanwhile waits.
TEST_F(DeskHeldTest, SavingAReopenedFactorKeepsAWaitingWebDraft) {
    ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    sales::SavedFactor first;
    ASSERT_TRUE(session->Save(allCash(), kClock, &first).done());
    storeWebDraft();
    ASSERT_TRUE(session->OpenFactor(first.id).done());
    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_TRUE(WebDraftPending(ctx.db));
}

}  // namespace

namespace {

// A web draft the desk has taken over leaves its slot with the hold: the desk shown again finds
// nothing to load, and the held invoice is sold once.
TEST_F(DeskHeldTest, AHeldWebDraftLeavesItsSlotAndIsSoldOnce) {
    storeWebDraft();
    ASSERT_TRUE(session->LoadWebDraft().done());
    sink.answer = true;
    ASSERT_TRUE(session->HoldOrDelete().done());
    EXPECT_FALSE(WebDraftPending(ctx.db));
    EXPECT_EQ(session->LoadWebDraft().kind, DeskOutcome::Ignored);

    const qint64 id = scalar(QStringLiteral("select ID from Factor_Draft"));
    ASSERT_TRUE(session->ResumeHeld(id).done());
    ASSERT_TRUE(session->Save(allCash(), kClock).done());
    EXPECT_EQ(session->LoadWebDraft().kind, DeskOutcome::Ignored);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 1);
}

// A hold that fails keeps the web draft in its slot: it was not taken over.
TEST_F(DeskHeldTest, AFailedHoldKeepsTheWebDraft) {
    storeWebDraft();
    ASSERT_TRUE(session->LoadWebDraft().done());
    Exec(ctx.db, QStringLiteral("create trigger no_held_lines before insert on StuffList_Draft "
                                "begin select raise(abort, 'disk I/O error'); end"));
    sink.answer = true;
    EXPECT_EQ(session->HoldOrDelete().kind, DeskOutcome::Failed);
    EXPECT_TRUE(WebDraftPending(ctx.db));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);
}

// A saved factor opened again (F7) and held comes back as that factor: its save rewrites it,
// the revenue and the stock are taken once.
TEST_F(DeskHeldTest, AHeldReopenedFactorIsSavedInPlace) {
    const double stock = OneValue(ctx.db, QStringLiteral("select STF_Remain from Stuff where ID=1")).toDouble();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
    sales::SavedFactor first;
    ASSERT_TRUE(session->Save(allCash(), kClock, &first).done());

    ASSERT_TRUE(session->OpenFactor(first.id).done());
    ASSERT_TRUE(session->OneUnitLess(ReadLines(ctx).value(0).ID).done());
    sink.answer = true;
    ASSERT_TRUE(session->HoldOrDelete().done());
    EXPECT_EQ(session->marks().FactorID, 0);  // the desk is free for a new sale meanwhile
    const qint64 id = scalar(QStringLiteral("select ID from Factor_Draft"));

    ASSERT_TRUE(session->ResumeHeld(id).done());
    EXPECT_EQ(session->marks().FactorID, first.id);
    EXPECT_EQ(session->saveCaption(), QStringLiteral("(F12) ویرایش"));
    sales::SavedFactor again;
    ASSERT_TRUE(session->Save(allCash(), kClock, &again).done());
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(again.fishNo, first.fishNo);
    EXPECT_EQ(lastText(), QStringLiteral("عملیات ویرایش فاکتور با شماره فیش  %1  انجام شد").arg(first.fishNo));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select sum(CountNo) from StuffList")), 2);
    EXPECT_DOUBLE_EQ(OneValue(ctx.db, QStringLiteral("select STF_Remain from Stuff where ID=1")).toDouble(), stock - 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);
}

// A held invoice whose customer is no longer among the customers comes back with the default
// customer, or none, and says so; the hold key deletes it as any other.
TEST_F(DeskHeldTest, AHeldInvoiceWithoutItsCustomerIsResumedAndCanBeDeleted) {
    struct Case {
        const char* userDef;
        qint64 customer;
        QString toast;
        DeskFocus focus;
    };
    const Case cases[] = {
        {"1", 1, held::CustomerMissingToast(true), DeskFocus::Barcode},
        {"-1", -1, held::CustomerMissingToast(false), DeskFocus::Customer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userDef);
        WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("1"));
        ASSERT_TRUE(session->Clear().done());
        ASSERT_TRUE(session->ChooseCustomer(2).done());
        ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
        session->setAddress(QStringLiteral("کوچه دوم"));
        sink.answer = true;
        ASSERT_TRUE(session->HoldOrDelete().done());
        const qint64 id = scalar(QStringLiteral("select max(ID) from Factor_Draft"));
        // The customers were downloaded again without this one.
        Exec(ctx.db, QStringLiteral("update Factor_Draft set FC_AccCode='999999' where ID=:id"), {{"id", id}});
        WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QLatin1String(c.userDef));

        const DeskOutcome out = session->ResumeHeld(id);
        ASSERT_TRUE(out.done());
        EXPECT_EQ(out.focus, c.focus);
        EXPECT_EQ(lastText(), c.toast);
        ASSERT_FALSE(sink.messages().isEmpty());
        EXPECT_TRUE(sink.messages().last().toast);
        EXPECT_EQ(session->heldId(), id);
        EXPECT_EQ(session->totals().lineCount, 1);
        EXPECT_EQ(session->header().customerId, c.customer);
        EXPECT_EQ(session->header().address, QStringLiteral("کوچه دوم"));

        ASSERT_TRUE(session->HoldOrDelete().done());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft where ID=%1").arg(id)), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from StuffList_Draft where FactorID=%1").arg(id)), 0);
    }
}

// What a save takes away with it, the held invoice or the web draft, goes in the factor's own
// transaction: when it cannot go, no factor is written and the invoice stays on the desk.
TEST_F(DeskHeldTest, TheHeldInvoiceAndTheWebDraftGoWithTheFactorOrNothingIsSaved) {
    struct Case {
        const char* table;
        bool webDraft;
    };
    for (const Case& c : {Case{"Factor_Draft", false}, Case{"invoice_drafts_items", true}}) {
        SCOPED_TRACE(c.table);
        sink.answer = true;
        if (c.webDraft) {
            storeWebDraft();
            ASSERT_TRUE(session->LoadWebDraft().done());
        } else {
            ASSERT_TRUE(session->Scan(QStringLiteral("111")).done());
            ASSERT_TRUE(session->HoldOrDelete().done());
            ASSERT_TRUE(session->ResumeHeld(scalar(QStringLiteral("select max(ID) from Factor_Draft"))).done());
        }
        const qint64 factors = scalar(QStringLiteral("select count(*) from Factor"));
        const qint64 lines = scalar(QStringLiteral("select count(*) from StuffList"));
        const QString stock = OneValue(ctx.db, QStringLiteral("select group_concat(STF_Remain) from Stuff")).toString();
        const QString trigger = QStringLiteral("keep_%1").arg(QLatin1String(c.table));
        Exec(ctx.db, QStringLiteral("create trigger %1 before delete on %2 begin select raise(abort, 'disk I/O error'); end")
                         .arg(trigger, QLatin1String(c.table)));

        EXPECT_EQ(session->Save(allCash(), kClock).kind, DeskOutcome::Failed);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), factors);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from StuffList")), lines);
        EXPECT_EQ(OneValue(ctx.db, QStringLiteral("select group_concat(STF_Remain) from Stuff")).toString(), stock);
        EXPECT_EQ(session->totals().lineCount, 1);
        if (c.webDraft) EXPECT_TRUE(WebDraftPending(ctx.db));
        else EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 1);

        Exec(ctx.db, QStringLiteral("drop trigger %1").arg(trigger));
        ASSERT_TRUE(session->Save(allCash(), kClock).done());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor")), factors + 1);
        EXPECT_FALSE(WebDraftPending(ctx.db));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Factor_Draft")), 0);
    }
}

}  // namespace
