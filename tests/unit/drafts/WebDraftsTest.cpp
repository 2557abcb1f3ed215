// Drafts handed over by the online service's web page: what is accepted and stored, and the
// factor a stored draft becomes.
#include "DraftsFixture.h"
#include "store/Database.h"
#include "support/TempDb.h"
#include "webshell/WebDrafts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <functional>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::webshell;

namespace {

using test::one;
using test::run;

// Forwards to test::draftItem so each case reads as item(id, qty, price, dis, tax); every member
// is passed as text, and the refusal cases below rewrite single members of the result.
QJsonObject item(const QString& id, const QString& qty, const QString& price, const QString& dis, const QString& tax) {
    return test::draftItem(id, qty, price, dis, tax);
}

// A factorId of 0 leaves the draft as a new sale; the rewrite test passes an existing factor's id
// to make the conversion rewrite that factor instead.
QJsonObject draft(const QJsonArray& items, qint64 factorId = 0) { return test::webDraft(items, factorId); }

// Each test starts from the goods seeded in SetUp and reaches the code under test through store(),
// env() and the shared query helpers.
class WebDraftsTest : public ::testing::Test {
protected:
    // The test's database lives as long as this member, so whatever a test stores is gone by the
    // next test.
    test::TempDb tmp;
    test::RecordingSink sink;
    // Ids handed to env()'s print callback, in call order; the tests use it to check that a factor
    // is printed exactly once, or not at all when conversion fails.
    QList<qint64> printed;

    // Goods 4 and 24 are taxed and goods 30 has STF_WithoutTax set; the prices 1000, 10000 and 500
    // are the ones the tests' arithmetic is built on.
    void SetUp() override {
        run(QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice, STF_Remain, STF_WithoutTax) values "
                           "(4, 'کاپوچینو', 1000, 50, 0), (24, 'چیزکیک', 10000, 20, 0), (30, 'آب', 500, 10, 1)"));
    }

    // TaxPercent 9 gives every 9 % figure below, while FundId, StoreId and DeviceGUID are checked
    // again in the written factor and its lines.
    DraftConversionEnv env() {
        DraftConversionEnv e;
        e.db = Db();
        e.settings.TaxPercent = 9;
        e.settings.UserId = 3;
        e.settings.StoreId = QStringLiteral("2");
        e.settings.FundId = 4;
        e.settings.VeskTyp = 0;
        e.settings.DeviceGUID = QStringLiteral("DEV-1");
        // A fixed clock makes the factor's creation date a known value to compare against.
        e.clock = [] { return sales::SaleClock{QStringLiteral("1403/05/10"), QStringLiteral("12:00:00")}; };
        // Captures this, so an environment must not be used after its fixture is gone.
        e.print = [this](qint64 id) { printed.append(id); };
        return e;
    }

    // An empty string means the draft was accepted; any other text is the refusal shown to the
    // cashier.
    QString store(const QJsonObject& d) { return SaveDraftInvoice(d, Db()); }
    // The table name is concatenated into the SQL, so callers pass only literals.
    qint64 count(const char* table) { return one(QStringLiteral("select count(*) from ") + QLatin1String(table)).toLongLong(); }
};

// Each case breaks one member of an otherwise good draft; the stored draft stays as it was.
struct BadDraftCase {
    // Streamed after a failing expectation, so the broken case can be told apart from the others.
    const char* name;
    // Changes the good draft in place just before it is stored.
    std::function<void(QJsonObject&)> spoil;
};

TEST_F(WebDraftsTest, ABadDraftIsRefusedMemberByMemberAndChangesNothing) {
    // This first draft holds goods 4 and an empty description; every refusal below must leave it
    // exactly as it is.
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0")})), QString());
    // The stored draft is the single row with id 0.
    const QString stored = one(QStringLiteral("select description from invoice_drafts where id=0")).toString();
    // QJsonObject and QJsonArray hand out copies, so the item, then the array, then the draft are
    // each written back; without this the change would be lost.
    auto setItem = [](const char* key, const QJsonValue& v) {
        return [key, v](QJsonObject& d) {
            QJsonArray items = d["items"].toArray();
            QJsonObject it = items[0].toObject();
            it[QLatin1String(key)] = v;
            items[0] = it;
            d["items"] = items;
        };
    };
    // Passing QJsonValue::Undefined removes the key, so one helper covers both a missing member
    // and a wrong one.
    auto setCustomer = [](const char* key, const QJsonValue& v) {
        return [key, v](QJsonObject& d) {
            QJsonObject c = d["customer"].toObject();
            if (v.isUndefined()) c.remove(QLatin1String(key));
            else c[QLatin1String(key)] = v;
            d["customer"] = c;
        };
    };
    // Each case breaks a different check: presence, type, range or the length of text, plus a
    // factorId that names no factor.
    const BadDraftCase cases[] = {
        {"missing discount", [](QJsonObject& d) { d.remove("discount"); }},
        {"missing items", [](QJsonObject& d) { d.remove("items"); }},
        {"missing customer", [](QJsonObject& d) { d.remove("customer"); }},
        {"missing customer.mobile", setCustomer("mobile", QJsonValue::Undefined)},
        {"customer not an object", [](QJsonObject& d) { d["customer"] = "5"; }},
        {"items not an array", [](QJsonObject& d) { d["items"] = QJsonObject{}; }},
        {"empty items", [](QJsonObject& d) { d["items"] = QJsonArray{}; }},
        {"item not an object", [](QJsonObject& d) { d["items"] = QJsonArray{QJsonValue("4")}; }},
        {"description an object", [](QJsonObject& d) { d["description"] = QJsonObject{}; }},
        {"text too long", [](QJsonObject& d) { d["addr"] = QString(kMaxDraftText + 1, QLatin1Char('a')); }},
        {"factorId a fraction", [](QJsonObject& d) { d["factorId"] = 1.5; }},
        {"factorId unknown", [](QJsonObject& d) { d["factorId"] = 999; }},
        {"liqPos negative", [](QJsonObject& d) { d["liqPos"] = -1; }},
        {"liqCash not a number", [](QJsonObject& d) { d["liqCash"] = "ده"; }},
        {"liqCash huge", [](QJsonObject& d) { d["liqCash"] = 1e300; }},
        {"discount not a number", [](QJsonObject& d) { d["discount"] = "abc"; }},
        {"customer.id text", setCustomer("id", "x")},
        {"goods id zero", setItem("id", "0")},
        {"qty zero", setItem("qty", "0")},
        {"qty negative", setItem("qty", "-2")},
        {"qty not a number", setItem("qty", "two")},
        {"price negative", setItem("price", "-5")},
        {"dis over 100", setItem("dis", "150")},
        {"tax negative", setItem("tax", "-9")},
        {"missing item note", [](QJsonObject& d) {
             // Written out by hand because setItem can only set a key, not remove it.
             QJsonArray items = d["items"].toArray();
             QJsonObject it = items[0].toObject();
             it.remove("note");
             items[0] = it;
             d["items"] = items;
         }},
    };
    // Every case starts from a draft that differs from the stored one (goods 24, a description),
    // so a refusal that stored anything would change the description or the item checked below.
    for (const BadDraftCase& c : cases) {
        QJsonObject d = draft({item("24", "2", "10000", "10", "9")});
        d["description"] = QStringLiteral("تازه");
        c.spoil(d);
        const QString refusal = store(d);
        // DraftRefusalText with an empty member gives the opening that all refusals share; the
        // member named after it differs from case to case.
        EXPECT_TRUE(refusal.startsWith(DraftRefusalText(QString()))) << c.name << ": " << refusal.toStdString();
        EXPECT_EQ(one(QStringLiteral("select description from invoice_drafts where id=0")).toString(), stored) << c.name;
        // Still one item line, so nothing was appended to the stored draft either.
        EXPECT_EQ(count("invoice_drafts_items"), 1) << c.name;
        EXPECT_EQ(one(QStringLiteral("select stuffId from invoice_drafts_items")).toString(), QStringLiteral("4")) << c.name;
    }
}

// Goods the terminal does not know refuse the draft, and the refusal names them in the
// cashier's words: every missing goods, by the page's name and its id.
TEST_F(WebDraftsTest, UnknownGoodsAreNamedInTheRefusal) {
    // A stored draft that each refusal below must leave alone.
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0")})), QString());
    // Ids 777 and 778 are not among the seeded goods, and the names are the ones the refusal
    // quotes back.
    QJsonObject cake = item("777", "1", "5000", "0", "0");
    cake["name"] = QStringLiteral("کیک هویج");
    QJsonObject iceCream = item("778", "2", "3000", "0", "0");
    iceCream["name"] = QStringLiteral("بستنی");
    // One unknown goods gets the singular wording. Two get the plural and are listed in draft
    // order, skipping the known goods 24 that sits between them.
    const struct {
        const char* what;
        QJsonArray items;
        QString refusal;
    } cases[] = {
        {"one", {item("24", "1", "10000", "0", "0"), cake},
         QStringLiteral("کالای «کیک هویج» (شناسه 777) در سیستم یافت نشد، لطفا کالاها را بارگزاری نمایید")},
        {"two", {cake, item("24", "1", "10000", "0", "0"), iceCream},
         QStringLiteral("کالاهای «کیک هویج» (شناسه 777)، «بستنی» (شناسه 778) در سیستم یافت نشد، "
                        "لطفا کالاها را بارگزاری نمایید")},
    };
    for (const auto& c : cases) {
        // The whole text is compared exactly, wording and punctuation included.
        EXPECT_EQ(store(draft(c.items)), c.refusal) << c.what;
        EXPECT_EQ(count("invoice_drafts_items"), 1) << c.what;
        EXPECT_EQ(one(QStringLiteral("select stuffId from invoice_drafts_items")).toString(), QStringLiteral("4")) << c.what;
    }
}

// Amounts are bound so that no sum of the factor can overflow: a line, or the lines together,
// beyond the largest amount are refused by the member that takes them past it; the largest that
// fits becomes a factor whose amounts are what the draft says.
TEST_F(WebDraftsTest, AmountsThatDoNotFitAreRefusedByTheirMember) {
    // Prices are sent as text, like every item member.
    const QString max = QString::number(kMaxDraftAmount);
    // Two lines at half + 1 always pass the largest amount, by 1 when kMaxDraftAmount is odd and
    // by 2 when it is even, while each line alone fits.
    const QString half = QString::number(kMaxDraftAmount / 2 + 1);
    // Every line is at the largest quantity, the largest price and a tax of 100, but the first
    // line's quantity already carries it past the largest amount.
    QJsonArray largest;
    for (int i = 0; i < kMaxDraftItems; ++i)
        largest.append(item("4", QString::number(kMaxDraftQty, 'f', 0), max, "0", "100"));
    const struct {
        const char* what;
        QJsonArray items;
        QString member;
    } cases[] = {
        {"a line beyond the largest amount", {item("4", "2", max, "0", "0")}, QStringLiteral("items[0].qty")},
        {"a fraction of a unit beyond it", {item("4", "1.5", max, "0", "0")}, QStringLiteral("items[0].qty")},
        {"lines together beyond it", {item("4", "1", half, "0", "0"), item("24", "1", half, "0", "0")},
         QStringLiteral("items[1]")},
        {"every member at its own largest", largest, QStringLiteral("items[0].qty")},
    };
    // For two lines together the refusal names the line that tips the sum over (items[1]), not one
    // of its members.
    for (const auto& c : cases)
        EXPECT_EQ(store(draft(c.items)), DraftRefusalText(c.member)) << c.what;
    // No draft was stored before these cases, so the count shows that none of the refusals stored
    // anything.
    EXPECT_EQ(count("invoice_drafts_items"), 0);

    // A single line at exactly the largest amount is accepted.
    ASSERT_EQ(store(draft({item("4", "1", max, "0", "0")})), QString());
    ASSERT_TRUE(saveInvoiceDraftToFactor(env()).has_value());
    // The item's own tax is 0, yet the factor adds the settings' 9 % because goods 4 is taxed; for
    // example, an amount of 1000 would give 1000 + 90.
    EXPECT_EQ(one(QStringLiteral("select FC_SumPrice from Factor")).toLongLong(), kMaxDraftAmount + kMaxDraftAmount * 9 / 100);
    EXPECT_EQ(one(QStringLiteral("select FC_IsLiq from Factor")).toInt(), 0);
}

TEST_F(WebDraftsTest, AGoodDraftReplacesTheStoredOneWithItsMembers) {
    // Two lines are stored first, so the single line afterwards shows that items are replaced, not
    // added.
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0"), item("24", "1", "10000", "0", "0")})), QString());
    QJsonObject d = draft({item("24", "2", "10000", "15", "9")});
    d["liqPos"] = QStringLiteral("5000");  // an integer given as text is an integer
    ASSERT_EQ(store(d), QString());
    EXPECT_EQ(count("invoice_drafts_items"), 1);
    // Only liqPos was set by this test; the other header values are the ones test::webDraft fills
    // in.
    QSqlQuery q = Exec(Db(), QStringLiteral("select tableNo,custcount,sendtyp,cust_id,cust_fullcode,cust_name,"
                                            "cust_mobile,liqPos,addr,bill from invoice_drafts where id=0"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("3"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("2"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("2"));
    EXPECT_EQ(q.value(3).toLongLong(), 5);
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("103010005"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("مشتری پنج"));
    EXPECT_EQ(q.value(6).toString(), QStringLiteral("09120000005"));
    // The text "5000" is stored as the integer 5000.
    EXPECT_EQ(q.value(7).toLongLong(), 5000);
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("خیابان یک"));
    EXPECT_EQ(q.value(9).toString(), QStringLiteral("12"));
    QSqlQuery i = Exec(Db(), QStringLiteral("select stuffId,qty,price,dis,tax,note,invoiceId from invoice_drafts_items"));
    ASSERT_TRUE(i.next());
    EXPECT_EQ(i.value(0).toString(), QStringLiteral("24"));
    EXPECT_EQ(i.value(1).toString(), QStringLiteral("2"));
    EXPECT_EQ(i.value(3).toString(), QStringLiteral("15"));
    EXPECT_EQ(i.value(5).toString(), QStringLiteral("یادداشت"));
    // The item belongs to draft row 0.
    EXPECT_EQ(i.value(6).toLongLong(), 0);
}

TEST_F(WebDraftsTest, ConversionWritesAnAcceptedFactorWithTheDraftsArithmeticAndPrintsIt) {
    // Coffee (goods 4) is 3 × 1000 with a 10 % line discount; water (goods 30) is 2 × 500 and
    // tax-free.
    QJsonObject d = draft({item("4", "3", "1000", "10", "9"), item("30", "2", "500", "0", "0")});
    d["discount"] = QStringLiteral("200");
    // A JSON number here, where the discount above is text; both forms are accepted.
    d["liqCash"] = 1000;
    ASSERT_EQ(store(d), QString());
    // Read before converting, so the last check can show that conversion leaves stock untouched.
    const qint64 stockBefore = one(QStringLiteral("select sum(STF_Remain) from Stuff")).toLongLong();

    const auto saved = saveInvoiceDraftToFactor(env());
    ASSERT_TRUE(saved.has_value());
    // Printed exactly once, with the id of the new factor.
    EXPECT_EQ(printed, QList<qint64>{saved->id});
    QSqlQuery f = Exec(Db(), QStringLiteral("select updStatus,factorSaveTyp,FC_FactorNo,FC_FishNo,FC_SumPrice,"
                                            "FC_SumPriceDisRow,FC_SumPriceTax,FC_SumPriceDis,FC_SumPriceDisFactor,"
                                            "FC_Mande,FC_IsLiq,FC_StuffList,FC_AccCode,FC_NameFamily,FC_Addr,"
                                            "GUID,FC_FundID,FC_DateCreated from Factor"));
    ASSERT_TRUE(f.next());
    EXPECT_EQ(f.value(0).toInt(), 4);
    EXPECT_EQ(f.value(1).toInt(), 1);
    // On an empty database the factor number and the receipt number both start at 1.
    EXPECT_EQ(f.value(2).toLongLong(), 1);
    EXPECT_EQ(f.value(3).toLongLong(), 1);
    // Coffee: 3000 less 300 = 2700, plus 9 % of 2700 = 243 → 2943; water is tax-free: 1000.
    EXPECT_EQ(f.value(4).toLongLong(), 3943);
    // The line discount is 10 % of 3 × 1000 = 300.
    EXPECT_EQ(f.value(5).toLongLong(), 300);
    // 9 % of 2700, the coffee line after its discount.
    EXPECT_EQ(f.value(6).toLongLong(), 243);
    // The line's 300 plus the draft's 200.
    EXPECT_EQ(f.value(7).toLongLong(), 500);
    EXPECT_EQ(f.value(8).toLongLong(), 200);
    // The balance is 3943 less the 1000 paid in cash.
    EXPECT_EQ(f.value(9).toLongLong(), 2943);
    // The factor is not marked settled, since 2943 is still owed.
    EXPECT_EQ(f.value(10).toInt(), 0);
    // Goods ids in line order, with a comma on each side.
    EXPECT_EQ(f.value(11).toString(), QStringLiteral(",4,30,"));
    EXPECT_EQ(f.value(12).toString(), QStringLiteral("103010005"));
    EXPECT_EQ(f.value(13).toString(), QStringLiteral("مشتری پنج"));
    EXPECT_EQ(f.value(14).toString(), QStringLiteral("خیابان یک"));
    // GUID takes the device id from the settings.
    EXPECT_EQ(f.value(15).toString(), QStringLiteral("DEV-1"));
    EXPECT_EQ(f.value(16).toInt(), 4);
    // The date comes from the fixed clock.
    EXPECT_EQ(f.value(17).toString(), QStringLiteral("1403/05/10"));

    // The line: discount 300, SumPrice 2700, TaxPrice 270 (the line's own 9 % before the
    // discount), SumPriceAfterTax 2970.
    QSqlQuery l = Exec(Db(), QStringLiteral("select DiscountPrice,PercDiscountPrice,SumPrice,TaxPrice,SumPriceAfterTax,"
                                            "SumPriceBeforeDis,TaxVal,FinalCount,Factor_No,StoreID,Des from StuffList "
                                            "where StuffID=4"));
    ASSERT_TRUE(l.next());
    EXPECT_EQ(l.value(0).toLongLong(), 300);
    // With a 10 % discount on 3000, the amount column and the percent-derived column are both 300.
    EXPECT_EQ(l.value(1).toLongLong(), 300);
    EXPECT_EQ(l.value(2).toLongLong(), 2700);
    EXPECT_EQ(l.value(3).toLongLong(), 270);
    EXPECT_EQ(l.value(4).toLongLong(), 2970);
    // 3 × 1000, before any discount.
    EXPECT_EQ(l.value(5).toLongLong(), 3000);
    // The line stores the tax percent and the quantity as reals.
    EXPECT_DOUBLE_EQ(l.value(6).toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(l.value(7).toDouble(), 3.0);
    EXPECT_EQ(l.value(8).toLongLong(), 1);
    // StoreID is the settings' "2" turned into a number.
    EXPECT_EQ(l.value(9).toLongLong(), 2);
    // The item's note becomes the line's Des.
    EXPECT_EQ(l.value(10).toString(), QStringLiteral("یادداشت"));
    EXPECT_EQ(one(QStringLiteral("select TaxVal from StuffList where StuffID=30")).toDouble(), 0.0);
    // Stock totals match the earlier reading.
    EXPECT_EQ(one(QStringLiteral("select sum(STF_Remain) from Stuff")).toLongLong(), stockBefore);
}

TEST_F(WebDraftsTest, GoodsMissingHereAreLeftOutOfTheTotalsButKeepTheirLine) {
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0"), item("24", "1", "10000", "0", "0")})), QString());
    run(QStringLiteral("delete from Stuff where ID=24"));  // a goods download removed it meanwhile
    ASSERT_TRUE(saveInvoiceDraftToFactor(env()).has_value());
    // Only goods 4 counts: 1000 plus 9 % tax (90).
    EXPECT_EQ(one(QStringLiteral("select FC_SumPrice from Factor")).toLongLong(), 1090);
    EXPECT_EQ(count("StuffList"), 2);
    // The removed goods' line is still written, at its full 10000.
    EXPECT_EQ(one(QStringLiteral("select SumPrice from StuffList where StuffID=24")).toLongLong(), 10000);
}

TEST_F(WebDraftsTest, NoFactorWithoutADraftOrWithoutKnownGoods) {
    // No draft has been stored yet.
    EXPECT_FALSE(saveInvoiceDraftToFactor(env()).has_value());
    ASSERT_EQ(store(draft({item("24", "1", "10000", "0", "0")})), QString());
    // With every goods removed, none of the draft's lines is known here.
    run(QStringLiteral("delete from Stuff"));
    EXPECT_FALSE(saveInvoiceDraftToFactor(env()).has_value());
    EXPECT_EQ(count("Factor"), 0);
    EXPECT_TRUE(printed.isEmpty());
}

TEST_F(WebDraftsTest, ADraftNamingAFactorRewritesItWithTheNextNumber) {
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0")})), QString());
    // The first factor gets number 1.
    const auto first = saveInvoiceDraftToFactor(env());
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(store(draft({item("24", "2", "10000", "0", "0")})), QString());
    ASSERT_TRUE(saveInvoiceDraftToFactor(env()).has_value());  // factor 2
    // This draft names the first factor, so converting it rewrites that factor instead of adding
    // one.
    ASSERT_EQ(store(draft({item("4", "5", "1000", "0", "0"), item("24", "1", "10000", "0", "0")}, first->id)), QString());

    const auto rewritten = saveInvoiceDraftToFactor(env());
    ASSERT_TRUE(rewritten.has_value());
    // The rewritten factor keeps its id.
    EXPECT_EQ(rewritten->id, first->id);
    EXPECT_EQ(count("Factor"), 2);
    QSqlQuery f = Exec(Db(), QStringLiteral("select FC_FactorNo,FC_FishNo,updStatus,factorEditTyp,FC_SumPrice from Factor "
                                            "where ID=:id"), {{"id", first->id}});
    ASSERT_TRUE(f.next());
    // The next number after 1 and 2, not the factor's old 1.
    EXPECT_EQ(f.value(0).toLongLong(), 3);
    EXPECT_EQ(f.value(1).toLongLong(), 1);  // the receipt number stays
    EXPECT_EQ(f.value(2).toInt(), 4);
    // A rewrite is marked with factorEditTyp 1.
    EXPECT_EQ(f.value(3).toInt(), 1);
    // 5 × 1000 plus 9 % = 5450, and 10000 plus 9 % = 10900.
    EXPECT_EQ(f.value(4).toLongLong(), 5450 + 10900);
    // The factor's old line for goods 4 is gone: two lines, not three.
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList where FactorID=%1").arg(first->id)).toLongLong(), 2);
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList where Factor_No=3")).toLongLong(), 2);
}

TEST_F(WebDraftsTest, ASecondConversionOfTheSameDraftWritesNoSecondFactor) {
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0")})), QString());
    // A stored draft is pending until it has been converted.
    ASSERT_TRUE(desk::WebDraftPending(Db()));
    ASSERT_TRUE(saveInvoiceDraftToFactor(env()).has_value());
    EXPECT_FALSE(desk::WebDraftPending(Db()));
    EXPECT_FALSE(saveInvoiceDraftToFactor(env()).has_value());  // a double click on the page
    EXPECT_EQ(count("Factor"), 1);
    // The second call printed nothing.
    EXPECT_EQ(printed.size(), 1);
}

TEST_F(WebDraftsTest, AFailedConversionKeepsTheDraftAndWritesNothing) {
    ASSERT_EQ(store(draft({item("4", "1", "1000", "0", "0")})), QString());
    // Any insert into StuffList now aborts, so conversion fails after the factor row would have
    // been written.
    run(QStringLiteral("create trigger no_lines before insert on StuffList begin select raise(abort, 'disk full'); end"));
    EXPECT_FALSE(saveInvoiceDraftToFactor(env()).has_value());
    // No Factor row survives, so the factor's insert is undone together with its failed lines.
    EXPECT_EQ(count("Factor"), 0);
    EXPECT_TRUE(desk::WebDraftPending(Db()));
    // The receipt counter in Settings is not advanced either.
    EXPECT_EQ(one(QStringLiteral("select fishNo from Settings")).toLongLong(), 0);
    EXPECT_TRUE(printed.isEmpty());
}

}  // namespace
