#include "dialogs/FactorSearch.h"
#include "sales/DeskSale.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/FactorUpload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <thread>

using namespace tolka;
using namespace tolka::sales;

namespace {

QVariant one(const QString& sql) { return OneValue(Db(), sql); }
void run(const QString& sql) {
    WriteTransaction tx;
    Exec(tx.db(), sql);
    tx.commit();
}

class UploadTest : public ::testing::Test {
protected:
    test::TempDb db;
    test::RecordingSink sink;
    test::RefServiceFixture service;
    DeskIdentity id;

    void SetUp() override {
        service.storeDemoAccount();
        DataModule dm;
        ASSERT_TRUE(dm.ConnectAndLoadSettings());
        id.deviceGuid = QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE");
        id.userId = 1;
        id.fundId = 3;
        id.storeId = QStringLiteral("1");
        run(QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice) values (12, 'چای', 1250)"));
    }
    // A desk sale of one line; returns the factor's ID.
    qint64 sell(qint64 cash, qint64 card, qint64 factorId = 0) {
        run(QStringLiteral("delete from StuffListTemp"));
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCount, StuffPrice, DisPrice, TaxPrice, tempId, "
                                     "StuffUnit, DateCreated, TimeCreated, UserCreated) values (12, 2, 1250, 250, 0, :g, "
                                     "'عدد', '1403/05/10', '10:00:00', 1)"),
             {{"g", id.deviceGuid}});
        tx.commit();
        DeskSaleInput in;
        in.factorId = factorId;
        in.accGrp = 1;
        in.ldr = QStringLiteral("1");
        in.customerText = QStringLiteral("مشتری نقدی");
        in.description = QStringLiteral("بدون شکر & سریع");
        in.payable = cash + card;
        in.cashPrice = cash;
        in.posPrice = card;
        in.posId = card > 0 ? 5 : 0;
        SavedFactor saved;
        EXPECT_GT(saveFactorDB(in, id, SaleClock::Now(), &saved), 0);
        return saved.id;
    }
};

}  // namespace

TEST_F(UploadTest, AcceptedFactorsCarryTheServiceNumbers) {
    const qint64 a = sell(1000, 1250);
    const qint64 b = sell(0, 0);
    const UploadRunResult r = RunFactorUpload(service.services());
    EXPECT_EQ(r.accepted, 2);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor where updStatus = 4 and srvFactorId > 0 and srvFactorNo > 0 "
                                 "and updTryDes = ''")).toInt(), 2);

    const auto docs = service->documents();
    ASSERT_EQ(docs.size(), 2);
    const auto requests = service->requestsTo(QStringLiteral("/factors/new"));
    ASSERT_EQ(requests.size(), 2);
    // Newest first.
    EXPECT_EQ(requests[0].param(QStringLiteral("veskFactorId")).toLongLong(), b);
    EXPECT_TRUE(requests[0].rawQuery.startsWith(QStringLiteral("api=saveDoc&GUID=")));
    EXPECT_TRUE(requests[0].rawQuery.endsWith(QStringLiteral("&winApp=1")));
    EXPECT_EQ(requests[1].param(QStringLiteral("Des")), QStringLiteral("بدون شکر & سریع"));
    EXPECT_EQ(requests[1].param(QStringLiteral("SumPrice")), QStringLiteral("2250"));

    // No payment: only the items list. Cash and card: two payments, cash first.
    const QJsonArray noPay = QJsonDocument::fromJson(requests[0].body).array();
    ASSERT_EQ(noPay.size(), 1);
    const QJsonArray paid = QJsonDocument::fromJson(requests[1].body).array();
    ASSERT_EQ(paid.size(), 2);
    EXPECT_EQ(paid[1].toArray()[0].toObject()[QStringLiteral("Typ")].toString(), QStringLiteral("5"));
    EXPECT_EQ(paid[1].toArray()[0].toObject()[QStringLiteral("CashName")].toString(), QStringLiteral("3"));
    EXPECT_EQ(paid[1].toArray()[1].toObject()[QStringLiteral("Typ")].toString(), QStringLiteral("8"));
    EXPECT_EQ(paid[1].toArray()[1].toObject()[QStringLiteral("Pos")].toString(), QStringLiteral("5"));
    // The member order of a line, with the repeated member, as the service reads it.
    const QByteArray body = requests[1].body;
    EXPECT_EQ(body.count("\"VisitorWithTax\""), 2);
    EXPECT_LT(body.indexOf("\"StuffID\""), body.indexOf("\"HeightNo\""));
    EXPECT_LT(body.indexOf("\"UserID\""), body.indexOf("\"salePrice\""));
    const QJsonObject line = paid[0].toArray()[0].toObject();
    EXPECT_EQ(line[QStringLiteral("CountNo")].toString(), QStringLiteral("2"));
    EXPECT_EQ(line[QStringLiteral("PercDiscount")].toString(), QStringLiteral("10"));  // 2500 over 250
    EXPECT_EQ(line[QStringLiteral("PercDiscountPrice")].toString(), QStringLiteral("250"));
    EXPECT_EQ(line[QStringLiteral("RialDiscount")].toString(), QStringLiteral("0"));

    // Changed after acceptance: sent again with the service's document, which it replaces.
    sell(2250, 0, a);
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor where ID = %1").arg(a)).toInt(), 2);
    RunFactorUpload(service.services());
    const auto again = service->requestsTo(QStringLiteral("/factors/new")).last();
    EXPECT_EQ(again.param(QStringLiteral("FactorID")), one(QStringLiteral("select srvFactorId from Factor where ID = %1").arg(a)).toString());
    EXPECT_NE(again.param(QStringLiteral("FactorID")), QStringLiteral("0"));
    EXPECT_EQ(service->documents().size(), 2);
}

TEST_F(UploadTest, RefusalsCountAttemptsUntilFifteen) {
    const qint64 f = sell(1000, 0);
    run(QStringLiteral("update Factor set updTry = 13"));
    refservice::Fault refused{refservice::FaultKind::Body, -1};
    refused.body = R"([{"result":"0","error":"سند تکراری است"}])";
    refused.pathPrefix = QStringLiteral("/factors/new");
    service->injectFault(refused);
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 14);
    EXPECT_EQ(one(QStringLiteral("select updTryDes from Factor")).toString(), QStringLiteral("سند تکراری است"));
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{1, 0}));
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 15);
    const UploadRunResult r = RunFactorUpload(service.services());
    EXPECT_EQ(r.selected, 0);
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor where ID = %1").arg(f)).toInt(), 1);
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{0, 1}));

    // Sent again on the cashier's word: the tries start over and the next run sends it.
    service->clearFaults();
    EXPECT_EQ(ResetUploadTries(Db(), f + 1), 0);
    EXPECT_EQ(ResetUploadTries(Db(), f), 1);
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{1, 0}));
    EXPECT_EQ(RunFactorUpload(service.services()).accepted, 1);
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{0, 0}));
}

// No network or a service that is down is no try: the factor waits, however long it lasts.
TEST_F(UploadTest, NoAnswerIsNoTry) {
    sell(1000, 0);
    sell(2000, 0);
    service.ShortTimeouts();
    service->injectFault({refservice::FaultKind::Refuse, 20});
    for (int i = 0; i < 20; ++i) {
        const UploadRunResult r = RunFactorUpload(service.services());
        EXPECT_EQ(r.failed, 0);
        EXPECT_EQ(r.unanswered, 1);  // the run stops at the first factor without an answer
    }
    EXPECT_EQ(one(QStringLiteral("select max(updTry) from Factor")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select updTryDes from Factor order by ID desc")).toString(), QStringLiteral("Response Fail!"));
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{2, 0}));
    service->stop();
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select max(updTry) from Factor")).toInt(), 0);
    EXPECT_EQ(CountUploadBacklog(Db()), (UploadBacklog{2, 0}));
}

// Every value of the query reaches the service as it was stored, whatever characters it holds.
TEST_F(UploadTest, QueryValuesArriveWhole) {
    sell(1000, 0);
    struct Value {
        const char* column;
        const char* param;
        const char* text;
    };
    const Value values[] = {
        {"FC_TableNo", "tableNo", "میز 4 & x=1#a"}, {"FC_Mobile", "mobile", "0912 345+6789"},
        {"FC_LDR", "LDR", "1%2"},                   {"FC_DPT", "DPT", "a b"},
        {"FC_DTD", "DTD", "?=&"},
    };
    for (const Value& v : values)
        Exec(Db(), QStringLiteral("update Factor set %1 = :v").arg(QLatin1String(v.column)), {{"v", QString::fromUtf8(v.text)}});
    EXPECT_EQ(RunFactorUpload(service.services()).accepted, 1);
    const auto requests = service->requestsTo(QStringLiteral("/factors/new"));
    ASSERT_EQ(requests.size(), 1);
    for (const Value& v : values) EXPECT_EQ(requests[0].param(QLatin1String(v.param)), QString::fromUtf8(v.text)) << v.param;
    EXPECT_FALSE(requests[0].params.contains(QStringLiteral("x")));
    // Ordinary values keep their form on the wire.
    EXPECT_TRUE(requests[0].rawQuery.contains(QStringLiteral("&FactorType=1&FactorNo=0&")));
}

// A factor whose modification stamp is NULL is accepted once, not sent again and again.
TEST_F(UploadTest, AcceptanceComparesNullStamps) {
    sell(1000, 0);
    Exec(Db(), QStringLiteral("update Factor set FC_DateModified = NULL, FC_TimeModified = NULL"));
    EXPECT_EQ(RunFactorUpload(service.services()).accepted, 1);
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor")).toInt(), 4);
    EXPECT_EQ(RunFactorUpload(service.services()).selected, 0);
}

TEST_F(UploadTest, AnswersTwoAndOneWithoutADocument) {
    sell(1000, 0);
    refservice::Fault two{refservice::FaultKind::Body, 1};
    two.body = R"([{"result":"2","factorId":"77"}])";
    service->injectFault(two);
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor")).toInt(), 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList")).toInt(), 0);

    sell(1000, 0);
    for (const char* answer : {R"([{"result":"2"}])", R"([{"result":"1","factorNo":"5"}])"}) {
        refservice::Fault f{refservice::FaultKind::Body, 1};
        f.body = answer;
        service->injectFault(f);
    }
    RunFactorUpload(service.services());
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 2);
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor")).toInt(), 1);
}

TEST_F(UploadTest, RowsThatCannotBeReadFailWithTheirOwnMessage) {
    sell(1000, 0);
    run(QStringLiteral("update StuffList set HeightNo = NULL"));
    RunFactorUpload(service.services());
    EXPECT_TRUE(one(QStringLiteral("select updTryDes from Factor")).toString().contains(QStringLiteral("HeightNo")));
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 1);
    // A factor without lines is left pending, untouched.
    run(QStringLiteral("delete from StuffList"));
    const UploadRunResult r = RunFactorUpload(service.services());
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 1);
}

TEST_F(UploadTest, NewestThousandPerRun) {
    sell(1000, 0);
    // 1200 pending factors: copies of the first with their lines.
    run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 1199) "
                       "insert into Factor(GUID, FC_FactorType, FC_FactorNo, FC_DateStr, FC_DocDate, FC_DateCreated, "
                       "FC_TimeCreated, updStatus) select GUID, 1, FC_FactorNo + i, FC_DateStr, FC_DocDate, FC_DateCreated, "
                       "FC_TimeCreated, 1 from Factor, n"));
    run(QStringLiteral("insert into StuffList(FactorID, StuffID, CountNo, FinalCount, StuffUnit, UnitPrice) "
                       "select ID, 12, 1, 1, 'عدد', 1250 from Factor where ID > 1"));
    UploadRunResult first = RunFactorUpload(service.services());
    EXPECT_EQ(first.selected, 1000);
    EXPECT_EQ(one(QStringLiteral("select min(ID) from Factor where updStatus = 4")).toInt(), 201);
    UploadRunResult second = RunFactorUpload(service.services());
    EXPECT_EQ(second.selected, 200);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor where updStatus = 4")).toInt(), 1200);
}

// A factor saved again while its upload is on the way stays pending, keeping the service's
// document so the next run replaces it.
TEST_F(UploadTest, ChangedDuringTheUploadIsSentAgain) {
    const qint64 f = sell(1000, 0);
    refservice::Fault hold{refservice::FaultKind::Hold, 1};
    hold.pathPrefix = QStringLiteral("/factors/new");
    service->injectFault(hold);
    std::thread uploader([services = service.services()] {
        RunFactorUpload(services);
        CloseThreadConnection();
    });
    // The factor is edited while its upload waits for the answer.
    const bool held = service.waitHeld();
    if (held) sell(2250, 0, f);
    service->releaseHeld();
    uploader.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor")).toInt(), 2);
    EXPECT_GT(one(QStringLiteral("select srvFactorId from Factor")).toLongLong(), 0);
    RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select updStatus from Factor")).toInt(), 4);
    EXPECT_EQ(service->documents().size(), 1);
    EXPECT_EQ(service->documents().first().timesReceived, 2);
}

// A call during a run asks for one more run; a burst of calls never runs two at once.
TEST_F(UploadTest, CallsDuringARunCauseOneMoreRun) {
    sell(1000, 0);
    refservice::Fault hold{refservice::FaultKind::Hold, 1};
    hold.pathPrefix = QStringLiteral("/factors/new");
    service->injectFault(hold);
    StartFactorUpload(service.services());
    StartFactorUpload(service.services());
    const bool held = service.waitHeld();
    if (held) {
        sell(500, 0);  // saved while the first run is under way
        StartFactorUpload(service.services());
    }
    service->releaseHeld();
    ASSERT_TRUE(held);
    ASSERT_TRUE(WaitFactorUploadIdle(20000));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor where updStatus = 4")).toInt(), 2);
    EXPECT_EQ(service->documents().size(), 2);
    EXPECT_EQ(Running().FactorSyncRunning.load(), 0);
}

// The service failing in turns: every factor still ends up accepted once in its records, and
// each failed attempt is counted once.
TEST_F(UploadTest, FailuresInTurnsStillEndInOneDocumentPerFactor) {
    for (int i = 0; i < 5; ++i) sell(1000 + i, 0);
    service.ShortTimeouts(400);
    const QString path = QStringLiteral("/factors/new");
    refservice::Fault refuse{refservice::FaultKind::Refuse, 1};
    refservice::Fault slow{refservice::FaultKind::Delay, 1};
    slow.delayMs = 3000;  // well past the time-out, which the transfer checks about once a second
    refservice::Fault garbage{refservice::FaultKind::InvalidJson, 1};
    refservice::Fault dropped{refservice::FaultKind::DropAfterWork, 1};
    for (refservice::Fault f : {refuse, slow, garbage, dropped}) {
        f.pathPrefix = path;
        service->injectFault(f);
    }
    for (int run = 0; run < 8 && one(QStringLiteral("select count(*) from Factor where updStatus <> 4")).toInt() > 0; ++run)
        RunFactorUpload(service.services());
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor where updStatus = 4")).toInt(), 5);
    // Only the answer that came (the one that was not JSON) counts as a try.
    EXPECT_EQ(one(QStringLiteral("select sum(updTry) from Factor")).toInt(), 1);
    EXPECT_EQ(service->documents().size(), 5);
    // Each accepted factor carries the number the service gave its one document.
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(distinct srvFactorId) from Factor"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
}

// The recent-factors search lists what is still to send and what was given up.
TEST_F(UploadTest, SearchFiltersByUploadState) {
    const qint64 accepted = sell(1000, 0);
    RunFactorUpload(service.services());
    const qint64 pending = sell(2000, 0);
    const qint64 givenUp = sell(3000, 0);
    run(QStringLiteral("update Factor set updTry = %1 where ID = %2").arg(kMaxUploadTries).arg(givenUp));
    const auto ids = [](int uploadIndex) {
        FactorFilter f;
        f.uploadIndex = uploadIndex;
        f.dateFrom = f.dateTo = QString();
        QList<qint64> out;
        QSqlQuery q = RunFactorList(Db(), f);
        while (q.next()) out << q.value(QStringLiteral("ID")).toLongLong();
        return out;
    };
    run(QStringLiteral("insert or ignore into Customers(ID, DTD_Name, DTD_FullCode) select 1, 'x', FC_AccCode from Factor limit 1"));
    EXPECT_EQ(ids(0), (QList<qint64>{givenUp, pending, accepted}));
    EXPECT_EQ(ids(1), (QList<qint64>{pending}));
    EXPECT_EQ(ids(2), (QList<qint64>{givenUp}));
    EXPECT_EQ(UploadBacklogText(CountUploadBacklog(Db())), QStringLiteral("در انتظار ارسال: 1 - ارسال ناموفق: 1"));
    EXPECT_EQ(UploadBacklogText({}), QString());
}

// After a lost answer every try carries the factor's idempotency key (device GUID and terminal
// factor id), so a service can tell the repeat; the request layer's strict peer refuses nothing.
TEST_F(UploadTest, EveryTryCarriesTheIdempotencyKey) {
    service->setMergeRepeatedDocuments(false);  // the terminal's own behaviour, unhidden
    const qint64 f = sell(1000, 0);
    refservice::Fault dropped{refservice::FaultKind::DropAfterWork, 1};
    dropped.pathPrefix = QStringLiteral("/factors/new");
    service->injectFault(dropped);
    service.ShortTimeouts();
    EXPECT_EQ(RunFactorUpload(service.services()).unanswered, 1);
    EXPECT_EQ(one(QStringLiteral("select updTry from Factor")).toInt(), 0);
    EXPECT_EQ(RunFactorUpload(service.services()).accepted, 1);
    const auto tries = service->requestsTo(QStringLiteral("/factors/new"));
    ASSERT_EQ(tries.size(), 2);
    for (const auto& t : tries) {
        EXPECT_EQ(t.param(QStringLiteral("GUID")), id.deviceGuid);
        EXPECT_EQ(t.param(QStringLiteral("veskFactorId")).toLongLong(), f);
    }
    // A service that does not merge by that key stores the factor twice: both carry the key.
    const auto docs = service->documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].guid, docs[1].guid);
    EXPECT_EQ(docs[0].veskFactorId, docs[1].veskFactorId);
    EXPECT_TRUE(service->refusals().isEmpty()) << service->refusals().join(QLatin1Char('\n')).toStdString();
}
