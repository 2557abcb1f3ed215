/*
 * A table model over the Customers table that reads rows lazily, with the ID in column 0 and the
 * name in column 1. reload keeps the connection and the row count. keyAt and nameAt read
 * fixed-size blocks in ID order on demand and cache them. The first text search through match
 * reads every row once, into ID-sorted arrays and their folded names. From then on lookups use
 * those arrays and the block cache is emptied. A row number is a position in ID order.
 */
#include "desk/CustomerListModel.h"

#include "common/ErrorLog.h"
#include "common/TextFold.h"
#include "store/Database.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>

#include <sqlite3.h>

namespace tolka::desk {

// On a DbError the reset is ended before rethrowing, so attached views are not left mid-reset and
// see zero rows.
void CustomerListModel::reload(const QSqlDatabase& db) {
    beginResetModel();
    db_ = db;
    blocks_.clear();
    all_ = {};
    folded_.clear();
    allRead_ = false;
    count_ = 0;
    try {
        QSqlQuery q = Exec(db_, QStringLiteral("select count(*) from Customers"));
        if (q.next()) count_ = q.value(0).toInt();
    } catch (const DbError&) {
        endResetModel();
        throw;
    }
    endResetModel();
}

int CustomerListModel::rowOf(qint64 id) const {
    if (id <= 0) return -1;
    if (allRead_) {
        // all_.ids is sorted because it was read in ID order. For ids 3, 7, 9: id 7 gives row 1,
        // and id 8 stops at 9 and gives -1.
        const auto it = std::lower_bound(all_.ids.cbegin(), all_.ids.cend(), id);
        return it != all_.ids.cend() && *it == id ? int(it - all_.ids.cbegin()) : -1;
    }
    try {
        // The stored order is the integer key's: the row is the number of customers before it.
        QSqlQuery q = Exec(db_, QStringLiteral("select (select count(*) from Customers where ID < :id), "
                                               "exists(select 1 from Customers where ID = :id)"),
                           {{"id", id}});
        if (!q.next() || !q.value(1).toBool()) return -1;
        const int row = q.value(0).toInt();
        // A customer added after reload can count to a row past count_, which the model does not
        // show, so it gives -1.
        return row < count_ ? row : -1;
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("CustomerList> ") + e.text());
        return -1;
    }
}

const CustomerListModel::Block& CustomerListModel::block(int b) const {
    if (auto it = blocks_.constFind(b); it != blocks_.constEnd()) return *it;
    Block out;
    try {
        // Block b holds rows b*kBlock onward. A short block, or one left empty by an error, is
        // still cached.
        QSqlQuery q = Exec(db_, QStringLiteral("select ID, DTD_Name from Customers order by ID limit :n offset :from"),
                           {{"n", kBlock}, {"from", b * kBlock}});
        while (q.next()) {
            out.ids.append(q.value(0).toLongLong());
            out.names.append(q.value(1).toString());
        }
    } catch (const DbError& e) {
        // Rows that cannot be read show empty; the next reload reads them again.
        WriteErrorLog(QStringLiteral("CustomerList> ") + e.text());
    }
    return *blocks_.insert(b, out);
}

void CustomerListModel::readAll() const {
    if (allRead_) return;
    // The flag is set first, so a failed read is not tried again until the next reload.
    allRead_ = true;
    all_.ids.reserve(count_);
    all_.names.reserve(count_);
    // Every name in one pass, from the connection's sqlite3 handle: a QVariant per value would
    // double the first search's wait.
    const QVariant handle = db_.driver() ? db_.driver()->handle() : QVariant();
    // Rows are read only when the driver's handle is a sqlite3 pointer; otherwise nothing is read
    // and the error is logged.
    auto* raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.data())
                                                                                : nullptr;
    sqlite3_stmt* st = nullptr;
    if (raw && sqlite3_prepare_v2(raw, "select ID, DTD_Name from Customers order by ID", -1, &st, nullptr) == SQLITE_OK) {
        // Reading stops at count_, so customers added since reload do not grow the arrays past the
        // model's rows.
        while (all_.ids.size() < count_ && sqlite3_step(st) == SQLITE_ROW) {
            all_.ids.append(sqlite3_column_int64(st, 0));
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            // A NULL name becomes an empty string. The byte count is passed, since names are not
            // read up to a terminator.
            all_.names.append(name ? QString::fromUtf8(name, sqlite3_column_bytes(st, 1)) : QString());
        }
        sqlite3_finalize(st);
    } else {
        WriteErrorLog(QStringLiteral("CustomerList> ") + (raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QStringLiteral("no store")));
    }
    // Folded once, so that a typed letter folds only what was typed.
    folded_.reserve(all_.names.size());
    for (const QString& name : all_.names) folded_.append(Folded(name));
    // The full arrays now answer every read, so the blocks are no longer needed.
    blocks_.clear();
}

qint64 CustomerListModel::keyAt(int row) const {
    if (row < 0 || row >= count_) return -1;
    if (allRead_) return row < all_.ids.size() ? all_.ids[row] : -1;
    // The row is split into a block and a slot: with a block size of 100, row 250 is slot 50 of
    // block 2.
    const Block& b = block(row / kBlock);
    const int at = row % kBlock;
    return at < b.ids.size() ? b.ids[at] : -1;
}

QString CustomerListModel::nameAt(int row) const {
    if (row < 0 || row >= count_) return {};
    if (allRead_) return row < all_.names.size() ? all_.names[row] : QString();
    const Block& b = block(row / kBlock);
    const int at = row % kBlock;
    return at < b.names.size() ? b.names[at] : QString();
}

QVariant CustomerListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count_) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    if (index.column() == 0) {
        const qint64 id = keyAt(index.row());
        return id > 0 ? QVariant(id) : QVariant();
    }
    return nameAt(index.row());
}

QModelIndexList CustomerListModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                         Qt::MatchFlags flags) const {
    const Qt::MatchFlags how = flags & Qt::MatchTypeMask;
    const bool textMatch = how == Qt::MatchStartsWith || how == Qt::MatchContains || how == Qt::MatchEndsWith ||
                           how == Qt::MatchFixedString;
    // Other columns and roles, non-text matching and recursive searches go to the base class's
    // match.
    if (start.column() != 1 || (role != Qt::DisplayRole && role != Qt::EditRole) || !textMatch ||
        (flags & Qt::MatchRecursive))
        return QAbstractTableModel::match(start, role, value, hits, flags);
    readAll();
    // Arabic and Persian forms of a letter, the digit sets and ZWNJ or space compare as one.
    const QString text = Folded(value.toString());
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList out;
    const int n = int(folded_.size());
    const int from = std::clamp(start.row(), 0, n);
    const bool wrap = flags & Qt::MatchWrap;
    // Without MatchWrap the scan runs from the clamped start to the end. With it, all n rows are
    // scanned, going back to row 0. A negative hits means no limit, and when n is 0 the loop never
    // runs, so the modulo never divides by zero.
    for (int k = 0; k < (wrap ? n : n - from) && (hits < 0 || out.size() < hits); ++k) {
        const int row = (from + k) % n;
        const QString& name = folded_[row];
        bool hit = false;
        switch (how) {
        case Qt::MatchStartsWith: hit = name.startsWith(text, cs); break;
        case Qt::MatchEndsWith: hit = name.endsWith(text, cs); break;
        case Qt::MatchContains: hit = name.contains(text, cs); break;
        // MatchFixedString compares the whole folded name with the folded value.
        default: hit = name.compare(text, cs) == 0; break;
        }
        if (hit) out.append(index(row, 1));
    }
    return out;
}

// The number of names held in memory, from the full arrays or else from the cached blocks.
int CustomerListModel::namesRead() const {
    if (allRead_) return int(all_.names.size());
    int n = 0;
    for (const Block& b : blocks_) n += int(b.names.size());
    return n;
}

}  // namespace tolka::desk
