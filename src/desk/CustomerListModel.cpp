#include "desk/CustomerListModel.h"

#include "store/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace tolka::desk {

void CustomerListModel::reload(const QSqlDatabase& db) {
    beginResetModel();
    db_ = db;
    ids_.clear();
    blocks_.clear();
    allNames_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select ID from Customers order by ID"))) {
        endResetModel();
        throw DbError(q.lastError().text());
    }
    while (q.next()) ids_.append(q.value(0).toLongLong());
    endResetModel();
}

int CustomerListModel::rowOf(qint64 id) const {
    if (id <= 0) return -1;
    const auto it = std::lower_bound(ids_.cbegin(), ids_.cend(), id);
    return it != ids_.cend() && *it == id ? int(it - ids_.cbegin()) : -1;
}

void CustomerListModel::readBlock(int block) const {
    const int first = block * kBlock;
    const int last = std::min<int>(first + kBlock, ids_.size()) - 1;
    QStringList names;
    names.reserve(last - first + 1);
    try {
        QSqlQuery q = Exec(db_, QStringLiteral("select ID, DTD_Name from Customers where ID between :a and :b order by ID"),
                           {{"a", ids_[first]}, {"b", ids_[last]}});
        // Matched by ID: a row gone since the list was read keeps an empty name.
        int row = first;
        while (q.next() && row <= last) {
            const qint64 id = q.value(0).toLongLong();
            while (row <= last && ids_[row] < id) {
                names.append(QString());
                ++row;
            }
            if (row <= last && ids_[row] == id) {
                names.append(q.value(1).toString());
                ++row;
            }
        }
    } catch (const DbError&) {
        // an unreadable block shows empty names; the next reload reads it again
    }
    while (names.size() < last - first + 1) names.append(QString());
    blocks_.insert(block, names);
}

void CustomerListModel::readAllNames() const {
    if (!allNames_.isEmpty() || ids_.isEmpty()) return;
    QStringList names;
    names.reserve(ids_.size());
    for (int b = 0, n = int((ids_.size() + kBlock - 1) / kBlock); b < n; ++b) {
        if (!blocks_.contains(b)) {
            // The rest in one pass rather than block by block.
            const int first = b * kBlock;
            try {
                QSqlQuery q(db_);
                q.setForwardOnly(true);
                q.prepare(QStringLiteral("select ID, DTD_Name from Customers where ID >= :a order by ID"));
                q.bindValue(QStringLiteral(":a"), ids_[first]);
                ExecPrepared(q);
                int row = first;
                while (q.next() && row < ids_.size()) {
                    const qint64 id = q.value(0).toLongLong();
                    while (row < ids_.size() && ids_[row] < id) {
                        names.append(QString());
                        ++row;
                    }
                    if (row < ids_.size() && ids_[row] == id) {
                        names.append(q.value(1).toString());
                        ++row;
                    }
                }
            } catch (const DbError&) {
            }
            break;
        }
        names += blocks_.value(b);
    }
    while (names.size() < ids_.size()) names.append(QString());
    allNames_ = std::move(names);
    blocks_.clear();
}

QString CustomerListModel::nameAt(int row) const {
    if (row < 0 || row >= ids_.size()) return {};
    if (!allNames_.isEmpty()) return allNames_[row];
    const int block = row / kBlock;
    if (!blocks_.contains(block)) readBlock(block);
    return blocks_[block][row - block * kBlock];
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ids_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == 0) return ids_[index.row()];
    return nameAt(index.row());
}

QModelIndexList CustomerListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    const bool textMatch = how == Qt::MatchStartsWith || how == Qt::MatchContains || how == Qt::MatchEndsWith ||
                           how == Qt::MatchFixedString;
    if (start.column() != 1 || (role != Qt::DisplayRole && role != Qt::EditRole) || !textMatch ||
        (flags & Qt::MatchRecursive))
        return QAbstractTableModel::match(start, role, value, hits, flags);
    readAllNames();
    const QString text = value.toString();
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList out;
    const int n = int(ids_.size());
    const int from = std::clamp(start.row(), 0, n);
    const bool wrap = flags & Qt::MatchWrap;
    for (int k = 0; k < (wrap ? n : n - from) && (hits < 0 || out.size() < hits); ++k) {
        const int row = (from + k) % n;
        const QString& name = allNames_[row];
        bool hit = false;
        switch (how) {
        case Qt::MatchStartsWith: hit = name.startsWith(text, cs); break;
        case Qt::MatchEndsWith: hit = name.endsWith(text, cs); break;
        case Qt::MatchContains: hit = name.contains(text, cs); break;
        default: hit = name.compare(text, cs) == 0; break;
        }
        if (hit) out.append(index(row, 1));
    }
    return out;
}

int CustomerListModel::namesRead() const {
    if (!allNames_.isEmpty()) return int(allNames_.size());
    int n = 0;
    for (const QStringList& b : blocks_) n += int(b.size());
    return n;
}

}  // namespace tolka::desk
