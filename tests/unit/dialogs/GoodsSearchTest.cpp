// The goods and customer searches: every word in the name, any order; typed text is only text.
#include "dialogs/CustomerSearch.h"
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SqlValues.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <thread>
#include <gtest/gtest.h>

#include <thread>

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

// Keyboards, scanners and older records spell a letter in its Arabic or Persian form, digits in
// three sets, and a name with a ZWNJ, a space or nothing between its parts: all find the same
// goods, by name and by code, and the store's names stay as they were.
TEST_F(SearchTest, ArabicAndPersianFormsDigitSetsAndZwnjFindTheSameGoods) {
    const struct {
        qint64 id;
        const char16_t* code;
        const char16_t* name;
    } goods[] = {
        {11, u"Q1", u"\u06A9\u06CC\u06A9 \u0634\u06A9\u0644\u0627\u062A\u06CC"},  // کیک شکلاتی
        {12, u"\u06F7\u06F7\u06F0", u"\u0646\u0627\u0646 \u062A\u0633\u062A"},   // code ۷۷۰, نان تست
        {13, u"Q3", u"\u0643\u064A\u0643 \u064A\u0632\u062F\u064A"},                // كيك يزدي, Arabic letters
        {14, u"Q4", u"\u0645\u06CC\u200C\u06AF\u0648"},                                // می‌گو
        {15, u"Q5", u"\u0622\u0628 \u0645\u0639\u062F\u0646\u06CC"},                // آب معدنی
        {16, u"Q6", u"\u0686\u0627\u06CC \u06F1\u06F0\u06F0 \u06AF\u0631\u0645\u06CC"},  // چای ۱۰۰ گرمی
        {17, u"Q7", u"\u0642\u0647\u0648\u0629"},                                      // قهوة
    };
    for (const auto& g : goods)
        Exec(db, QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice) values(:i,:c,:n,1)"),
             {{"i", g.id}, {"c", QString::fromUtf16(g.code)}, {"n", QString::fromUtf16(g.name)}});
    GoodsSearchIndex index;
    index.load(db);
    struct Case {
        const char* what;
        const char16_t* name;
        const char16_t* code;
        QVector<qint64> ids;
    };
    const Case cases[] = {
        {"Arabic kaf and yeh", u"\u0643\u064A\u0643", u"", {13, 11}},
        {"Persian kaf and yeh find Arabic ones", u"\u06A9\u06CC\u06A9 \u06CC\u0632\u062F\u06CC", u"", {13}},
        {"alef maksura", u"\u06CC\u0632\u062F\u0649", u"", {13}},
        {"ZWNJ between the words", u"\u06A9\u06CC\u06A9\u200C\u0634\u06A9\u0644\u0627\u062A\u06CC", u"", {11}},
        {"nothing between the words", u"\u06A9\u06CC\u06A9\u0634\u06A9\u0644\u0627\u062A\u06CC", u"", {11}},
        {"a space where the name has ZWNJ", u"\u0645\u064A \u06AF\u0648", u"", {14}},
        {"nothing where the name has ZWNJ", u"\u0645\u06CC\u06AF\u0648", u"", {14}},
        {"plain alef finds alef madda", u"\u0627\u0628 \u0645\u0639\u062F\u0646\u064A", u"", {15}},
        {"heh finds teh marbuta", u"\u0642\u0647\u0648\u0647", u"", {17}},
        {"Latin digits find Persian ones", u"100", u"", {16, 5}},
        {"Arabic-Indic digits find Latin and Persian ones", u"\u0661\u0660\u0660", u"", {16, 5}},
        {"code in Latin digits", u"", u"770", {12}},
        {"code in Arabic-Indic digits", u"", u"\u0667\u0667", {12}},
        {"code and Arabic name together", u"\u0643\u064A\u0643", u"q3", {13}},
        {"a word of ZWNJ only asks for nothing", u"\u200C \u0642\u0647\u0648\u0647", u"", {17}},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name), code = QString::fromUtf16(c.code);
        EXPECT_EQ(index.match(name, code), c.ids) << c.what;
        EXPECT_EQ(MatchGoodsInStore(db, name, code), c.ids) << c.what;
    }
    // Only the comparison folds: the names are read back as they were stored.
    EXPECT_EQ(OneValue(db, QStringLiteral("select STF_Name from Stuff where ID=13")).toString(),
              QString::fromUtf16(goods[2].name));
    GoodsSearchModel model(db);
    model.setIds(index.match(QString::fromUtf16(u"\u06A9\u06CC\u06A9"), {}));
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), QString::fromUtf16(goods[2].name));
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString::fromUtf16(goods[0].name));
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

// Writes elsewhere that touched nothing the index keeps read nothing again (a sale's stock move
// among them); goods added, renamed or removed by any channel, an emptied table included, are.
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
        {"a stock move", "update Stuff set STF_Remain=STF_Remain-1 where ID=1", false, {}},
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
        {QStringLiteral("0912"), {1, 2, 3, 4}},  // the mobile too, as the box's label offers
        {QStringLiteral("۰۹۱۲۰۰۰۰۰۰۲"), {2}},   // typed on the Persian layout
        {QStringLiteral("٠٠٠٣"), {3}},          // a part, in Arabic-Indic digits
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

// The customers are read once for the searches of a dialog, and again only when one was added
// or removed: by this connection (the newest changes) or by another one, as a download writes
// them; what the store holds at the keystroke is what is found.
TEST_F(SearchTest, CustomerSearchReadsTheCustomersAgainOnlyWhenTheyChanged) {
    CustomerSearchModel model(db);
    struct Step {
        const char* what;
        const char* sql;  // run before the search; none: nothing changes
        bool elsewhere;   // on another connection
        const char16_t* text;
        QList<qint64> ids;
        int loads;
    };
    const Step steps[] = {
        {"first search", nullptr, false, u"", {1, 2, 3, 4}, 1},
        {"a keystroke", nullptr, false, u"\u0631\u0636\u0627", {1, 2}, 1},
        {"another keystroke", nullptr, false, u"\u0631\u0636\u0627\u06CC", {1}, 1},
        {"a customer added here", "insert into Customers(ID,DTD_Name,mobile) values(9,'\u0631\u0636\u0627\u06CC\u06CC','0935')",
         false, u"\u0631\u0636\u0627\u06CC", {1, 9}, 2},
        {"a customer removed by a download", "delete from Customers where ID=1", true, u"\u0631\u0636\u0627\u06CC", {9}, 3},
        {"another connection wrote no customer", "update Settings set updNo=updNo", true, u"0935", {9}, 3},
        {"the newest removed here", "delete from Customers where ID=9", false, u"0935", {}, 4},
    };
    for (const Step& s : steps) {
        if (s.sql && s.elsewhere) {
            std::thread([&] {
                Exec(Db(), QString::fromUtf8(s.sql));
                CloseThreadConnection();
            }).join();
        } else if (s.sql) {
            Exec(db, QString::fromUtf8(s.sql));
        }
        model.search(QString::fromUtf16(s.text));
        QList<qint64> ids;
        for (int r = 0; r < model.rowCount(); ++r) ids.append(model.idAt(r));
        EXPECT_EQ(ids, s.ids) << s.what;
        EXPECT_EQ(model.loads(), s.loads) << s.what;
    }
}

// Customers from the online service in Arabic letters and digits are found by their Persian
// spelling and the reverse; the text and the names are folded alike, and shown as stored.
TEST_F(SearchTest, CustomerSearchFoldsLettersDigitsAndBlanks) {
    const QString ali = QString::fromUtf16(u"\u0639\u0644\u064A \u0645\u062D\u0645\u062F\u064A");  // علي محمدي
    const QString fatemeh = QString::fromUtf16(u"\u0641\u0627\u0637\u0645\u0629 \u0634\u0639\u0628\u0629\u0662");  // فاطمة شعبة٢
    Exec(db, QStringLiteral("insert into Customers(ID,DTD_Name,mobile) values(5,:a,'09120000005'),(6,:b,'09120000006')"),
         {{"a", ali}, {"b", fatemeh}});
    CustomerSearchModel model(db);
    struct Case {
        const char16_t* text;
        QList<qint64> ids;
    };
    const Case cases[] = {
        {u"\u0639\u0644\u064A", {1, 5}},                         // علي finds علی and علي
        {u"\u0639\u0644\u06CC\u0631\u0636\u0627", {1}},        // علیرضا finds علی رضایی
        {u"\u0639\u0644\u06CC\u200C\u0645\u062D", {5}},        // علی‌مح
        {u"\u0645\u062D\u0645\u062F\u06CC", {5}},               // محمدی
        {u"\u0641\u0627\u0637\u0645\u0647", {6}},               // فاطمه
        {u"\u0634\u0639\u0628\u0647 \u06F2", {6}},              // شعبه ۲
        {u"\u0634\u0639\u0628\u06472", {6}},                     // شعبه2
        {u"\u200C", {1, 2, 3, 4, 5, 6}},                           // nothing asked
        {u"\u0641\u0627\u0637\u0645\u0647%", {}},               // % is still a character
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        model.search(text);
        QList<qint64> ids;
        for (int r = 0; r < model.rowCount(); ++r) ids.append(model.idAt(r));
        EXPECT_EQ(ids, c.ids) << text.toStdString();
        EXPECT_EQ(model.matchCount(), c.ids.size()) << text.toStdString();
    }
    model.search(QString::fromUtf16(u"\u0641\u0627\u0637\u0645\u0647"));
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), fatemeh);
}

}  // namespace
