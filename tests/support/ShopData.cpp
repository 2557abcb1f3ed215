/*
 * Inserts test rows straight into the Stuff, StuffDetails and Customers tables, one insert per
 * call with named bindings through Exec, so a test can fill a store before the logic under test
 * reads it; nothing is checked or returned.
 */
#include "support/ShopData.h"

#include "store/Database.h"

namespace tolka::test {

void AddGoods(const QSqlDatabase& db, const NewGoods& g) {
    // STF_BuyPrice is always half the sale price by integer division, so a sale price of 350001
    // stores a buy price of 175000.
    Exec(db,
         QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_Barcode,STF_BarcodePerc,"
                        "STF_BoxCount,STF_GRP,STF_PartUnit,STF_TotalUnit,STF_WithoutTax,STF_BuyPrice,STF_Remain) "
                        "values(:id,:code,:name,:price,:barcode,:perc,:box,:grp,:pu,:tu,:wt,:buy,:remain)"),
         {{"id", g.id}, {"code", g.code}, {"name", g.name}, {"price", g.salePrice}, {"barcode", g.barcode},
          {"perc", g.barcodePerc}, {"box", g.boxCount}, {"grp", g.group}, {"pu", g.partUnit},
          {"tu", g.totalUnit}, {"wt", g.withoutTax}, {"buy", g.salePrice / 2}, {"remain", g.remain}});
}

void AddGoodsDetail(const QSqlDatabase& db, qint64 id, const QString& name, qint64 typ) {
    // Both group columns are written as -1 for every detail.
    Exec(db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                            "values(:id,:n,:t,-1,-1)"),
         {{"id", id}, {"n", name}, {"t", typ}});
}

void AddCustomer(const QSqlDatabase& db, const NewCustomer& c) {
    Exec(db, QStringLiteral("insert into Customers(ID,DTD_Name,mobile,addr,DTD_FullCode,accGrp) "
                            "values(:id,:n,:m,:a,:code,:grp)"),
         {{"id", c.id}, {"n", c.name}, {"m", c.mobile}, {"a", c.address}, {"code", c.fullCode}, {"grp", c.accGrp}});
}

}  // namespace tolka::test
