#pragma once
// The working-lines grid's model: the list of this terminal's lines with their display texts.
#include <QAbstractTableModel>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVector>

namespace tolka::desk {

class WorkingLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    WorkingLinesModel(QSqlDatabase db, QString tempId, QObject* parent = nullptr);

    // Reads the list again (after every change of the lines), whole: an invoice has a few
    // hundred lines at most, and the caption counts them. Only what changed is told to the
    // grid: a line whose values changed as that row's change, new lines as rows inserted,
    // lines gone as rows removed; the whole list is reset only when many rows come or go at
    // once (a new invoice, a held one resumed). A scan that merges into a line of a 200-line
    // invoice repaints that row instead of laying out the whole list again.
    void refresh();
    // The list's fields (names only), as the statement gives them.
    const QSqlRecord& record() const { return fields_; }
    // Resets of the whole list so far (the rest were told row by row).
    int resets() const { return resets_; }

    // The line's ID and a field of a row by its name; 0 / null outside the list.
    qint64 lineIdAt(int row) const;
    QVariant fieldAt(int row, const QString& field) const;
    int columnOf(const QString& field) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Header role naming a column's field.
    static constexpr int FieldRole = Qt::UserRole + 1;

private:
    using Row = QVector<QVariant>;
    qint64 idOf(const Row& r) const;

    QSqlDatabase db_;
    QString tempId_;
    QSqlRecord fields_;
    int idColumn_ = -1;
    QVector<Row> rows_;
    bool loaded_ = false;
    int resets_ = 0;
};

}  // namespace tolka::desk
