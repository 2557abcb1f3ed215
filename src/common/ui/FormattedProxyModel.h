#pragma once
// Shows a query model's amount and count fields in their display formats, and names every
// column by its field (for the saved grid layouts).
#include <QIdentityProxyModel>
#include <QSet>

namespace tolka {

class FormattedProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setAmountFields(const QStringList& fields);
    void setCountFields(const QStringList& fields);
    // Titles by field name; fields without a title keep their name.
    void setTitles(const QHash<QString, QString>& titles);

    QString fieldName(int column) const;
    int columnOfField(const QString& field) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QSet<QString> amounts_;
    QSet<QString> counts_;
    QHash<QString, QString> titles_;
};

}  // namespace tolka
