// The goods and customer searches: every word in the name, any order; typed text is only text.
#include "dialogs/CustomerSearch.h"
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::dialogs;

namespace {

class SearchTest : public ::testing::Test {
protected:
    tolka::test::TempDb tmp;
    QSqlDatabase db = Db();

    void SetUp() override {
        const struct {
            qint64 id;
            const char* code;
            const char* name;
            qint64 price;
        } goods[] = {
            {1, "A12", "شیر کم چرب", 900},
            {2, "B120", "شیر پرچرب پاستوریزه", 950},
            {3, "C7", "ماست کم چرب", 700},
            {4, "X12Y", "Coca Cola", 500},
            {5, "D5", "100% juice_box", 600},
            {6, "E6", "it's tea", 400},
            {7, "F7", "چرب و شیرین", 0},
        };
        for (const auto& g : goods)
            Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_BoxCount) "
                                    "values(:i,:c,:n,:p,2)"),
                 {{"i", g.id}, {"c", QString::fromUtf8(g.code)}, {"n", QString::fromUtf8(g.name)}, {"p", g.price}});
        const struct {
            qint64 id;
            const char* name;
            const char* mobile;
            qint64 remain;
        } customers[] = {{1, "علی رضایی", "09120000001", 1500000}, {2, "رضا", "09120000002", 0},
                         {3, "O'Neil", "09120000003", -2500}, {4, "50% off_shop", "09120000004", 0}};
        for (const auto& c : customers)
            Exec(db, QStringLiteral("insert into Customers(ID,DTD_Name,mobile,RemainAcc) values(:i,:n,:m,:r)"),
                 {{"i", c.id}, {"n", QString::fromUtf8(c.name)}, {"m", QString::fromUtf8(c.mobile)}, {"r", c.remain}});
    }
};

TEST_F(SearchTest, EveryWordOfTheNameInAnyOrderNewestFirst) {
    GoodsSearchIndex index;
    index.load(db);
    struct Case {
        const char* what;
        QString name, code;
        QVector<qint64> ids;
    };
    const Case cases[] = {
        {"two words, any order", QStringLiteral("چرب شیر"), {}, {7, 2, 1}},
        {"plus joins words", QStringLiteral("کم+ماست"), {}, {3}},
        {"only spaces lists all", QStringLiteral("   "), {}, {7, 6, 5, 4, 3, 2, 1}},
        {"latin letters ignore case", QStringLiteral("coca COLA"), {}, {4}},
        {"a quote is a character", QStringLiteral("it's"), {}, {6}},
        {"percent and underscore are characters", QStringLiteral("0%"), {}, {5}},
        {"underscore is no wildcard", QStringLiteral("1_0"), {}, {}},
        {"code contains", {}, QStringLiteral("12"), {4, 2, 1}},
        {"code and name together", QStringLiteral("شیر"), QStringLiteral("12"), {2, 1}},
        {"code ignores latin case", {}, QStringLiteral("x12y"), {4}},
        {"nothing", QStringLiteral("قهوه"), {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(index.match(c.name, c.code), c.ids) << c.what;
        // The store's own LIKE, bound and escaped, means the same.
        EXPECT_EQ(MatchGoodsInStore(db, c.name, c.code), c.ids) << c.what;
    }
}

TEST_F(SearchTest, IndexNoticesGoodsWrittenByAnotherConnection) {
    GoodsSearchIndex index;
    index.load(db);
    EXPECT_FALSE(index.isStale(db));
    // A goods download writes on its own thread's connection.
    QThread* writer = QThread::create([] {
        Exec(Db(), QStringLiteral("update Stuff set STF_Name='قهوه' where ID=3"));
        CloseThreadConnection();
    });
    writer->start();
    writer->wait();
    delete writer;
    EXPECT_TRUE(index.isStale(db));
    EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("قهوه"), {}), QVector<qint64>{3});
    index.load(db);
    index.invalidate();
    EXPECT_TRUE(index.isStale(db));
}

void writeOnAnotherConnection(const QString& sql) {
    QThread* writer = QThread::create([sql] {
        Exec(Db(), sql);
        CloseThreadConnection();
    });
    writer->start();
    writer->wait();
    delete writer;
}

bool waitForRefresh() {
    QElapsedTimer t;
    t.start();
    while (GoodsIndexRefreshing()) {
        if (t.elapsed() > 20000) return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// After another connection wrote, a keystroke answers at once from the index it has; the goods
// are read again aside and replace it only when names, codes or goods changed.
TEST_F(SearchTest, SharedIndexRefreshesAsideAndSwapsOnlyChangedGoods) {
    int refreshed = 0;
    const auto c = QObject::connect(&GoodsIndexSignals(), &GoodsIndexEvents::refreshed, [&] { ++refreshed; });
    InvalidateGoodsSearchIndex();
    EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("ماست"), {}), QVector<qint64>{3});
    EXPECT_FALSE(GoodsIndexRefreshing());

    writeOnAnotherConnection(QStringLiteral("update Stuff set STF_Name='قهوه', STF_Code='Q1' where ID=3"));
    EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("ماست"), {}), QVector<qint64>{3});
    EXPECT_TRUE(GoodsIndexRefreshing());
    ASSERT_TRUE(waitForRefresh());
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("قهوه"), QStringLiteral("q")), QVector<qint64>{3});
    EXPECT_TRUE(SharedGoodsIndex(db).match(QStringLiteral("ماست"), {}).isEmpty());
    EXPECT_FALSE(GoodsIndexRefreshing());

    // A sale's stock move changes no name: read again, nothing replaced, no new search.
    writeOnAnotherConnection(QStringLiteral("update Stuff set STF_Remain=STF_Remain-1 where ID=1"));
    SharedGoodsIndex(db);
    ASSERT_TRUE(waitForRefresh());
    EXPECT_EQ(refreshed, 1);
    EXPECT_FALSE(SharedGoodsIndex(db).isStale(db));
    EXPECT_FALSE(GoodsIndexRefreshing());

    // New goods from a download are found once read.
    writeOnAnotherConnection(QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(9,'N9','قهوه ترک',10)"));
    SharedGoodsIndex(db);
    ASSERT_TRUE(waitForRefresh());
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("قهوه"), {}), (QVector<qint64>{9, 3}));
    QObject::disconnect(c);
}

// Writes elsewhere that touched no goods read nothing again; goods written by any channel,
// an emptied goods table included, are read again.
TEST_F(SearchTest, OnlyGoodsWritesReadTheGoodsAgain) {
    InvalidateGoodsSearchIndex();
    SharedGoodsIndex(db);
    ASSERT_TRUE(waitForRefresh());
    const struct {
        const char* what;
        const char* sql;
        bool readAgain;
        QVector<qint64> coffee;  // goods found by "قهوه" afterwards
    } cases[] = {
        {"a waiter order", "insert into Factor(FC_FactorType,FC_FactorNo,FC_GarsonID) values(1,77,1)", false, {}},
        {"an upload mark", "update Factor set updStatus=0 where FC_FactorNo=77", false, {}},
        {"a stock move", "update Stuff set STF_Remain=STF_Remain-1 where ID=1", true, {}},
        {"a renamed goods", "update Stuff set STF_Name='قهوه' where ID=2", true, {2}},
        {"a new goods", "insert into Stuff(ID,STF_Code,STF_Name) values(20,'N20','قهوه ترک')", true, {20, 2}},
        {"every goods gone", "delete from Stuff", true, {}},
    };
    for (const auto& c : cases) {
        const int before = GoodsIndexReads();
        writeOnAnotherConnection(QString::fromUtf8(c.sql));
        SharedGoodsIndex(db);
        ASSERT_TRUE(waitForRefresh()) << c.what;
        EXPECT_EQ(GoodsIndexReads() - before, c.readAgain ? 1 : 0) << c.what;
        EXPECT_FALSE(SharedGoodsIndex(db).isStale(db)) << c.what;
        EXPECT_FALSE(GoodsIndexRefreshing()) << c.what;
        EXPECT_EQ(SharedGoodsIndex(db).match(QStringLiteral("قهوه"), {}), c.coffee) << c.what;
    }
}

TEST_F(SearchTest, GoodsGridReadsRowsWithTheirFormats) {
    GoodsSearchModel model(db);
    model.setIds({2, 6});
    ASSERT_EQ(model.rowCount(), 2);
    ASSERT_EQ(model.columnCount(), 9);
    const QStringList fields = GoodsSearchModel::Fields();
    EXPECT_EQ(fields.first(), QStringLiteral("STF_Code"));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("کد کالا"));
    EXPECT_EQ(model.headerData(5, Qt::Horizontal, kFieldNameRole).toString(), QStringLiteral("BoxCountPrice"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("شیر پرچرب پاستوریزه"));
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("950"));
    EXPECT_EQ(model.data(model.index(0, 5)).toString(), QStringLiteral("1,900"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), QStringLiteral("E6"));
    EXPECT_EQ(model.idAt(1), 6);
}

TEST_F(SearchTest, CustomerSearchMatchesTheWholeTextInTheName) {
    CustomerSearchModel model(db);
    struct Case {
        QString text;
        QList<qint64> ids;
    };
    const Case cases[] = {
        {QString(), {1, 2, 3, 4}},
        {QStringLiteral("رضا"), {1, 2}},
        {QStringLiteral("O'N"), {3}},
        {QStringLiteral("0912"), {}},  // a mobile number is not a name
        {QStringLiteral("%"), {4}},
        {QStringLiteral("رضایی علی"), {}},  // one piece, not words in any order
    };
    for (const Case& c : cases) {
        model.search(c.text);
        QList<qint64> ids;
        for (int r = 0; r < model.rowCount(); ++r) ids.append(model.idAt(r));
        EXPECT_EQ(ids, c.ids) << c.text.toStdString();
        EXPECT_EQ(model.matchCount(), c.ids.size());
    }
    model.search(QString());
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("علی رضایی"));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("1,500,000"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("-2,500"));
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("09120000001"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("مانده"));
}

}  // namespace
