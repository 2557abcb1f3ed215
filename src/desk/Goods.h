#pragma once
// The goods the desk sells and how a pick fills the entry panel: by barcode, by a goods button
// on the group pages, or from the goods search. Goods without a sale price never reach the desk
// by barcode or button.
#include "desk/DeskTypes.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::desk {

struct GoodsRow {
    qint64 ID = 0;
    QString STF_Code;
    QString STF_Name;
    QString STF_Barcode;
    qint64 STF_GRP = 0;
    qint64 STF_PartUnit = 0;
    qint64 STF_TotalUnit = 0;
    qint64 STF_BoxCount = 0;
    qint64 STF_WithoutTax = 0;
    qint64 STF_SalePrice = 0;
    qint64 STF_SalePrice2 = 0;
    qint64 STF_BuyPrice = 0;
    double STF_BarcodePerc = 0;
    double STF_Remain = 0;
    double STF_PerCost = 0;  // only the goods search carries it; a desk pick keeps 0
};

// Goods whose STF_Barcode equals the trimmed text, newest first. A quote in the barcode is just
// a character of it.
QList<GoodsRow> FindGoodsByBarcode(const QSqlDatabase& db, const QString& barcode);

// The goods with this ID among the goods the desk sells (sale price not 0).
std::optional<GoodsRow> SaleGoodsById(const QSqlDatabase& db, qint64 id);
// The goods with this ID whatever its price, STF_PerCost included (goods search picks).
std::optional<GoodsRow> AnyGoodsById(const QSqlDatabase& db, qint64 id);

// The StuffDetails name of a unit, or the empty text when there is none.
QString UnitName(const QSqlDatabase& db, qint64 unitId);

enum class PickSource { DeskList, Search };

// The entry panel filled from a goods row. `count` is the proposed count; the box count is 0.
// A desk pick keeps PerCost 0; a search pick takes STF_PerCost and the part-unit ID.
SelectedStuff SelectedFromGoods(const QSqlDatabase& db, const GoodsRow& row, PickSource source, double count);

// Goods group pages: the top-level groups (type 8) in stored order.
struct GoodsGroup {
    qint64 ID = 0;
    QString STFD_Name;
};
QList<GoodsGroup> LoadGoodsGroups(const QSqlDatabase& db);

// What a goods button shows: name, price note and its key.
struct GoodsButtonData {
    qint64 ID = 0;
    QString STF_Name;
    qint64 STF_SalePrice = 0;
};
// The goods of one group that the desk sells, newest first; with `limit` > 0 at most that many,
// and with `belowId` > 0 only goods with a lower ID (the next part after the one read before).
QList<GoodsButtonData> LoadGroupGoods(const QSqlDatabase& db, qint64 groupId, qint64 belowId = 0, int limit = 0);

// Size and placement of goods buttons on a page of the given client width: square buttons of
// trunc(width / 15) + 50 pixels, as many per row as width / button width rounds to.
struct GoodsButtonGrid {
    int size = 0;
    int captionPointSize = 0;
    int notePointSize = 0;
    int perRow = 1;
    int left(int index) const { return (index % perRow) * size; }
    int top(int index) const { return (index / perRow) * size; }
};
GoodsButtonGrid GoodsButtonLayout(int clientWidth);

}  // namespace tolka::desk
