#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "store/Paths.h"
#include "support/RefServiceFixture.h"
#include "support/TempDb.h"
#include "sync/Answers.h"
#include "sync/MasterData.h"
#include "sync/SyncRoutines.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

using namespace tolka;

namespace {
QVariant one(const QString& sql) { return OneValue(Db(), sql); }
DownloadResult replaceFrom(MasterTable t, const char* json) {
    AnswerPtr a = ParseListAnswerBytes(QByteArray(json));
    EXPECT_TRUE(a);
    return ReplaceMasterTable(t, *a);
}
}  // namespace

TEST(MasterData, RecordListsReplaceTheirTables) {
    test::TempDb db;
    struct Case {
        MasterTable table;
        const char* json;
        int stored;
        const char* check;  // a query that must give 1
    };
    const Case cases[] = {
        // The customer and goods lists end with an element that is not stored.
        {MasterTable::Customers,
         R"([{"ID":1,"DTD_Name":"a"},{"ID":2,"DTD_Name":"b"},{"ID":3,"DTD_Name":"c"}])", 2,
         "select count(*) = 2 and max(ID) = 2 from Customers"},
        {MasterTable::StuffDetails,
         R"([{"ID":1,"STFD_Name":"a"},{"ID":2,"STFD_Name":"b"},{"ID":3,"STFD_Name":"c"}])", 3,
         "select count(*) = 3 from StuffDetails"},
        // Only a name: empty texts, account group 1, balance 0.
        {MasterTable::Customers, R"([{"ID":"7","DTD_Name":"%D8%B9%D9%84%DB%8C"},{}])", 1,
         "select DTD_Name = 'علی' and ldr = '' and mobile = '' and accGrp = 1 and RemainAcc = 0 from Customers"},
        // Not objects, no ID, no required date: skipped; missing groups take their defaults.
        {MasterTable::Stuff,
         R"([5,{"STF_DateStamp":"x"},{"ID":1,"STF_Name":"no date"},{"ID":2,"STF_DateStamp":"1403/01/01","STF_SalePrice":"12000"},{}])",
         1, "select ID = 2 and STF_GRP = 1 and STF_GRPSec1 = -1 and STF_GRPSec2 = -1 and STF_SalePrice = 12000 from Stuff"},
        // Decoded names keep a plus sign.
        {MasterTable::PosBank,
         R"([{"ID":5,"PBnk_DispName":"%D9%85%D9%84%D8%AA+1","PBnk_DailyPrice":"5000000"},{"ID":6,"PBnk_DispName":"b"}])", 2,
         "select PBnk_DispName = 'ملت+1' and PBnk_DailyPrice = 5000000 from PosBank where ID = 5"},
        {MasterTable::UsersTbl, R"([{"ID":3,"Usr_UN":"admin"},{"ID":"x","Usr_UN":"bad"}])", 1,
         "select Usr_UN = 'admin' from UsersTbl"},
        // One record is a list like any other: a shop with one card reader, group or user.
        {MasterTable::PosBank, R"([{"ID":7,"PBnk_DispName":"tak"}])", 1, "select count(*) = 1 and ID = 7 from PosBank"},
        {MasterTable::StuffDetails, R"([{"ID":4,"STFD_Name":"g"}])", 1, "select count(*) = 1 from StuffDetails"},
        {MasterTable::UsersTbl, R"([{"ID":8,"Usr_UN":"solo"}])", 1, "select count(*) = 1 and Usr_UN = 'solo' from UsersTbl"},
        // Numbers sent as texts, plain ones and ones only Qt's reading takes ("+7", "1e3", "7."); a
        // repeated member counts once, the first; a group past 32 bits, an ID that is no number
        // and a fraction for a whole-number price skip their records.
        {MasterTable::Stuff,
         R"([{"ID":" 3 ","STF_DateStamp":"d","STF_GRP":"-4","STF_SalePrice":" 12500 ","STF_PercOfBuy":" 12.5 ",)"
         R"("STF_VisitorPer":"1e3","STF_GRPSec1":"+7","STF_Name":"first","STF_Name":"second"},)"
         R"({"ID":4,"STF_DateStamp":"d","STF_GRP":"3000000000"},{"ID":"5x","STF_DateStamp":"d"},)"
         R"({"ID":6,"STF_DateStamp":"d","STF_SalePrice":"12.5"},)"
         R"({"ID":"-00000000000000000007","STF_DateStamp":"d","STF_PercOfBuy":"7."},{}])",
         2,
         "select count(*) = 2 and sum(ID = 3 and STF_GRP = -4 and STF_SalePrice = 12500 and STF_PercOfBuy = 12.5 and "
         "STF_VisitorPer = 1000 and STF_GRPSec1 = 7 and STF_Name = 'first') = 1 and sum(ID = -7 and STF_PercOfBuy = 7) = 1 "
         "from Stuff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const DownloadResult r = replaceFrom(c.table, c.json);
        EXPECT_TRUE(r.replaced);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.stored, c.stored);
        EXPECT_EQ(one(QString::fromUtf8(c.check)).toInt(), 1);
        // The one-pass reader of large lists stores the same rows.
        Exec(Db(), QStringLiteral("delete from ") + QLatin1String(InfoOf(c.table).table));
        const DownloadResult streamed = ReplaceMasterTableFromBytes(c.table, QByteArray(c.json));
        EXPECT_TRUE(streamed.replaced);
        EXPECT_EQ(streamed.stored, c.stored);
        EXPECT_EQ(streamed.skipped, r.skipped);
        EXPECT_EQ(one(QString::fromUtf8(c.check)).toInt(), 1);
    }
}

TEST(MasterData, OnePassReaderLeavesTheTableOnBrokenLists) {
    test::TempDb db;
    ASSERT_TRUE(ReplaceMasterTableFromBytes(MasterTable::Customers, R"([{"ID":1,"DTD_Name":"a"},{}])").replaced);
    for (const char* broken : {R"([{"ID":2,"DTD_Name":"b"},{"ID":3,"DTD_Name":)", R"({"result":"0"})", "[{\"ID\":4}]x", ""}) {
        SCOPED_TRACE(broken);
        const DownloadResult r = ReplaceMasterTableFromBytes(MasterTable::Customers, QByteArray(broken));
        EXPECT_FALSE(r.replaced);
        EXPECT_TRUE(r.failed);
    }
    EXPECT_EQ(one(QStringLiteral("select group_concat(DTD_Name) from Customers")).toString(), QStringLiteral("a"));
}

// An answer that would leave a table of rows empty is applied only when the service states that
// its list holds no records; otherwise the rows stay and the download is suspicious.
TEST(MasterData, AListWithoutRecordsEmptiesATableOnlyWhenTheServiceSaysSo) {
    test::TempDb db;
    struct Case {
        MasterTable table;
        const char* json;
        bool applied;
    };
    const Case cases[] = {
        {MasterTable::Customers, "[]", false},
        {MasterTable::Stuff, "[]", false},
        {MasterTable::StuffDetails, "[]", false},
        {MasterTable::PosBank, "[]", false},
        {MasterTable::UsersTbl, "[]", false},
        // Nothing but elements that are no records.
        {MasterTable::Stuff, R"([1,"x",{"STF_Name":"no id"},{"topId":"0","recCount":"3"}])", false},
        {MasterTable::PosBank, R"([{"PBnk_DispName":"no id"},null])", false},
        // A summary that does not say 0, or says nothing.
        {MasterTable::Customers, R"([{"topId":"0","recCount":"12"}])", false},
        {MasterTable::Customers, R"([{"topId":"0"}])", false},
        {MasterTable::Customers, R"([{"ID":9,"DTD_Name":"z"}])", false},
        // The service says its list is empty: the shop really has none left.
        {MasterTable::Customers, R"([{"topId":"0","recCount":"0"}])", true},
        {MasterTable::Stuff, R"([{"topId":"0","recCount":0}])", true},
    };
    const auto fill = [](MasterTable t) {
        Exec(Db(), QStringLiteral("delete from ") + QLatin1String(InfoOf(t).table));
        Exec(Db(), QStringLiteral("insert into %1(ID) values(1)").arg(QLatin1String(InfoOf(t).table)));
        Exec(Db(), QStringLiteral("insert into %1(ID) values(2)").arg(QLatin1String(InfoOf(t).table)));
    };
    const auto rows = [](MasterTable t) {
        return one(QStringLiteral("select count(*) from ") + QLatin1String(InfoOf(t).table)).toInt();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        fill(c.table);
        const DownloadResult tree = replaceFrom(c.table, c.json);
        EXPECT_EQ(tree.replaced, c.applied);
        EXPECT_EQ(tree.suspicious, !c.applied);
        EXPECT_FALSE(tree.failed);
        EXPECT_EQ(rows(c.table), c.applied ? 0 : 2);
        fill(c.table);
        const DownloadResult streamed = ReplaceMasterTableFromBytes(c.table, QByteArray(c.json));
        EXPECT_EQ(streamed.replaced, c.applied);
        EXPECT_EQ(streamed.suspicious, !c.applied);
        EXPECT_EQ(rows(c.table), c.applied ? 0 : 2);
    }
    // An empty table has nothing to lose: an empty list is simply stored.
    Exec(Db(), QStringLiteral("delete from PosBank"));
    EXPECT_TRUE(replaceFrom(MasterTable::PosBank, "[]").replaced);
}

TEST(MasterData, ErrorAnswersAndStoreFailuresLeaveTheTable) {
    test::TempDb db;
    ASSERT_TRUE(replaceFrom(MasterTable::Customers, R"([{"ID":1,"DTD_Name":"a"},{}])").replaced);
    // A list of only the trailing summary element brings no records: nothing changes.
    DownloadResult single = replaceFrom(MasterTable::Customers, R"([{"ID":9,"DTD_Name":"z"}])");
    EXPECT_FALSE(single.replaced);
    EXPECT_FALSE(single.failed);
    DownloadResult error = replaceFrom(MasterTable::Customers, R"({"result":"0","error":"Response Fail!"})");
    EXPECT_TRUE(error.failed);
    EXPECT_EQ(error.error, QStringLiteral("Response Fail!"));
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("create trigger keep before delete on Customers begin select raise(abort, 'locked'); end"));
        tx.commit();
    }
    EXPECT_THROW(replaceFrom(MasterTable::Customers, R"([{"ID":2,"DTD_Name":"b"},{}])"), DbError);
    EXPECT_EQ(one(QStringLiteral("select group_concat(DTD_Name) from Customers")).toString(), QStringLiteral("a"));
}

class DownloadFromService : public ::testing::Test {
protected:
    test::TempDb db;
    test::RecordingSink sink;
    test::RefServiceFixture service;
    DataModule dm;
    void SetUp() override {
        ASSERT_TRUE(dm.ConnectAndLoadSettings());
        service.storeDemoAccount();
        ASSERT_TRUE(dm.ConnectAndLoadSettings());
        InstallSyncRoutines(dm, service.services());
        SetDataModuleInstance(&dm);
    }
    void TearDown() override { SetDataModuleInstance(nullptr); }
};

TEST_F(DownloadFromService, FirstLoadFillsEveryTable) {
    QStringList reloaded;
    QObject::connect(&dm, &DataModule::tableReloaded, [&](const QString& t) { reloaded << t; });
    dm.LoadFirst = true;
    dm.syncUsers(false);
    dm.syncPosBank(false);
    dm.syncStuffDetails(false);
    dm.syncCustomers(false);
    dm.syncStuffs(false);
    EXPECT_EQ(reloaded, (QStringList{QStringLiteral("UsersTbl"), QStringLiteral("PosBank"), QStringLiteral("StuffDetails"),
                                     QStringLiteral("Customers"), QStringLiteral("Stuff")}));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Customers")).toInt(), service->customersCount());
    EXPECT_EQ(one(QStringLiteral("select count(*) from Stuff")).toInt(), service->goodsCount());
    EXPECT_GE(one(QStringLiteral("select count(*) from PosBank")).toInt(), 2);
    EXPECT_GT(one(QStringLiteral("select count(*) from StuffDetails where STFD_Typ = 8 and STFD_MainGRP = -1 "
                                 "and STFD_Sec1GRP = -1")).toInt(), 0);
    EXPECT_FALSE(dm.LoadFirst.load());
    EXPECT_TRUE(sink.messages().isEmpty());
}

TEST_F(DownloadFromService, UnreachableServiceIsReportedAsAFailure) {
    dm.syncCustomers(true);
    ASSERT_EQ(sink.messages().last().text, QStringLiteral("بروزرسانی با موفقیت انجام شد"));
    const int before = one(QStringLiteral("select count(*) from Customers")).toInt();
    service.ShortTimeouts();
    InstallSyncRoutines(dm, service.services());  // the routines keep the services they were given
    service->injectFault({refservice::FaultKind::Refuse, -1});
    dm.syncCustomers(true);
    EXPECT_EQ(sink.messages().last().text, QStringLiteral("بروزرسانی با خطا مواجه شد"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Customers")).toInt(), before);
    QFile log(AppDir() + QStringLiteral("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("syncCustomers> "));
}

// A service that answers every list with "[]" takes nothing from the shop: the rows stay, the
// status lines say the download was not applied, and the log says why.
TEST_F(DownloadFromService, EmptyAnswersKeepTheShopsData) {
    dm.startFirstLoad();
    while (dm.firstLoadRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int customers = one(QStringLiteral("select count(*) from Customers")).toInt();
    const int goods = one(QStringLiteral("select count(*) from Stuff")).toInt();
    const int readers = one(QStringLiteral("select count(*) from PosBank")).toInt();
    const int groups = one(QStringLiteral("select count(*) from StuffDetails")).toInt();
    const int users = one(QStringLiteral("select count(*) from UsersTbl")).toInt();
    ASSERT_GT(customers * goods * readers * groups * users, 0);
    refservice::Fault empty{refservice::FaultKind::Body, -1};
    empty.body = "[]";
    service->injectFault(empty);
    QStringList deskTexts;
    QObject::connect(&dm, &DataModule::syncStatus, [&](const QString&, const QString& desk) { deskTexts << desk; });
    dm.startFirstLoad();
    while (dm.firstLoadRunning()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    dm.syncCustomers(true);
    EXPECT_EQ(sink.messages().last().text, QStringLiteral("بروزرسانی با خطا مواجه شد"));
    EXPECT_EQ(one(QStringLiteral("select count(*) from Customers")).toInt(), customers);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Stuff")).toInt(), goods);
    EXPECT_EQ(one(QStringLiteral("select count(*) from PosBank")).toInt(), readers);
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffDetails")).toInt(), groups);
    EXPECT_EQ(one(QStringLiteral("select count(*) from UsersTbl")).toInt(), users);
    EXPECT_EQ(deskTexts.last(), QStringLiteral("لیست دریافتی مشتریان خالی بود و اعمال نشد، اطلاعات قبلی حفظ شد"));
    EXPECT_TRUE(deskTexts.contains(QStringLiteral("لیست دریافتی کالاها خالی بود و اعمال نشد، اطلاعات قبلی حفظ شد")));
    QFile log(AppDir() + QStringLiteral("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    for (const char* routine : {"syncCustomers> ", "syncStuffs> ", "syncStuffDetails> ", "syncPosBank> ", "syncUsers> "})
        EXPECT_TRUE(lines.contains(routine)) << routine;
}

// A goods list of a few megabytes, as the service sends it: records, then the summary.
QByteArray LargeGoodsList(int records, const QString& name) {
    QByteArray list = "[";
    const QString des(600, QLatin1Char('x'));
    for (int i = 1; i <= records; ++i)
        list += QStringLiteral(R"({"ID":%1,"STF_DateStamp":"1403/01/10","STF_Name":"%2 %1","STF_FarsiDes":"%3"},)")
                    .arg(i)
                    .arg(name, des)
                    .toUtf8();
    list += QStringLiteral(R"({"topId":"%1","recCount":"%1"}])").arg(records).toUtf8();
    return list;
}

// A large list is read while it arrives and staged aside: while the service holds the rest of
// it, a sale can still write to the store, which still shows the old goods; once the list is in,
// the goods are replaced. Cut off half-way, it changes nothing.
TEST_F(DownloadFromService, ALargeListIsReadWhileItArrivesAndNeverHoldsTheStore) {
    dm.syncStuffs(false);
    int shown = one(QStringLiteral("select count(*) from Stuff")).toInt();
    const QByteArray list = LargeGoodsList(4000, QStringLiteral("کالا"));
    ASSERT_GT(list.size(), 2 * kUnparsedListFrom);
    for (const bool cutOff : {false, true}) {
        SCOPED_TRACE(cutOff ? "cut off" : "whole");
        refservice::Fault part{refservice::FaultKind::HoldPart, 1};
        part.pathPrefix = QStringLiteral("/modals/searchstuff");
        part.body = list;
        part.size = list.size() - 200000;
        service->injectFault(part);
        DownloadResult r;
        std::thread download([&] {
            r = DownloadMasterTable(service.services(), MasterTable::Stuff);
            CloseThreadConnection();
        });
        EXPECT_TRUE(service.waitHeld(1));
        {
            WriteTransaction sale;
            Exec(sale.db(), QStringLiteral("update Settings set updNo = updNo"));
            sale.commit();
        }
        EXPECT_EQ(one(QStringLiteral("select count(*) from Stuff")).toInt(), shown);
        if (cutOff) service->stop();
        else service->releaseHeld();
        download.join();
        EXPECT_EQ(r.replaced, !cutOff) << r.error.toStdString();
        EXPECT_EQ(r.failed, cutOff);
        if (!cutOff) {
            EXPECT_EQ(r.stored, 4000);
            shown = 4000;
        }
        EXPECT_EQ(one(QStringLiteral("select count(*) from Stuff")).toInt(), shown);
    }
}

// A large list from a gateway that sends Windows-1256 is read in that code page, as a short one is.
TEST_F(DownloadFromService, ALargeListInTheAnsiCodePageArrivesDecoded) {
    QByteArray list = LargeGoodsList(2000, QStringLiteral("سلام کافه"));
    list.replace("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xDA\xA9\xD8\xA7\xD9\x81\xD9\x87", "\xD3\xE1\xC7\xE3 \x98\xC7\xDD\xE5");
    ASSERT_FALSE(IsValidUtf8(list));
    refservice::Fault ansi{refservice::FaultKind::Body, 1};
    ansi.pathPrefix = QStringLiteral("/modals/searchstuff");
    ansi.body = list;
    service->injectFault(ansi);
    const DownloadResult r = DownloadMasterTable(service.services(), MasterTable::Stuff);
    EXPECT_TRUE(r.replaced) << r.error.toStdString();
    EXPECT_EQ(r.stored, 2000);
    EXPECT_EQ(one(QStringLiteral("select STF_Name from Stuff where ID = 7")).toString(), QStringLiteral("سلام کافه 7"));
}

TEST_F(DownloadFromService, ASecondPressWhileRunningDoesNothing) {
    refservice::Fault slow{refservice::FaultKind::Delay, 1};
    slow.delayMs = 400;
    slow.pathPrefix = QStringLiteral("/modals/searchcust");
    service->injectFault(slow);
    bool secondReturned = false;
    QTimer::singleShot(100, [&] {
        dm.syncCustomers(true);
        secondReturned = true;
    });
    dm.syncCustomers(false);
    EXPECT_TRUE(secondReturned);
    EXPECT_EQ(service->requestsTo(QStringLiteral("/modals/searchcust")).size(), 1);
    EXPECT_TRUE(sink.messages().isEmpty());  // the second press shows nothing either
}

// A shop with one card reader: the one-record list goes through the transport as a list and is
// stored, so the settlement has its reader.
TEST_F(DownloadFromService, OneRecordListsAreStored) {
    refservice::Fault one{refservice::FaultKind::Body, 1};
    one.pathPrefix = QStringLiteral("/api");
    one.command = QStringLiteral("getTblRecs");
    one.body = R"([{"ID":11,"PBnk_DispName":"%D9%85%D9%84%D8%AA","PBnk_DailyPrice":"0"}])";
    service->injectFault(one);
    dm.syncPosBank(true);
    EXPECT_EQ(::one(QStringLiteral("select group_concat(ID) from PosBank")).toString(), QStringLiteral("11"));
    EXPECT_EQ(sink.messages().last().text, QStringLiteral("بروزرسانی با موفقیت انجام شد"));
}

// Names travel percent-encoded; a '%', an escape written as text and repeated blanks come through.
TEST_F(DownloadFromService, NamesWithPercentAndBlanksArriveWhole) {
    std::vector<QString> deskTexts;
    QObject::connect(&dm, &DataModule::syncStatus, [&](const QString&, const QString& desk) { deskTexts.push_back(desk); });
    dm.syncCustomers(false);
    EXPECT_EQ(::one(QStringLiteral("select DTD_Name from Customers where ID = 2")).toString(), QStringLiteral("فروشگاه 100% ارگانیک"));
    EXPECT_EQ(::one(QStringLiteral("select DTD_Name from Customers where ID = 3")).toString(), QStringLiteral("شرکت  %D9%85  پارس"));
    // The desk's status bar hears what runs, then that it ended.
    EXPECT_EQ(deskTexts, (std::vector<QString>{QStringLiteral("در حال بروزرسانی مشتریان"), QString()}));
}

// A shop with one card reader and one goods group, from the service's own data.
TEST(DownloadFromSingleShop, OneReaderAndOneGroupAreStored) {
    test::TempDb db;
    test::RecordingSink sink;
    refservice::RefService::Options o;
    o.oneReaderOneGroup = true;
    test::RefServiceFixture service(o);
    DataModule dm;
    InstallSyncRoutines(dm, service.services());
    service.storeDemoAccount();
    ASSERT_TRUE(dm.ConnectAndLoadSettings());
    dm.syncPosBank(true);
    dm.syncStuffDetails(true);
    EXPECT_EQ(::one(QStringLiteral("select count(*) from PosBank")).toInt(), 1);
    EXPECT_EQ(::one(QStringLiteral("select count(*) from StuffDetails where STFD_Typ = 8")).toInt(), 1);
    for (const auto& m : sink.messages()) EXPECT_EQ(m.text, QStringLiteral("بروزرسانی با موفقیت انجام شد"));
}
