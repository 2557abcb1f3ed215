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

bool isAmountField(const QString& f) {
    return f == QLatin1String("StuffPrice") || f == QLatin1String("DisPrice") || f == QLatin1String("TaxPrice") ||
           f == QLatin1String("StuffPriceSum") || f == QLatin1String("StuffPriceTotal");
}

}  // namespace

WorkingLinesModel::WorkingLinesModel(QSqlDatabase db, QString tempId, QObject* parent)
    : QSqlQueryModel(parent), db_(std::move(db)), tempId_(std::move(tempId)) {}

void WorkingLinesModel::refresh() {
    QSqlQuery q = Exec(db_, WorkingListSql(), {{"tempId", tempId_}});
    setQuery(std::move(q));
    while (canFetchMore()) fetchMore();
}

int WorkingLinesModel::columnOf(const QString& field) const { return record().indexOf(field); }

QVariant WorkingLinesModel::fieldAt(int row, const QString& field) const {
    const int c = columnOf(field);
    if (row < 0 || row >= rowCount() || c < 0) return {};
    return QSqlQueryModel::data(QSqlQueryModel::index(row, c), Qt::EditRole);
}

qint64 WorkingLinesModel::lineIdAt(int row) const { return IntOf(fieldAt(row, QStringLiteral("ID"))); }

QVariant WorkingLinesModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole) return QSqlQueryModel::data(index, role);
    const QVariant v = QSqlQueryModel::data(index, Qt::EditRole);
    const QString field = record().fieldName(index.column());
    if (field == QLatin1String("FinalCount")) return FormatCount(v);
    if (isAmountField(field)) return FormatAmount(v);
    return v;
}

QVariant WorkingLinesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
        const QString field = record().fieldName(section);
        if (role == FieldRole) return field;
        if (role == Qt::DisplayRole) return titles().value(field, field);
    }
    return QSqlQueryModel::headerData(section, orientation, role);
}

}  // namespace tolka::desk
