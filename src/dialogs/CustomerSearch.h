#pragma once
// The customer search: customers whose name contains the typed text (the whole text, as one
// piece), both folded (common/TextFold). The text reaches the store only as a bound value.
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>

namespace tolka::dialogs {

// The grid over the customers: name, balance and mobile; the ID stays behind the rows. Rows are
// fetched as the grid scrolls.
class CustomerSearchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CustomerSearchModel(QSqlDatabase db, QObject* parent = nullptr);

    // Re-queries for the text; a text that folds to nothing lists every customer.
    void search(const QString& text);
    // Every customer matching the last search (not only the rows fetched so far).
    int matchCount() const { return count_; }
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QSqlDatabase db_;
    QSqlQueryModel rows_;
    int count_ = 0;
};

}  // namespace tolka::dialogs
