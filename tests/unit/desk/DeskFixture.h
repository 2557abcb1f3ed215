#pragma once
// A real temporary store with a few goods and customers, and the desk's context on it.
#include "desk/DeskTypes.h"
#include "desk/Goods.h"
#include "store/Database.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace tolka::desk::test {

struct NewGoods {
    qint64 id;
    QString code;
    QString name;
    qint64 salePrice;
    QString barcode = QString();
    double barcodePerc = 0;
    qint64 boxCount = 0;
    qint64 group = 0;
    qint64 partUnit = 0;
    qint64 totalUnit = 0;
    qint64 withoutTax = 0;
};

class DeskFixture : public ::testing::Test {
protected:
    tolka::test::TempDb tmp;
    tolka::test::RecordingSink sink;
    DeskContext ctx;

    void SetUp() override {
        ctx.db = Db();
        ctx.tempId = QStringLiteral("TERMINAL-A");
        ctx.userId = 7;
        ctx.taxPercent = 9;
        ctx.today = [] { return QStringLiteral("1403/01/15"); };
        ctx.now = [] { return QStringLiteral("10:20:30"); };
    }

    void addGoods(const NewGoods& g) {
        Exec(ctx.db,
             QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_Barcode,STF_BarcodePerc,"
                            "STF_BoxCount,STF_GRP,STF_PartUnit,STF_TotalUnit,STF_WithoutTax,STF_BuyPrice,STF_Remain) "
                            "values(:id,:code,:name,:price,:barcode,:perc,:box,:grp,:pu,:tu,:wt,:buy,:remain)"),
             {{"id", g.id}, {"code", g.code}, {"name", g.name}, {"price", g.salePrice}, {"barcode", g.barcode},
              {"perc", g.barcodePerc}, {"box", g.boxCount}, {"grp", g.group}, {"pu", g.partUnit},
              {"tu", g.totalUnit}, {"wt", g.withoutTax}, {"buy", g.salePrice / 2}, {"remain", 40.5}});
    }

    void addUnit(qint64 id, const QString& name, qint64 typ = 2) {
        Exec(ctx.db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                    "values(:id,:n,:t,-1,-1)"),
             {{"id", id}, {"n", name}, {"t", typ}});
    }

    void addCustomer(qint64 id, const QString& name, const QString& mobile, const QString& addr = QString()) {
        Exec(ctx.db, QStringLiteral("insert into Customers(ID,DTD_Name,mobile,addr) values(:id,:n,:m,:a)"),
             {{"id", id}, {"n", name}, {"m", mobile}, {"a", addr}});
    }

    // The entry panel after a desk pick of the goods.
    SelectedStuff pick(qint64 goodsId, double count = 1, int boxes = 0) {
        auto row = SaleGoodsById(ctx.db, goodsId);
        EXPECT_TRUE(row.has_value());
        SelectedStuff s = SelectedFromGoods(ctx.db, *row, PickSource::DeskList, count);
        s.boxes = boxes;
        return s;
    }

    qint64 scalar(const QString& sql) {
        QSqlQuery q = Exec(ctx.db, sql);
        return q.next() ? q.value(0).toLongLong() : -999;
    }
};

}  // namespace tolka::desk::test
