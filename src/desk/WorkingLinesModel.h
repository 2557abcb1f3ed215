#pragma once
// The working-lines grid's model: the list of this terminal's lines with their display texts.
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QString>

namespace tolka::desk {

class WorkingLinesModel : public QSqlQueryModel {
    Q_OBJECT
public:
    WorkingLinesModel(QSqlDatabase db, QString tempId, QObject* parent = nullptr);

    // Runs the list again (after every change of the lines) and fetches it whole: an invoice
    // has a few hundred lines at most, and the caption counts them.
    void refresh();

    // The line's ID and a field of a row by its name; 0 / null outside the list.
    qint64 lineIdAt(int row) const;
    QVariant fieldAt(int row, const QString& field) const;
    int columnOf(const QString& field) const;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Header role naming a column's field.
    static constexpr int FieldRole = Qt::UserRole + 1;

private:
    QSqlDatabase db_;
    QString tempId_;
};

}  // namespace tolka::desk
