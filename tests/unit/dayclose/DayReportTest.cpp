// The end of the working day: the figures of a day whose factors came through every channel
// (the desk in cash, by card and both, an edited factor, two waiters, a web draft, a held
// invoice, a factor the upload gave up on), checked against amounts worked out by hand; a day
// is closed once and early only when the cashier says so; an edit made after a day was closed
// shows in the next day's report and leaves the closed figures as they were.
#include "dayclose/DayClosing.h"
#include "dayclose/DayReport.h"
#include "dayclose/DayReportSession.h"
#include "desk/HeldInvoices.h"
#include "sales/DeskSale.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "support/ShopData.h"
#include "support/QueryPlan.h"
#include "support/TempDb.h"
#include "waiter/WaiterOrder.h"
#include "webshell/WebDrafts.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

using namespace tolka;
using namespace tolka::dayclose;

namespace {

// The terminal identity used both as the device GUID and as the tempId of the working lines, so
// lines, sessions and closings belong to one terminal.
const QString kGuid = QStringLiteral("DAY-CLOSE-TERMINAL");
// 12 half-hour steps from midnight give the 06:00 in the comment.
constexpr int kSixOClock = 12;  // the working day ends at 06:00
const QString kDay = QStringLiteral("1403/05/10");
const QString kNextDate = QStringLiteral("1403/05/11");

// Each statement runs in its own write transaction and is committed at once, so the next read sees
// it.
void run(const QString& sql, std::initializer_list<Binding> binds = {}) {
    WriteTransaction tx;
    Exec(tx.db(), sql, binds);
    tx.commit();
}

// One goods row: price is per unit, while dis and tax are amounts for the whole row.
struct Line {
    qint64 stuffId;
    double count;
    qint64 price;
    qint64 dis = 0;
    qint64 tax = 0;
};

class DayTest : public ::testing::Test {
protected:
    // The receipt counter is reset along with the day boundary. Two groups, two untaxed goods, a
    // cash customer, card readers 7 and 8 and waiters 1 and 2 are added, and settings and identity
    // carry the same user 3, fund 4, store "1" and terminal.
    void SetUp() override {
        run(QStringLiteral("update Settings set timeWork=:m, fishNo=0, fishDate=''"), {{"m", kSixOClock}});
        test::AddGoodsDetail(Db(), 801, QStringLiteral("نوشیدنی"), 8);
        test::AddGoodsDetail(Db(), 802, QStringLiteral("شیرینی"), 8);
        test::AddGoods(Db(), {.id = 1, .code = "1", .name = QStringLiteral("چای"), .salePrice = 10000, .group = 801, .withoutTax = 1});
        test::AddGoods(Db(), {.id = 2, .code = "2", .name = QStringLiteral("کیک"), .salePrice = 30000, .group = 802, .withoutTax = 1});
        test::AddCustomer(Db(), {1, QStringLiteral("مشتری نقدی"), QString(), QString(), QStringLiteral("C1"), 1});
        run(QStringLiteral("insert into PosBank(ID, PBnk_DispName) values (7, 'ملت'), (8, 'سامان')"));
        run(QStringLiteral("insert into Garsons(id, un, dispName, custLDR, custDPT, custDTD, custAccName, custAccGrp) values "
                           "(1, 'ali', 'علی', '10', '20', '30', 'سالن', 1), (2, 'reza', 'رضا', '10', '20', '31', 'سالن', 1)"));
        settings.UserId = 3;
        settings.FundId = 4;
        settings.StoreId = QStringLiteral("1");
        settings.DeviceGUID = kGuid;
        settings.UserNameFamily = QStringLiteral("صندوقدار");
        identity = {3, 4, QStringLiteral("1"), kGuid, 0};
    }

    // The working list for this terminal is cleared first, so a save sees only these lines.
    void workingLines(const QList<Line>& lines) {
        run(QStringLiteral("delete from StuffListTemp"));
        for (const Line& l : lines)
            run(QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCount,StuffBox,"
                               "countInBox,StuffPrice,DisPrice,TaxPrice,tempId,StuffUnit) values('1403/05/10','08:00:00',3,"
                               ":id,:c,0,0,:p,:d,:t,:g,'عدد')"),
                {{"id", l.stuffId}, {"c", l.count}, {"p", l.price}, {"d", l.dis}, {"t", l.tax}, {"g", kGuid}});
    }

    // Builds the desk input's totals from the lines. Example: lines {1, 1, 10000} and {2, 1,
    // 30000, 2000, 2520} give payable 10000 + 30000 - 2000 + 2520 = 40520; with 20000 cash and
    // 20520 by card, remain is 0.
    sales::DeskSaleInput boxes(const QList<Line>& lines, qint64 invoiceDiscount, qint64 cash, qint64 card, qint64 posId) {
        sales::DeskSaleInput in;
        in.accGrp = 1;
        in.accCode = QStringLiteral("C1");
        in.customerText = QStringLiteral("مشتری نقدی");
        for (const Line& l : lines) {
            in.lineDiscountTotal += l.dis;
            in.taxTotal += l.tax;
            // price times count is truncated to a whole amount before the row discount and tax are
            // applied.
            in.payable += qint64(l.price * l.count) - l.dis + l.tax;
        }
        in.invoiceDiscount = invoiceDiscount;
        in.payable -= invoiceDiscount;
        in.cashPrice = cash;
        in.posPrice = card;
        in.posId = posId;
        // remain is what is still owed after the cash and card payments; it is 0 when they cover
        // the payable.
        in.remain = in.payable - cash - card;
        return in;
    }

    // A sale (or, with `factorId`, the rewrite of one) at the desk, at the given moment.
    qint64 desk(const QString& date, const QString& time, const QList<Line>& lines, qint64 cash, qint64 card = 0,
                qint64 posId = 0, qint64 invoiceDiscount = 0, qint64 factorId = 0) {
        // A non-zero factorId makes the save rewrite that factor instead of adding one; the new or
        // rewritten id is returned.
        workingLines(lines);
        sales::DeskSaleInput in = boxes(lines, invoiceDiscount, cash, card, posId);
        in.factorId = factorId;
        sales::SavedFactor saved;
        // A result of -1 marks a failed save, and the list is emptied afterwards so the next call
        // starts clean.
        EXPECT_NE(sales::saveFactorDB(in, identity, {date, time}, &saved), -1);
        run(QStringLiteral("delete from StuffListTemp"));
        return saved.id;
    }

    qint64 waiter(qint64 garsonId, const QString& time, qint64 stuffId, double qty, qint64 price, qint64 cash) {
        const qint64 sum = qint64(price * qty);
        // The order is a JSON array: a header with the waiter, total and cash paid, then one item
        // for the given goods.
        const QString body = QStringLiteral(
                                 "[{\"factorId\":0,\"gId\":%1,\"sumPrice\":%2,\"tableNo\":3,\"tableCount\":2,\"orderDes\":\"\","
                                 "\"custName\":\"\",\"custMobile\":\"\",\"posBackNo\":\"\",\"pos\":\"0\",\"cash\":\"%3\","
                                 "\"prePaidPrice\":0},{\"id\":%4,\"qty\":%5,\"pprice\":%6,\"price\":0,\"dis\":0,\"tax\":0}]")
                                 .arg(garsonId)
                                 .arg(sum)
                                 .arg(cash)
                                 .arg(stuffId)
                                 .arg(qty)
                                 .arg(price);
        rapidjson::Document order;
        order.Parse(body.toUtf8().constData());
        waiter::OrderEnv env;
        env.settings = settings;
        env.clock = {kDay, time};
        env.taxSwitch = false;
        // The answer carries factorId as a string; 0 is returned when it is missing.
        const std::string answer = waiter::saveFactorGarson(order, 1, 0, env);
        rapidjson::Document a;
        a.Parse(answer.c_str());
        EXPECT_TRUE(a.IsObject() && a.HasMember("factorId")) << answer;
        return a.IsObject() && a.HasMember("factorId") ? QString::fromUtf8(a["factorId"].GetString()).toLongLong() : 0;
    }

    qint64 webDraft(const QString& time, qint64 stuffId, qint64 price, qint64 cash) {
        // The draft is stored first and then turned into a factor at kDay and the given time; the
        // id, or 0, is returned.
        const QJsonObject item{{"id", QString::number(stuffId)}, {"name", "x"}, {"qty", "1"}, {"price", QString::number(price)},
                               {"dis", "0"}, {"tax", "0"}, {"note", ""}, {"catId", "1"}, {"catName", "x"}};
        const QJsonObject draft{{"factorId", 0}, {"discount", "0"}, {"description", ""}, {"addr", ""}, {"bill", ""},
                                {"table", ""}, {"custcount", "1"}, {"sendtyp", "1"}, {"namefamily", ""}, {"liqPos", 0},
                                {"liqCash", cash}, {"liqWallet", 0},
                                {"customer", QJsonObject{{"id", 1}, {"fullcode", "C1"}, {"ldr", "1"}, {"dpt", ""}, {"dtd", ""},
                                                         {"name", "مشتری نقدی"}, {"grp", "1"}, {"mobile", ""}, {"bale", ""},
                                                         {"wallet", "0"}}},
                                {"items", QJsonArray{item}}};
        // An empty error text means the draft was stored.
        EXPECT_EQ(webshell::SaveDraftInvoice(draft, Db()), QString());
        webshell::DraftConversionEnv env;
        env.db = Db();
        env.settings = settings;
        env.clock = [time] { return sales::SaleClock{kDay, time}; };
        const auto saved = webshell::saveInvoiceDraftToFactor(env);
        EXPECT_TRUE(saved.has_value());
        return saved ? saved->id : 0;
    }

    // A held invoice: the lines are saved as a draft with no payment.
    void hold(const QString& time, const QList<Line>& lines) {
        workingLines(lines);
        desk::DeskContext ctx;
        ctx.db = Db();
        ctx.tempId = kGuid;
        ctx.userId = 3;
        ctx.today = [] { return kDay; };
        ctx.now = [time] { return time; };
        EXPECT_GT(desk::SaveFactor_Draft(ctx, boxes(lines, 0, 0, 0, 0), QStringLiteral("1")), 0);
        run(QStringLiteral("delete from StuffListTemp"));
    }

    // The working day named by date, with the 06:00 boundary.
    WorkingDay day(const QString& date = kDay) { return WorkingDayNamed(date, kSixOClock); }

    // A session whose clock stands at the given moment.
    std::unique_ptr<DayReportSession> session(const QString& date, const QString& time) {
        // The session's clock is frozen at the given moment, so whatever it reads as now is that
        // moment.
        DaySessionEnv env;
        env.clock = [date, time] { return sales::SaleClock{date, time}; };
        env.userId = 3;
        env.userName = QStringLiteral("صندوقدار");
        env.deviceGuid = kGuid;
        return std::make_unique<DayReportSession>(env);
    }

    // The user, name and terminal doing the closing, and the moment it happens.
    Closer closer(const QString& date, const QString& time) { return {3, QStringLiteral("صندوقدار"), kGuid, date, time}; }

    test::TempDb db;
    SettingsValues settings;
    sales::DeskIdentity identity;
};

// Expected figures: 8 factors (the held one is not counted); gross 20000 + 30000 + 40000 + 30000 +
// 60000 + 10000 + 30000 + 10000 = 230000; net 230000 - 2000 - 5000 + 2520 = 225520. Cash comes
// from 6 factors: 20000 + 20000 + 30000 + 60000 + 30000 + 10000 = 170000; the card-only sale and
// the unpaid waiter order add none.
TEST_F(DayTest, EveryKindOfFactorCountsWhereItBelongs) {
    // Before the day starts (05:30 belongs to the day before) and after it ends: not this day.
    desk(kDay, QStringLiteral("05:30:00"), {{1, 1, 10000}}, 10000);
    desk(kNextDate, QStringLiteral("06:30:00"), {{1, 1, 10000}}, 10000);

    desk(kDay, QStringLiteral("08:15:00"), {{1, 2, 10000}}, 20000);                                  // cash
    desk(kDay, QStringLiteral("09:40:00"), {{2, 1, 30000}}, 0, 25000, 7, 5000);                       // card, invoice discount
    desk(kNextDate, QStringLiteral("01:30:00"), {{1, 1, 10000}, {2, 1, 30000, 2000, 2520}}, 20000, 20520, 8);  // after midnight
    const qint64 edited = desk(kDay, QStringLiteral("10:00:00"), {{1, 1, 10000}}, 10000);
    // The rewrite keeps its factor in the 10:00 hour with net 30000, which is why hour 10 shows
    // 30000 and hour 11 shows nothing.
    desk(kDay, QStringLiteral("11:00:00"), {{1, 3, 10000}}, 30000, 0, 0, 0, edited);                   // rewritten: +20,000
    waiter(1, QStringLiteral("12:00:00"), 2, 2, 30000, 60000);
    waiter(2, QStringLiteral("13:00:00"), 1, 1, 10000, 0);                                             // left unpaid
    webDraft(QStringLiteral("14:00:00"), 2, 30000, 30000);
    const qint64 givenUp = desk(kDay, QStringLiteral("15:00:00"), {{1, 1, 10000}}, 10000);
    // updTry=15 marks the factor as one the upload gave up on.
    run(QStringLiteral("update Factor set updTry=15 where ID=:id"), {{"id", givenUp}});  // refused 15 times
    hold(QStringLiteral("16:00:00"), {{2, 1, 30000}});

    // The report reads the day's factors by their moments, never every factor of the history.
    for (const QString& plan : test::PlansOf([&] { ReadDayReport(Db(), day(), kNextDate, QStringLiteral("07:00:00")); }))
        EXPECT_FALSE(plan.contains(QStringLiteral("ix_Factor_TypeNo")) || plan.contains(QStringLiteral("SCAN f|")) ||
                     plan.endsWith(QStringLiteral("SCAN f")))
            << plan.toStdString();
    const DayReport r = ReadDayReport(Db(), day(), kNextDate, QStringLiteral("07:00:00"));

    EXPECT_EQ(r.factorCount, 8);
    EXPECT_EQ(r.gross, 230000);
    EXPECT_EQ(r.lineDiscount, 2000);
    EXPECT_EQ(r.invoiceDiscount, 5000);
    EXPECT_EQ(r.tax, 2520);
    EXPECT_EQ(r.net, 225520);
    EXPECT_EQ(r.editedCount, 1);
    EXPECT_TRUE(r.editedChangeKnown);
    EXPECT_EQ(r.editedNetChange, 20000);
    EXPECT_EQ(r.heldCount, 1);
    EXPECT_EQ(r.heldSum, 30000);

    EXPECT_EQ(r.cash, 170000);
    EXPECT_EQ(r.cashCount, 6);
    const QList<NamedFigure> readers{{7, QStringLiteral("ملت"), 1, 0, 25000}, {8, QStringLiteral("سامان"), 1, 0, 20520}};
    EXPECT_EQ(r.readers, readers);
    EXPECT_EQ(r.wallet, 0);
    EXPECT_EQ(r.unpaid, 10000);

    EXPECT_EQ(r.desk.count, 5);
    // The desk sum covers the five desk factors at their net: 20000 + 25000 + 40520 + 30000 +
    // 10000 = 125520.
    EXPECT_EQ(r.desk.sum, 125520);
    const QList<NamedFigure> waiters{{1, WaiterChannelName(QStringLiteral("علی")), 1, 0, 60000},
                                     {2, WaiterChannelName(QStringLiteral("رضا")), 1, 0, 10000}};
    EXPECT_EQ(r.waiters, waiters);
    EXPECT_EQ(r.web.count, 1);
    EXPECT_EQ(r.web.sum, 30000);

    // The cake group holds 5 pieces from the 09:40, 01:30, waiter and web factors: 150000 less the
    // 2000 row discount is 148000; the invoice discount and tax are not taken off or added per
    // group.
    const QList<NamedFigure> groups{{802, QStringLiteral("شیرینی"), 1, 5, 148000}, {801, QStringLiteral("نوشیدنی"), 1, 8, 80000}};
    EXPECT_EQ(r.groups, groups);
    ASSERT_EQ(r.topGoods.size(), 2);
    EXPECT_EQ(r.topGoods[0], (NamedFigure{1, QStringLiteral("چای"), 0, 8, 80000}));
    EXPECT_EQ(r.topGoods[1], (NamedFigure{2, QStringLiteral("کیک"), 0, 5, 148000}));

    EXPECT_EQ(r.uploadAccepted, 1);  // the web draft arrives accepted
    EXPECT_EQ(r.uploadGivenUp, 1);
    // Of 8 factors, 1 accepted and 1 given up leaves 6 waiting; after the reset the given-up one
    // waits too, making 7.
    EXPECT_EQ(r.uploadWaiting, 6);

    // The hours run from the day's start: 06 first, the sale at 01:30 among the last.
    ASSERT_EQ(r.hours.size(), 24);
    EXPECT_EQ(r.hours.first().hour, 6);
    QMap<int, qint64> byHour;
    for (const HourFigure& h : r.hours) byHour.insert(h.hour, h.sum);
    // Hour 9 holds 25000, the factor's net after its invoice discount, and hour 1 holds the 40520
    // sold after midnight.
    const QMap<int, qint64> sales{{8, 20000}, {9, 25000}, {10, 30000}, {12, 60000}, {13, 10000}, {14, 30000}, {15, 10000}, {1, 40520}};
    for (auto it = byHour.cbegin(); it != byHour.cend(); ++it) EXPECT_EQ(it.value(), sales.value(it.key())) << it.key();
    EXPECT_EQ(r.expectedCash(), 170000);
    EXPECT_TRUE(r.lateChanges.isEmpty());

    // The given-up factor goes back into the upload, and only it.
    EXPECT_EQ(DayGivenUpIds(Db(), day()), QList<qint64>{givenUp});
    EXPECT_EQ(ResetDayUploadTries(Db(), day()), 1);
    EXPECT_EQ(ReadDayReport(Db(), day(), kNextDate, QStringLiteral("07:00:00")).uploadWaiting, 7);
}

TEST_F(DayTest, ADayIsClosedOnceAndBeforeItsEndOnlyWhenTheCashierSaysSo) {
    desk(kDay, QStringLiteral("08:15:00"), {{1, 2, 10000}}, 20000);
    test::RecordingSink sink;

    // Before its end: refused unless early, and the question's No keeps the day open.
    EXPECT_THROW(CloseDay(Db(), day(), 20000, closer(kDay, QStringLiteral("20:00:00")), false), CloseRefused);
    auto s = session(kDay, QStringLiteral("20:00:00"));
    ASSERT_TRUE(s->openCurrent().ok());
    EXPECT_EQ(s->day().date, kDay);
    // The sink's answer scripts the reply to the question box: No cancels and stores nothing.
    sink.answer = false;
    EXPECT_EQ(s->closeDay(19500).kind, DayOutcome::Cancelled);
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(sink.messages().first().caption, QStringLiteral("بستن روز"));
    EXPECT_EQ(sink.messages().first().kind, MsgQuestion);
    EXPECT_FALSE(ReadClosing(Db(), kDay).has_value());

    sink.answer = true;
    // Yes stores an early closing: the report expects 20000, 19500 is counted, so the difference
    // is -500.
    const DayOutcome closed = s->closeDay(19500);
    EXPECT_EQ(closed.kind, DayOutcome::Done) << closed.message.toStdString();
    const auto kept = ReadClosing(Db(), kDay);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->early);
    EXPECT_EQ(kept->expectedCash, 20000);
    EXPECT_EQ(kept->countedCash, 19500);
    EXPECT_EQ(kept->cashDiff(), -500);
    EXPECT_EQ(kept->userName, QStringLiteral("صندوقدار"));
    EXPECT_EQ(kept->closedTime, QStringLiteral("20:00:00"));
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select cashDiff from DayClose where dayDate=:d"), {{"d", kDay}}).toLongLong(), -500);
    // The stored figures equal the session's report at the moment of closing.
    EXPECT_EQ(kept->figures, s->report());
    EXPECT_EQ(kept->figures.net, 20000);

    // Twice: refused by the window's logic and by the store's code, whatever the count.
    const DayOutcome again = s->closeDay(20000);
    EXPECT_EQ(again.kind, DayOutcome::Refused);
    EXPECT_EQ(again.message, AlreadyClosedText(kDay));
    try {
        // The date and time given here are after the day's end, yet the store still refuses
        // because the day is already closed.
        CloseDay(Db(), day(), 20000, closer(kNextDate, QStringLiteral("07:00:00")), false);
        ADD_FAILURE() << "a second closing was stored";
    } catch (const CloseRefused& e) {
        EXPECT_EQ(e.text(), AlreadyClosedText(kDay));
    }
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from DayClose")).toInt(), 1);

    // Selling goes on: a sale after the closing belongs to the next day, which closes after its end.
    desk(kNextDate, QStringLiteral("09:00:00"), {{2, 1, 30000}}, 30000);
    // 06:00:01 on 1403/05/12 is just past the next day's end, so a closing not marked early is
    // accepted and stored as not early.
    const DayClosing next = CloseDay(Db(), day(kNextDate), 30000, closer(QStringLiteral("1403/05/12"), QStringLiteral("06:00:01")), false);
    EXPECT_FALSE(next.early);
    EXPECT_EQ(next.figures.factorCount, 1);
    EXPECT_EQ(next.cashDiff(), 0);
}

TEST_F(DayTest, AnEditAfterTheClosingShowsInTheNextDaysReport) {
    const qint64 first = desk(kDay, QStringLiteral("08:15:00"), {{1, 2, 10000}}, 20000);
    // 07:00 on the next date is after kDay ends, so this ordinary closing is accepted.
    CloseDay(Db(), day(), 20000, closer(kNextDate, QStringLiteral("07:00:00")), false);

    // The next day: the closed day's factor is rewritten (one tea more, paid in cash), and a
    // factor of the next day itself is rewritten too, which is no late change.
    desk(kNextDate, QStringLiteral("09:00:00"), {{1, 3, 10000}}, 30000, 0, 0, 0, first);
    const qint64 own = desk(kNextDate, QStringLiteral("10:00:00"), {{2, 1, 30000}}, 30000);
    desk(kNextDate, QStringLiteral("10:30:00"), {{2, 2, 30000}}, 60000, 0, 0, 0, own);

    const DayReport next = ReadDayReport(Db(), day(kNextDate), kNextDate, QStringLiteral("12:00:00"));
    ASSERT_EQ(next.lateChanges.size(), 1);
    const LateChange& c = next.lateChanges.first();
    EXPECT_EQ(c.factorId, first);
    EXPECT_EQ(c.factorDay, kDay);
    EXPECT_EQ(c.fishNo, 1);
    EXPECT_EQ(c.editDate, kNextDate);
    EXPECT_EQ(c.oldNet, 20000);
    EXPECT_EQ(c.newNet, 30000);
    // Cash paid went from 20000 to 30000, a change of 10000.
    EXPECT_EQ(c.cashChange, 10000);
    EXPECT_EQ(next.lateNetChange(), 10000);
    // The drawer holds the next day's own cash and what the late edit took in.
    EXPECT_EQ(next.cash, 60000);
    EXPECT_EQ(next.expectedCash(), 70000);
    EXPECT_EQ(next.editedCount, 1);
    // Only own counts as edited, going from 30000 to 60000; first's rewrite is reported as a late
    // change instead.
    EXPECT_EQ(next.editedNetChange, 30000);

    // The closed day stays as it was closed; the store's own factors have moved on.
    EXPECT_EQ(ReadClosing(Db(), kDay)->figures.net, 20000);
    // The live report of kDay reads the rewritten factor at 30000, while the stored closing keeps
    // 20000.
    EXPECT_EQ(ReadDayReport(Db(), day(), kNextDate, QStringLiteral("12:00:00")).net, 30000);
    auto s = session(kNextDate, QStringLiteral("12:00:00"));
    ASSERT_TRUE(s->openDay(QStringLiteral("۱۴۰۳/۰۵/۱۰")).ok()) << "the date as a Persian keyboard types it";
    EXPECT_EQ(s->day().date, kDay);
    EXPECT_TRUE(s->isClosed());
    EXPECT_EQ(s->report().net, 20000);

    // A day closed early: an edit made later within that day is the next day's late change.
    CloseDay(Db(), day(kNextDate), 90000, closer(kNextDate, QStringLiteral("20:00:00")), true);
    // own goes back to one cake for 30000 after that early closing, though still within the next
    // day's hours.
    desk(kNextDate, QStringLiteral("21:00:00"), {{2, 1, 30000}}, 30000, 0, 0, 0, own);
    EXPECT_TRUE(ReadDayReport(Db(), day(kNextDate), kNextDate, QStringLiteral("21:30:00")).lateChanges.size() == 1)
        << "only the change of the day before";
    const DayReport third = ReadDayReport(Db(), day(QStringLiteral("1403/05/12")), QStringLiteral("1403/05/12"), QStringLiteral("08:00:00"));
    ASSERT_EQ(third.lateChanges.size(), 1);
    EXPECT_EQ(third.lateChanges.first().factorId, own);
    EXPECT_EQ(third.lateChanges.first().factorDay, kNextDate);
    // own's cash dropped from 60000 to 30000, so this late change is -30000.
    EXPECT_EQ(third.lateChanges.first().cashChange, -30000);
}

}  // namespace
