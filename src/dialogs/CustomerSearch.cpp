#include "dialogs/CustomerSearch.h"

#include "common/TextFold.h"
#include "desk/DisplayFormats.h"
#include "store/SqlValues.h"
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace tolka::dialogs {
namespace {

struct Column {
    const char* field;
    const char* title;
};
// Column 0 of the statement is the ID; the grid shows the three after it.
const Column kColumns[] = {{"DTD_Name", "نام مشتری"}, {"RemainAcc", "مانده"}, {"mobile", "تلفن همراه"}};
constexpr int kShown = 3;

}  // namespace

CustomerSearchModel::CustomerSearchModel(QSqlDatabase db, QObject* parent)
    : QAbstractTableModel(parent), db_(std::move(db)) {
    connect(&rows_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&rows_, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(&rows_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { beginInsertRows({}, first, last); });
    connect(&rows_, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
}

void CustomerSearchModel::search(const QString& text) {
    // The folded text in the folded name: "علي" finds "علی", "09" finds "۰۹".
    const QString t = Folded(text);
    if (!t.isEmpty()) RegisterFoldFunction(db_);
    // Digits alone are a mobile number (or a part of one) as well as a name.
    const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const QString where = t.isEmpty() ? QString()
                          : digits    ? QStringLiteral(" WHERE tolka_contains(DTD_Name, :p) OR instr(mobile, :m) > 0")
                                      : QStringLiteral(" WHERE tolka_contains(DTD_Name, :p)");
    auto bind = [&](QSqlQuery& q) {
        if (!t.isEmpty()) q.bindValue(QStringLiteral(":p"), t);
        if (digits) q.bindValue(QStringLiteral(":m"), t);
    };
    QSqlQuery count = Prepare(db_, QStringLiteral("SELECT count(*) FROM Customers") + where);
    bind(count);
    ExecPrepared(count);
    count_ = count.next() ? static_cast<int>(count.value(0).toLongLong()) : 0;

    QSqlQuery q = Prepare(db_, QStringLiteral("SELECT ID, DTD_Name, RemainAcc, mobile FROM Customers") + where);
    bind(q);
    ExecPrepared(q);
    rows_.setQuery(std::move(q));
}

qint64 CustomerSearchModel::idAt(int row) const {
    if (row < 0 || row >= rows_.rowCount()) return -1;
    const QVariant v = rows_.data(rows_.index(row, 0));
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok && !v.isNull() ? id : -1;
}

int CustomerSearchModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_.rowCount(); }

int CustomerSearchModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kShown; }

bool CustomerSearchModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && rows_.canFetchMore();
}

void CustomerSearchModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid()) rows_.fetchMore();
}

QVariant CustomerSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= kShown) return {};
    const QVariant v = rows_.data(rows_.index(index.row(), index.column() + 1));
    if (role == Qt::EditRole) return v;
    if (role != Qt::DisplayRole) return {};
    if (index.column() == 1) return desk::FormatAmount(v);
    return TextOf(v);
}

QVariant CustomerSearchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kShown)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return QString::fromUtf8(kColumns[section].title);
    if (role == kFieldNameRole) return QString::fromLatin1(kColumns[section].field);
    return {};
}

}  // namespace tolka::dialogs
