/*
 * Runs the working-lines statement for one terminal (its tempId) and presents the rows as a flat
 * table for the grid. refresh() reads the whole list into fresh rows, then either resets the model
 * or reports row-level changes by walking the old and new rows in step by line ID. The other
 * methods read only from the stored rows and field names. data() formats counts and amounts for
 * display and gives raw values for editing. headerData() gives each column's title or, under
 * FieldRole, its field name.
 */
#include "desk/WorkingLinesModel.h"

#include "desk/DisplayFormats.h"
#include "store/SqlValues.h"
#include "desk/WorkingLines.h"
#include "store/Database.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tolka::desk {
namespace {

// Maps each field name to its column title. The map is built once, on the first call. headerData
// falls back to the field name itself for any field that is not listed here.
const QHash<QString, QString>& titles() {
    static const QHash<QString, QString> t{
        {QStringLiteral("StuffCode"), QStringLiteral("کد کالا")},
        {QStringLiteral("StuffName"), QStringLiteral("نام کالا")},
        {QStringLiteral("FinalCount"), QStringLiteral("تعداد")},
        {QStringLiteral("StuffCount"), QStringLiteral("تعداد جزء")},
        {QStringLiteral("StuffBox"), QStringLiteral("تعداد کل")},
        {QStringLiteral("StuffUnit"), QStringLiteral("واحد")},
        {QStringLiteral("StuffPrice"), QStringLiteral("قیمت فروش")},
        {QStringLiteral("DisPrice"), QStringLiteral("تخفیف")},
        {QStringLiteral("TaxPrice"), QStringLiteral("ارزش افزوده")},
        {QStringLiteral("StuffPriceSum"), QStringLiteral("جمع")},
        {QStringLiteral("StuffDes"), QStringLiteral("توضیحات")},
        // The rest are offered by the column chooser only, under names a cashier can read.
        {QStringLiteral("ID"), QStringLiteral("شناسه ردیف")},
        {QStringLiteral("DateCreated"), QStringLiteral("تاریخ ثبت")},
        {QStringLiteral("TimeCreated"), QStringLiteral("ساعت ثبت")},
        {QStringLiteral("UserCreated"), QStringLiteral("کاربر ثبت کننده")},
        {QStringLiteral("StuffID"), QStringLiteral("شناسه کالا")},
        {QStringLiteral("countInBox"), QStringLiteral("تعداد در کارتن")},
        {QStringLiteral("StuffPrice2"), QStringLiteral("قیمت فروش دوم")},
        {QStringLiteral("StuffPrice2Sum"), QStringLiteral("جمع با قیمت دوم")},
        {QStringLiteral("STF_SalePrice"), QStringLiteral("قیمت فروش کالا")},
        {QStringLiteral("STF_BuyPrice"), QStringLiteral("قیمت خرید")},
        {QStringLiteral("STF_PerCost"), QStringLiteral("درصد هزینه")},
        {QStringLiteral("RemainStuffCount"), QStringLiteral("موجودی")},
        {QStringLiteral("TotalUnit"), QStringLiteral("واحد کل")},
        {QStringLiteral("tempId"), QStringLiteral("شناسه دستگاه")},
    };
    return t;
}

// Fields whose display text goes through FormatAmount; every other field except FinalCount is
// shown as its raw value.
bool isAmountField(const QString& f) {
    return f == QLatin1String("StuffPrice") || f == QLatin1String("DisPrice") || f == QLatin1String("TaxPrice") ||
           f == QLatin1String("StuffPriceSum") || f == QLatin1String("StuffPriceTotal");
}

}  // namespace

// No query runs here, so the model has no columns and no rows until the first refresh().
WorkingLinesModel::WorkingLinesModel(QSqlDatabase db, QString tempId, QObject* parent)
    : QAbstractTableModel(parent), db_(std::move(db)), tempId_(std::move(tempId)) {}

qint64 WorkingLinesModel::idOf(const Row& r) const { return idColumn_ >= 0 ? IntOf(r.at(idColumn_)) : 0; }

// Called after every change to the lines. Each call re-reads every row, and on the first call it
// also learns the columns that columnCount, record and headerData report.
void WorkingLinesModel::refresh() {
    QSqlQuery q = Exec(db_, WorkingListSql(), {{"tempId", tempId_}});
    QSqlRecord fields = q.record();
    // Blanks the values so the kept record carries field names only; the comparison below is by
    // name and count.
    for (int c = 0; c < fields.count(); ++c) fields.setValue(c, QVariant());
    const int columns = fields.count();
    QVector<Row> fresh;
    fresh.reserve(rows_.size() + 1);
    while (q.next()) {
        Row r(columns);
        for (int c = 0; c < columns; ++c) r[c] = q.value(c);
        fresh.append(std::move(r));
    }
    // The first refresh always resets, because loaded_ is still false. So does any change in the
    // number, order or names of the columns, because row indices into the old layout would no
    // longer hold.
    bool sameFields = loaded_ && fields.count() == fields_.count();
    for (int c = 0; sameFields && c < columns; ++c) sameFields = fields.fieldName(c) == fields_.fieldName(c);
    // The lines in ID order on both sides: the rows that came and went, by one walk along both.
    int comings = 0;
    if (sameFields) {
        // Counts rows that appear in only one list. For example, old IDs 1,2,3 against new IDs
        // 1,3,4: 1 matches, 2 is below 3 and counts as gone, 3 matches, and 4 is left over as new,
        // giving comings = 2. The walk relies on both lists being in ascending ID order.
        for (qsizetype i = 0, j = 0; i < rows_.size() || j < fresh.size();) {
            const bool oldLeft = i < rows_.size(), newLeft = j < fresh.size();
            if (oldLeft && newLeft && idOf(rows_.at(i)) == idOf(fresh.at(j))) {
                ++i, ++j;
                continue;
            }
            ++comings;
            // The side holding the smaller ID has a line the other side lacks, so only that side
            // advances.
            if (oldLeft && (!newLeft || idOf(rows_.at(i)) < idOf(fresh.at(j))))
                ++i;
            else
                ++j;
        }
    }
    // Row by row costs the grid a step per row; many at once are cheaper as one reset.
    if (!sameFields || comings > 8) {
        // The ID column is looked up again because the fields may have changed. Without an ID
        // column, idOf gives 0 for every row.
        beginResetModel();
        fields_ = fields;
        idColumn_ = fields_.indexOf(QStringLiteral("ID"));
        rows_ = std::move(fresh);
        loaded_ = true;
        ++resets_;
        endResetModel();
        return;
    }
    const int last = columns - 1;
    qsizetype r = 0;
    // Same walk as the count above, but it edits rows_ in place. After a removal, r stays put
    // because the next old row has moved into that index. An insert lands at r, before the old row
    // with the larger ID.
    for (qsizetype j = 0; r < rows_.size() || j < fresh.size();) {
        const bool oldLeft = r < rows_.size(), newLeft = j < fresh.size();
        if (oldLeft && newLeft && idOf(rows_.at(r)) == idOf(fresh.at(j))) {
            // Whole-row comparison: an unchanged line emits nothing, so the grid repaints only the
            // rows that changed.
            if (rows_.at(r) != fresh.at(j)) {
                rows_[r] = std::move(fresh[j]);
                emit dataChanged(index(int(r), 0), index(int(r), last));
            }
            ++r, ++j;
        } else if (oldLeft && (!newLeft || idOf(rows_.at(r)) < idOf(fresh.at(j)))) {
            beginRemoveRows({}, int(r), int(r));
            rows_.removeAt(r);
            endRemoveRows();
        } else {
            beginInsertRows({}, int(r), int(r));
            rows_.insert(r, std::move(fresh[j]));
            endInsertRows();
            ++r, ++j;
        }
    }
}

// A flat table: any valid parent has no children.
int WorkingLinesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int WorkingLinesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : fields_.count(); }

int WorkingLinesModel::columnOf(const QString& field) const { return fields_.indexOf(field); }

// Returns null for a row outside the list or a field the statement does not give.
QVariant WorkingLinesModel::fieldAt(int row, const QString& field) const {
    const int c = columnOf(field);
    if (row < 0 || row >= rowCount() || c < 0) return {};
    return rows_.at(row).at(c);
}

qint64 WorkingLinesModel::lineIdAt(int row) const { return row >= 0 && row < rows_.size() ? idOf(rows_.at(row)) : 0; }

// Roles other than display and edit get null. The edit role returns the stored value unformatted,
// and display formats FinalCount and the amount fields.
QVariant WorkingLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= fields_.count()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const QVariant& v = rows_.at(index.row()).at(index.column());
    if (role == Qt::EditRole) return v;
    const QString field = fields_.fieldName(index.column());
    if (field == QLatin1String("FinalCount")) return FormatCount(v);
    if (isAmountField(field)) return FormatAmount(v);
    return v;
}

// FieldRole yields the field's name, so callers can find a column by field even after its section
// has been moved. The display role yields the title.
QVariant WorkingLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        const QString field = record().fieldName(section);
        if (role == FieldRole) return field;
        if (role == Qt::DisplayRole) return titles().value(field, field);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace tolka::desk
