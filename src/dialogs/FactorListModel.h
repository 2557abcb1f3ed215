#pragma once
// The recent factors as the grid shows them: every row read once into memory straight from
// SQLite (texts from their UTF-8, numbers as numbers), without the driver's cache of every row
// beside the model's. Nothing stays open on the store while the list is shown.
#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>

#include <vector>

namespace tolka {

class FactorListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes every row `sql` selects with its :named values bound (the columns named as
    // selected); throws DbError when the store refuses it.
    void load(const QSqlDatabase& db, const QString& sql, const QList<QPair<QString, QVariant>>& binds);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The field names, as a query model gives them.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The value of `field` in `row`; invalid when either is unknown.
    QVariant value(int row, const QString& field) const;

private:
    QStringList names_;
    std::vector<QVariant> cells_;  // row by row
    int rows_ = 0;
};

}  // namespace tolka
