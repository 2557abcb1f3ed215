#pragma once
// The customer search: customers whose name contains the typed text (the whole text, as one
// piece), both folded (common/TextFold); digits alone are also looked for in the mobile.
// 50,000 customers within a keystroke: their IDs, folded names and mobiles are read once into
// memory and searched there; the rows shown are read from the store as the grid reaches them.
#include <QAbstractTableModel>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace tolka::dialogs {

// The grid over the customers: name, balance and mobile; the ID stays behind the rows. Rows are
// fetched as the grid scrolls.
class CustomerSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CustomerSearchModel(QSqlDatabase db, QObject* parent = nullptr);

    // Searches for the text; a text that folds to nothing lists every customer, by ID. Each
    // search asks the store for its newest customer (throws DbError when it cannot be read);
    // when that changed or another connection wrote since, it counts them, and reads the
    // customers again when the count or the newest changed.
    void search(const QString& text);
    // Whole reads of the customers so far.
    int loads() const { return loads_; }
    // Every customer matching the last search (not only the rows fetched so far).
    int matchCount() const { return count_; }
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void load();
    const QVector<QVariant>& rowAt(int row) const;

    QSqlDatabase db_;
    // Every customer, by ID: folded names and mobiles laid end to end.
    QVector<qint64> allIds_;
    QString names_, mobiles_;
    QVector<qsizetype> nameStart_, mobileStart_;
    qint64 loadedCount_ = -1, loadedNewest_ = -1;
    qint64 countedVersion_ = -1;  // PRAGMA data_version at the last count
    int loads_ = 0;
    QVector<qint64> ids_;  // the last search's answer
    int count_ = 0;
    mutable QHash<qint64, QVector<QVariant>> cache_;
};

}  // namespace tolka::dialogs
