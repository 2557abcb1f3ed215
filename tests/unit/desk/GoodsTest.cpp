// Picking goods: by barcode, by goods button and from the search; the group pages' contents.
#include "DeskFixture.h"
#include "desk/Goods.h"

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// Goods 2, 3 and 4 share one barcode, goods 5 has no sale price, and goods 6 has a quote in its
// barcode plus a 5% discount, 12 to a box, units 50 and 51 and is marked without tax.
class GoodsTest : public DeskFixture {
protected:
    void SetUp() override {
        DeskFixture::SetUp();
        // Units 50 and 51 name the part and box units goods 6 uses.
        addUnit(50, QStringLiteral("عدد"));
        addUnit(51, QStringLiteral("کارتن"));
        addGoods({1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111"), 0, 0, 8});
        addGoods({2, QStringLiteral("G2"), QStringLiteral("شیر"), 900, QStringLiteral("SHARED"), 0, 0, 8});
        addGoods({3, QStringLiteral("G3"), QStringLiteral("ماست"), 700, QStringLiteral("SHARED"), 0, 0, 9});
        addGoods({4, QStringLiteral("G4"), QStringLiteral("پنیر"), 800, QStringLiteral("SHARED"), 0, 0, 8});
        addGoods({5, QStringLiteral("G5"), QStringLiteral("هدیه"), 0, QStringLiteral("FREE"), 0, 0, 8});
        addGoods({6, QStringLiteral("G6"), QStringLiteral("کره"), 500, QStringLiteral("a'b"), 5, 12, 9, 50, 51, 1});
    }
};

TEST_F(GoodsTest, BarcodeFindsSaleGoodsNewestFirst) {
    struct Case {
        const char* what;
        QString barcode;
        QList<qint64> ids;
    };
    // "Newest first" means descending ids: 4, 3, 2 for the shared barcode.
    const Case cases[] = {
        {"one goods", QStringLiteral("111"), {1}},
        {"spaces around are trimmed", QStringLiteral("  111 "), {1}},
        {"several share a barcode", QStringLiteral("SHARED"), {4, 3, 2}},
        {"a quote is part of the barcode", QStringLiteral("a'b"), {6}},
        {"no sale price, not sold here", QStringLiteral("FREE"), {}},
        {"unknown", QStringLiteral("999"), {}},
        {"only the whole barcode matches", QStringLiteral("11"), {}},
        {"Persian digits of a scanner on the Persian layout", QStringLiteral("۱۱۱"), {1}},
        {"Arabic-Indic digits", QStringLiteral("١١١"), {1}},
        {"other digits still match whole barcodes only", QStringLiteral("۱۱"), {}},
    };
    for (const Case& c : cases) {
        QList<qint64> ids;
        // Ids are kept in the order returned, so the expected order is also checked.
        for (const GoodsRow& r : FindGoodsByBarcode(ctx.db, c.barcode)) ids.append(r.ID);
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST_F(GoodsTest, PickFillsThePanelWithUnitsAndLabels) {
    const GoodsRow row = FindGoodsByBarcode(ctx.db, QStringLiteral("a'b")).value(0);
    // The last argument, 3, becomes the panel count.
    const SelectedStuff s = SelectedFromGoods(ctx.db, row, PickSource::DeskList, 3);
    EXPECT_EQ(s.stuffId, 6);
    EXPECT_EQ(s.price, 500);
    EXPECT_EQ(s.secondPrice, QStringLiteral("500"));
    EXPECT_EQ(s.SalePrice, 500);
    EXPECT_EQ(s.BuyPrice, 250);
    EXPECT_DOUBLE_EQ(s.discountPercent, 5);
    EXPECT_EQ(s.countInBox, 12);
    EXPECT_DOUBLE_EQ(s.count, 3);
    EXPECT_EQ(s.boxes, 0);
    EXPECT_EQ(s.partUnit, QStringLiteral("عدد"));
    EXPECT_EQ(s.boxUnit, QStringLiteral("کارتن"));
    EXPECT_EQ(s.partLabel, QStringLiteral("تعداد جزء (عدد)"));
    // The box label is built from the box size and both unit names.
    EXPECT_EQ(s.boxLabel, QStringLiteral("کل (12 عدد در کارتن)"));
    EXPECT_EQ(s.PerCost, 0);
    EXPECT_EQ(s.withoutTax, 1);
}

TEST_F(GoodsTest, MissingUnitsGivePlainLabelsAndEmptyUnits) {
    // Goods 1 has no units, so the labels carry no unit text and both unit names are empty.
    const SelectedStuff s = SelectedFromGoods(ctx.db, *SaleGoodsById(ctx.db, 1), PickSource::DeskList, 1);
    EXPECT_EQ(s.partLabel, QStringLiteral("تعداد جزء"));
    EXPECT_EQ(s.boxLabel, QStringLiteral("کل"));
    EXPECT_TRUE(s.partUnit.isEmpty());
    EXPECT_TRUE(s.boxUnit.isEmpty());
}

TEST_F(GoodsTest, SearchPickCarriesCostAndPartUnitAndMayHaveNoPrice) {
    Exec(ctx.db, QStringLiteral("update Stuff set STF_PerCost=12.5 where ID=6"));
    // A pick from the search carries the goods' cost, and the part unit id as text.
    const SelectedStuff s = SelectedFromGoods(ctx.db, *AnyGoodsById(ctx.db, 6), PickSource::Search, 0);
    EXPECT_DOUBLE_EQ(s.PerCost, 12.5);
    EXPECT_EQ(s.partUnitId, QStringLiteral("50"));
    // Goods 5, with no sale price, is found by the any-goods look-up but not by the sale look-up.
    EXPECT_TRUE(AnyGoodsById(ctx.db, 5).has_value());
    EXPECT_FALSE(SaleGoodsById(ctx.db, 5).has_value());
}

TEST_F(GoodsTest, GroupPagesListTopLevelGroupsAndTheirSaleGoods) {
    // Groups 8 and 9 are added as rows of type 8, the same type the sub-group insert below uses.
    addUnit(8, QStringLiteral("نوشیدنی"), 8);
    addUnit(9, QStringLiteral("لبنیات"), 8);
    // Row 10 is filed under group 8, so it must not appear as a top-level group.
    Exec(ctx.db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                "values(10,'زیرگروه',8,8,-1)"));
    const auto groups = LoadGoodsGroups(ctx.db);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].STFD_Name, QStringLiteral("نوشیدنی"));
    EXPECT_EQ(groups[1].ID, 9);

    QList<qint64> ids;
    for (const auto& b : LoadGroupGoods(ctx.db, 8)) ids.append(b.ID);
    // Descending ids, as in the barcode look-up.
    EXPECT_EQ(ids, (QList<qint64>{4, 2, 1}));  // the free goods 5 is not on the page
}

TEST_F(GoodsTest, ButtonLayoutFollowsThePageWidth) {
    struct Case {
        int width, size, caption, note, perRow;
    };
    // size = trunc(w / 15) + 50; caption = trunc(size / 8.5); per row = round(w / size).
    const Case cases[] = {{600, 90, 10, 15, 7}, {1000, 116, 13, 18, 9}, {300, 70, 8, 13, 4}, {0, 50, 5, 10, 1}};
    for (const Case& c : cases) {
        const GoodsButtonGrid g = GoodsButtonLayout(c.width);
        EXPECT_EQ(g.size, c.size) << c.width;
        EXPECT_EQ(g.captionPointSize, c.caption) << c.width;
        EXPECT_EQ(g.notePointSize, c.note) << c.width;
        EXPECT_EQ(g.perRow, c.perRow) << c.width;
    }
    const GoodsButtonGrid g = GoodsButtonLayout(600);
    // Button 6 sits at 6 × 90 = 540 on the first row; button 7 wraps to the second row, one button
    // size (90) down.
    EXPECT_EQ(g.left(6), 540);
    EXPECT_EQ(g.top(6), 0);
    EXPECT_EQ(g.left(7), 0);
    EXPECT_EQ(g.top(7), 90);
}

}  // namespace
