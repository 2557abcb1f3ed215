/*
 * Reads a whole result set through the SQLite C API instead of QSqlQuery. It takes the raw handle
 * from the Qt driver, prepares the SQL and binds the named values by type. It then steps through
 * every row into one flat vector, row after row, and swaps this into the model inside a reset.
 * data() and value() find a cell at row × column count + column; for example, row 2, column 1 of a
 * 5-column result is cell 11.
 */
#include "dialogs/FactorListModel.h"

#include "store/Database.h"

#include <QSqlDriver>
#include <memory>
#include <sqlite3.h>

namespace tolka {

void FactorListModel::load(const QSqlDatabase& db, const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
    sqlite3* raw = nullptr;
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Only a driver whose handle type is "sqlite3*" gives a handle; any other driver leads to the
    // DbError below.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) raw = *static_cast<sqlite3* const*>(handle.constData());
    if (!raw) throw DbError(QStringLiteral("the store has no SQLite handle"));
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(raw, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
    // Finalizes the statement on every exit, including the throws that follow.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> own(st, sqlite3_finalize);
    for (const auto& [name, value] : binds) {
        // A name must be spelled as in the SQL, with its prefix. An unknown name gives index 0 and
        // is skipped without error.
        const int at = sqlite3_bind_parameter_index(st, name.toUtf8().constData());
        if (at == 0) continue;
        // A null QVariant binds NULL whatever its type. Integers and bools bind as int64, doubles
        // as doubles, and anything else as its string.
        switch (value.isNull() ? QMetaType::UnknownType : value.typeId()) {
            case QMetaType::UnknownType: sqlite3_bind_null(st, at); break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool: sqlite3_bind_int64(st, at, value.toLongLong()); break;
            case QMetaType::Double: sqlite3_bind_double(st, at, value.toDouble()); break;
            default: {
                const QByteArray u = value.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since u is destroyed at the end of
                // this block.
                sqlite3_bind_text(st, at, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            }
        }
    }
    QStringList names;
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c) names << QString::fromUtf8(sqlite3_column_name(st, c));
    std::vector<QVariant> cells;
    int rows = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: cells.emplace_back(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: cells.emplace_back(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                    cells.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                         sqlite3_column_bytes(st, c)));
                    break;
                case SQLITE_BLOB:
                    cells.emplace_back(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
                    break;
                // A SQL NULL becomes an invalid QVariant.
                default: cells.emplace_back(); break;
            }
        }
        ++rows;
    }
    // A failed step throws before the reset, so the model keeps the rows of the previous load.
    if (rc != SQLITE_DONE) throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
    beginResetModel();
    names_ = std::move(names);
    cells_ = std::move(cells);
    rows_ = rows;
    endResetModel();
}

void FactorListModel::clear() {
    beginResetModel();
    // names_ is kept, so the columns stay while there are no rows.
    cells_.clear();
    rows_ = 0;
    endResetModel();
}

int FactorListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int FactorListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(names_.size()); }

QVariant FactorListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= names_.size()) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return cells_[size_t(index.row()) * size_t(names_.size()) + size_t(index.column())];
}

QVariant FactorListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < names_.size())
        return names_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

QVariant FactorListModel::value(int row, const QString& field) const {
    // Uses an exact, case-sensitive match, and the first column if two share a name.
    const int c = int(names_.indexOf(field));
    if (c < 0 || row < 0 || row >= rows_) return {};
    return cells_[size_t(row) * size_t(names_.size()) + size_t(c)];
}

}  // namespace tolka
