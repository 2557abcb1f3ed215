#include "dialogs/CustomerSearch.h"

#include "common/TextFold.h"
#include "desk/DisplayFormats.h"
#include "store/SqlValues.h"
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"

#include <QSqlError>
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
    : QAbstractTableModel(parent), db_(std::move(db)) {}

void CustomerSearchModel::load() {
    allIds_.clear();
    names_.clear();
    mobiles_.clear();
    nameStart_ = {0};
    mobileStart_ = {0};
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID, DTD_Name, mobile FROM Customers ORDER BY ID"))) throw DbError(q.lastError().text());
    while (q.next()) {
        allIds_.append(q.value(0).toLongLong());
        // Folded once here: a keystroke folds only what was typed. A name without a value
        // contains nothing, as an empty one.
        AppendFolded(q.value(1).toString(), names_);
        nameStart_.append(names_.size());
        mobiles_ += q.value(2).toString();
        mobileStart_.append(mobiles_.size());
    }
    ++loads_;
}

void CustomerSearchModel::search(const QString& text) {
    // The folded text in the folded name: "علي" finds "علی", "09" finds "۰۹".
    const QString t = Folded(text);
    // Digits alone are a mobile number (or a part of one) as well as a name.
    const bool digits = !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // Customers added or removed since the read (a download) are read again. The newest
    // customer is one step of the ID's tree; counting them all (a walk along an index) only
    // when another connection wrote since the last count, or the newest changed.
    QSqlQuery newestQuery = Exec(db_, QStringLiteral("SELECT coalesce(max(ID), 0) FROM Customers"));
    const qint64 newest = newestQuery.next() ? newestQuery.value(0).toLongLong() : 0;
    QSqlQuery versionQuery = Exec(db_, QStringLiteral("PRAGMA data_version"));
    const qint64 version = versionQuery.next() ? versionQuery.value(0).toLongLong() : -1;
    if (newest != loadedNewest_ || version != countedVersion_) {
        QSqlQuery countQuery = Exec(db_, QStringLiteral("SELECT count(*) FROM Customers"));
        const qint64 count = countQuery.next() ? countQuery.value(0).toLongLong() : 0;
        countedVersion_ = version;
        if (count != loadedCount_ || newest != loadedNewest_) {
            load();
            loadedCount_ = count;
            loadedNewest_ = newest;
        }
    }
    QVector<qint64> found;
    if (t.isEmpty()) {
        found = allIds_;
    } else {
        const QStringView names(names_), mobiles(mobiles_);
        for (qsizetype i = 0; i < allIds_.size(); ++i) {
            if (names.mid(nameStart_[i], nameStart_[i + 1] - nameStart_[i]).contains(t) ||
                (digits && mobiles.mid(mobileStart_[i], mobileStart_[i + 1] - mobileStart_[i]).contains(t)))
                found.append(allIds_[i]);
        }
    }
    beginResetModel();
    ids_ = std::move(found);
    count_ = static_cast<int>(ids_.size());
    cache_.clear();
    endResetModel();
}

qint64 CustomerSearchModel::idAt(int row) const { return row >= 0 && row < ids_.size() ? ids_.at(row) : -1; }

int CustomerSearchModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : static_cast<int>(ids_.size()); }

int CustomerSearchModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kShown; }

const QVector<QVariant>& CustomerSearchModel::rowAt(int row) const {
    const qint64 id = idAt(row);
    if (auto it = cache_.constFind(id); it != cache_.constEnd()) return it.value();
    // The page around the row in one statement; the grid asks row by row as it paints.
    if (cache_.size() > 4096) cache_.clear();
    constexpr int kPage = 64;
    const int first = (row / kPage) * kPage;
    const int last = std::min<int>(first + kPage, static_cast<int>(ids_.size()));
    QStringList marks;
    for (int i = first; i < last; ++i) marks.append(QStringLiteral(":i%1").arg(i - first));
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("SELECT ID, DTD_Name, RemainAcc, mobile FROM Customers WHERE ID IN (") +
              marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (int i = first; i < last; ++i) q.bindValue(QStringLiteral(":i%1").arg(i - first), ids_.at(i));
    if (q.exec())
        while (q.next()) cache_.insert(q.value(0).toLongLong(), {q.value(1), q.value(2), q.value(3)});
    // A customer gone from the store since the search shows as an empty row.
    auto it = cache_.constFind(id);
    if (it == cache_.constEnd()) it = cache_.insert(id, QVector<QVariant>(kShown));
    return it.value();
}

QVariant CustomerSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= kShown) return {};
    if (index.row() >= ids_.size()) return {};
    const QVariant v = rowAt(index.row()).at(index.column());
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
