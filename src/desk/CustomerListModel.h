#pragma once
// The customer box's list: column 0 the customer's ID, column 1 DTD_Name, in stored order.
// Opening the desk counts the customers and finds the current one; IDs and names are read a
// block at a time as the box shows them, and all at once (one pass) the first time something
// searches them, so 50,000 customers cost the desk nothing it does not show.
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace tolka::desk {

class CustomerListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CustomerListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // Reads the list again from the store (on showing the desk, after a customer download).
    void reload(const QSqlDatabase& db);

    // The row of the customer with this ID, or -1 (also for IDs ≤ 0).
    int rowOf(qint64 id) const;
    qint64 keyAt(int row) const;  // -1 outside the list
    QString nameAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Searches the names in memory (the box's type-to-search walks every row), the typed text and
    // the names folded (common/TextFold; Latin letters then match in any case).
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;

    // Rows whose names were read so far (for tests and the benchmark).
    int namesRead() const;

    static constexpr int kBlock = 256;

private:
    struct Block {
        QVector<qint64> ids;
        QStringList names;
    };
    const Block& block(int b) const;
    void readAll() const;

    QSqlDatabase db_;
    int count_ = 0;
    mutable QHash<int, Block> blocks_;
    mutable Block all_;  // once every name was needed
    mutable QStringList folded_;  // all_.names folded, row for row
    mutable bool allRead_ = false;
};

}  // namespace tolka::desk
