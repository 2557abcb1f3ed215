/*
 * Reads goods from the Stuff table and unit and group names from StuffDetails, and turns a goods
 * row into the entry panel's SelectedStuff. Every goods query selects the shared column list and
 * maps each result row through goodsFrom. SelectedFromGoods then reads the part and box unit
 * names, so each pick makes two more lookups. GoodsButtonLayout is pure arithmetic on the window
 * width and touches no store.
 */
#include "desk/Goods.h"

#include "common/TextFold.h"

#include "desk/LineMath.h"
#include "store/SqlValues.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace tolka::desk {
namespace {

// The same columns serve all three goods queries; only AnyGoodsById appends STF_PerCost after
// them.
const QString kGoodsColumns = QStringLiteral(
    "ID,STF_Code,STF_Name,STF_Barcode,STF_GRP,STF_PartUnit,STF_TotalUnit,STF_BoxCount,STF_WithoutTax,"
    "STF_SalePrice,STF_SalePrice2,STF_BuyPrice,STF_BarcodePerc,STF_Remain");

// `withPerCost` must be true only when the query selected STF_PerCost, as AnyGoodsById does;
// otherwise the column is not read and PerCost keeps its default.
GoodsRow goodsFrom(const QSqlQuery& q, bool withPerCost) {
    GoodsRow r;
    r.ID = IntCol(q, "ID");
    r.STF_Code = TextCol(q, "STF_Code");
    r.STF_Name = TextCol(q, "STF_Name");
    r.STF_Barcode = TextCol(q, "STF_Barcode");
    r.STF_GRP = IntCol(q, "STF_GRP");
    r.STF_PartUnit = IntCol(q, "STF_PartUnit");
    r.STF_TotalUnit = IntCol(q, "STF_TotalUnit");
    r.STF_BoxCount = IntCol(q, "STF_BoxCount");
    r.STF_WithoutTax = IntCol(q, "STF_WithoutTax");
    r.STF_SalePrice = IntCol(q, "STF_SalePrice");
    r.STF_SalePrice2 = IntCol(q, "STF_SalePrice2");
    r.STF_BuyPrice = IntCol(q, "STF_BuyPrice");
    r.STF_BarcodePerc = RealCol(q, "STF_BarcodePerc");
    r.STF_Remain = RealCol(q, "STF_Remain");
    if (withPerCost) r.STF_PerCost = RealCol(q, "STF_PerCost");
    return r;
}

}  // namespace

QList<GoodsRow> FindGoodsByBarcode(const QSqlDatabase& db, const QString& barcode) {
    // Stored as received, typed on whichever layout: either spelling of the digits finds it.
    const QString typed = barcode.trimmed();
    QSqlQuery q = Exec(db,
                       QStringLiteral("select ") + kGoodsColumns +
                           QStringLiteral(" from Stuff where STF_SalePrice <> 0 and (STF_Barcode = :b or STF_Barcode = :latin) "
                                          "ORDER BY ID DESC"),
                       {{"b", typed}, {"latin", LatinDigits(typed)}});
    // Goods with a zero sale price are never returned; several goods may share a barcode, newest
    // ID first, and an empty list means none matched.
    QList<GoodsRow> out;
    while (q.next()) out.append(goodsFrom(q, false));
    return out;
}

// Returns nullopt both for a missing ID and for goods whose sale price is zero.
std::optional<GoodsRow> SaleGoodsById(const QSqlDatabase& db, qint64 id) {
    QSqlQuery q = Exec(db,
                       QStringLiteral("select ") + kGoodsColumns +
                           QStringLiteral(" from Stuff where STF_SalePrice <> 0 and ID = :id"),
                       {{"id", id}});
    if (!q.next()) return std::nullopt;
    return goodsFrom(q, false);
}

// Unlike SaleGoodsById, there is no price filter here, and the row also carries STF_PerCost.
std::optional<GoodsRow> AnyGoodsById(const QSqlDatabase& db, qint64 id) {
    QSqlQuery q = Exec(db, QStringLiteral("select ") + kGoodsColumns + QStringLiteral(",STF_PerCost from Stuff where ID = :id"),
                       {{"id", id}});
    if (!q.next()) return std::nullopt;
    return goodsFrom(q, true);
}

QString UnitName(const QSqlDatabase& db, qint64 unitId) {
    QSqlQuery q = Exec(db, QStringLiteral("select STFD_Name from StuffDetails where ID=:ID"), {{"ID", unitId}});
    // A missing unit gives an empty name, which the labels below treat as "no unit".
    return q.next() ? TextOf(q.value(0)) : QString();
}

SelectedStuff SelectedFromGoods(const QSqlDatabase& db, const GoodsRow& row, PickSource source, double count) {
    SelectedStuff s;
    s.barcode = row.STF_Barcode;
    s.price = row.STF_SalePrice;
    s.secondPrice = QString::number(row.STF_SalePrice);
    s.stuffId = row.ID;
    s.discountPercent = row.STF_BarcodePerc;
    s.stuffCode = row.STF_Code;
    s.RemainStuffCount = row.STF_Remain;
    s.name = row.STF_Name;
    s.BuyPrice = row.STF_BuyPrice;
    s.SalePrice = row.STF_SalePrice;
    // Only a search pick takes the row's PerCost and part-unit ID; barcode and button picks leave
    // PerCost 0 and the unit ID empty.
    s.PerCost = source == PickSource::Search ? row.STF_PerCost : 0;
    s.countInBox = static_cast<int>(row.STF_BoxCount);
    s.withoutTax = static_cast<int>(row.STF_WithoutTax);
    if (source == PickSource::Search) s.partUnitId = QString::number(row.STF_PartUnit);
    s.count = count;
    // The box count always starts at 0, so a fresh pick never carries boxes from an earlier one.
    s.boxes = 0;

    s.partUnit = UnitName(db, row.STF_PartUnit);
    // For example, a part unit named U gives "تعداد جزء (U)".
    s.partLabel = s.partUnit.isEmpty() ? PlainPartLabel()
                                       : PlainPartLabel() + QStringLiteral(" (") + s.partUnit + QLatin1Char(')');
    s.boxUnit = UnitName(db, row.STF_TotalUnit);
    // Without a box unit the label is just "کل", not PlainBoxLabel. With a box count of 12, part
    // unit U and box unit B, it reads "کل (12 U در B)".
    s.boxLabel = s.boxUnit.isEmpty() ? QStringLiteral("کل")
                                     : QStringLiteral("کل (") + QString::number(row.STF_BoxCount) + QLatin1Char(' ') +
                                           s.partUnit + QStringLiteral(" در ") + s.boxUnit + QLatin1Char(')');
    return s;
}

QList<GoodsGroup> LoadGoodsGroups(const QSqlDatabase& db) {
    // Top-level groups only: StuffDetails rows of type 8 whose main and secondary groups are both
    // -1.
    QSqlQuery q = Exec(db, QStringLiteral("select ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP from StuffDetails "
                                          "where STFD_Typ = 8 and STFD_MainGRP = -1 and STFD_Sec1GRP = -1"));
    QList<GoodsGroup> out;
    while (q.next()) out.append({IntOf(q.value(0)), TextOf(q.value(1))});
    return out;
}

QList<GoodsButtonData> LoadGroupGoods(const QSqlDatabase& db, qint64 groupId, qint64 belowId, int limit) {
    // The part after `belowId` as a range of the group's index, not a skip over what came before.
    QSqlQuery q = Exec(db,
                       QStringLiteral("select ID,STF_Name,STF_SalePrice from Stuff where STF_SalePrice <> 0 and "
                                      "STF_GRP = :g") +
                           (belowId > 0 ? QStringLiteral(" and ID < :below") : QString()) +
                           QStringLiteral(" ORDER BY ID DESC LIMIT :limit"),
                       {{"g", groupId}, {"below", belowId}, {"limit", limit > 0 ? limit : -1}});
    QList<GoodsButtonData> out;
    while (q.next()) out.append({IntOf(q.value(0)), TextOf(q.value(1)), IntOf(q.value(2))});
    return out;
}

GoodsButtonGrid GoodsButtonLayout(int clientWidth) {
    GoodsButtonGrid g;
    // A negative width counts as 0. A width of 1200 gives a button size of 1200/15+50 = 130.
    g.size = std::max(0, clientWidth) / 15 + 50;
    g.captionPointSize = static_cast<int>(TruncRatio(Wide(g.size) * 10, 85));
    g.notePointSize = g.captionPointSize + 5;
    // The caption size is derived from size×10/85, and the note size is always 5 points larger.
    // There is at least one button per row, even when the width is 0.
    g.perRow = std::max<qint64>(1, RoundRatio(std::max(0, clientWidth), g.size));
    return g;
}

}  // namespace tolka::desk
