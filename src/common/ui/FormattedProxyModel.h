#pragma once
// Shows a query model's amount and count fields in their display formats, and names every
// column by its field (for the saved grid layouts).
#include <QIdentityProxyModel>
#include <QSet>
#include <functional>

namespace tolka {

class FormattedProxyModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    void setAmountFields(const QStringList& fields);
    void setCountFields(const QStringList& fields);
    // Titles by field name; fields without a title keep their name.
    void setTitles(const QHash<QString, QString>& titles);
    // Where `field` is empty, the text `name` makes of `from`'s value in the same row.
    void setFallback(const QString& field, const QString& from, std::function<QString(const QVariant&)> name);

    QString fieldName(int column) const;
    int columnOfField(const QString& field) const;

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QSet<QString> amounts_;
    QSet<QString> counts_;
    QHash<QString, QString> titles_;
    struct Fallback {
        QString from;
        std::function<QString(const QVariant&)> name;
    };
    QHash<QString, Fallback> fallbacks_;
};

}  // namespace tolka
