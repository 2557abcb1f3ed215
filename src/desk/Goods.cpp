#include "desk/Goods.h"

#include "desk/LineMath.h"
#include "desk/SqlValues.h"
#include "store/Database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>

#include <sqlite3.h>

namespace tolka::desk {
namespace {

const QString kGoodsColumns = QStringLiteral(
    "ID,STF_Code,STF_Name,STF_Barcode,STF_GRP,STF_PartUnit,STF_TotalUnit,STF_BoxCount,STF_WithoutTax,"
    "STF_SalePrice,STF_SalePrice2,STF_BuyPrice,STF_BarcodePerc,STF_Remain");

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
    QSqlQuery q = Exec(db,
                       QStringLiteral("select ") + kGoodsColumns +
                           QStringLiteral(" from Stuff where STF_SalePrice <> 0 and STF_Barcode = :b ORDER BY ID DESC"),
                       {{"b", barcode.trimmed()}});
    QList<GoodsRow> out;
    while (q.next()) out.append(goodsFrom(q, false));
    return out;
}

std::optional<GoodsRow> SaleGoodsById(const QSqlDatabase& db, qint64 id) {
    QSqlQuery q = Exec(db,
                       QStringLiteral("select ") + kGoodsColumns +
                           QStringLiteral(" from Stuff where STF_SalePrice <> 0 and ID = :id"),
                       {{"id", id}});
    if (!q.next()) return std::nullopt;
    return goodsFrom(q, false);
}

std::optional<GoodsRow> AnyGoodsById(const QSqlDatabase& db, qint64 id) {
    QSqlQuery q = Exec(db, QStringLiteral("select ") + kGoodsColumns + QStringLiteral(",STF_PerCost from Stuff where ID = :id"),
                       {{"id", id}});
    if (!q.next()) return std::nullopt;
    return goodsFrom(q, true);
}

QString UnitName(const QSqlDatabase& db, qint64 unitId) {
    QSqlQuery q = Exec(db, QStringLiteral("select STFD_Name from StuffDetails where ID=:ID"), {{"ID", unitId}});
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
    s.PerCost = source == PickSource::Search ? row.STF_PerCost : 0;
    s.countInBox = static_cast<int>(row.STF_BoxCount);
    s.withoutTax = static_cast<int>(row.STF_WithoutTax);
    if (source == PickSource::Search) s.partUnitId = QString::number(row.STF_PartUnit);
    s.count = count;
    s.boxes = 0;

    s.partUnit = UnitName(db, row.STF_PartUnit);
    s.partLabel = s.partUnit.isEmpty() ? PlainPartLabel()
                                       : PlainPartLabel() + QStringLiteral(" (") + s.partUnit + QLatin1Char(')');
    s.boxUnit = UnitName(db, row.STF_TotalUnit);
    s.boxLabel = s.boxUnit.isEmpty() ? QStringLiteral("کل")
                                     : QStringLiteral("کل (") + QString::number(row.STF_BoxCount) + QLatin1Char(' ') +
                                           s.partUnit + QStringLiteral(" در ") + s.boxUnit + QLatin1Char(')');
    return s;
}

QList<GoodsGroup> LoadGoodsGroups(const QSqlDatabase& db) {
    QSqlQuery q = Exec(db, QStringLiteral("select ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP from StuffDetails "
                                          "where STFD_Typ = 8 and STFD_MainGRP = -1 and STFD_Sec1GRP = -1"));
    QList<GoodsGroup> out;
    while (q.next()) out.append({IntOf(q.value(0)), TextOf(q.value(1))});
    return out;
}

QList<GoodsButtonData> LoadGroupGoods(const QSqlDatabase& db, qint64 groupId) {
    const QString sql = QStringLiteral("select ID,STF_Name,STF_SalePrice from Stuff where STF_SalePrice <> 0 and "
                                       "STF_GRP = :g ORDER BY ID DESC");
    QList<GoodsButtonData> out;
    // A group of tens of thousands of goods: read from the connection's sqlite3 handle, a few
    // times faster than a QVariant per value; values read as IntOf/TextOf read them.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    auto* raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.data())
                                                                                : nullptr;
    sqlite3_stmt* st = nullptr;
    if (!raw || sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        QSqlQuery q = Exec(db, sql, {{"g", groupId}});
        while (q.next()) out.append({IntOf(q.value(0)), TextOf(q.value(1)), IntOf(q.value(2))});
        return out;
    }
    auto intAt = [st](int c) -> qint64 {
        switch (sqlite3_column_type(st, c)) {
        case SQLITE_INTEGER: return sqlite3_column_int64(st, c);
        case SQLITE_NULL: return 0;
        case SQLITE_FLOAT: return IntOf(sqlite3_column_double(st, c));
        default: return IntOf(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c)));
        }
    };
    sqlite3_bind_int64(st, 1, groupId);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out.append({intAt(0), name ? QString::fromUtf8(name, sqlite3_column_bytes(st, 1)) : QString(), intAt(2)});
    }
    const QString err = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(raw));
    sqlite3_finalize(st);
    if (!err.isEmpty()) throw DbError(err);
    return out;
}

GoodsButtonGrid GoodsButtonLayout(int clientWidth) {
    GoodsButtonGrid g;
    g.size = std::max(0, clientWidth) / 15 + 50;
    g.captionPointSize = static_cast<int>(TruncRatio(Wide(g.size) * 10, 85));
    g.notePointSize = g.captionPointSize + 5;
    g.perRow = std::max<qint64>(1, RoundRatio(std::max(0, clientWidth), g.size));
    return g;
}

}  // namespace tolka::desk
