/*
 * A pass-through proxy that rewrites only the display text of named fields. A column's field is
 * the source model's horizontal header text. Amount and count fields go through FormatAmount and
 * FormatCount, and a fallback fills a blank cell from another column of the same row. Headers show
 * the titles set with setTitles, while FieldNameRole still reports the raw field name for the
 * saved grid layouts.
 */
#include "common/ui/FormattedProxyModel.h"

#include "common/DisplayFormat.h"
#include "common/ui/GridLayout.h"

namespace tolka {

void FormattedProxyModel::setAmountFields(const QStringList& fields) {
    amounts_ = QSet<QString>(fields.begin(), fields.end());
}

void FormattedProxyModel::setCountFields(const QStringList& fields) {
    counts_ = QSet<QString>(fields.begin(), fields.end());
}

void FormattedProxyModel::setTitles(const QHash<QString, QString>& titles) { titles_ = titles; }

void FormattedProxyModel::setFallback(const QString& field, const QString& from,
                                      std::function<QString(const QVariant&)> name) {
    fallbacks_.insert(field, {from, std::move(name)});
}

// Reading the source header, not this proxy's own headerData, keeps a column's field name stable
// whatever title it is shown under.
QString FormattedProxyModel::fieldName(int column) const {
    if (!sourceModel()) return {};
    return sourceModel()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// A linear scan, returning -1 when no column carries the field; data() runs it for each blank
// fallback cell.
int FormattedProxyModel::columnOfField(const QString& field) const {
    for (int c = 0; c < columnCount(); ++c)
        if (fieldName(c) == field) return c;
    return -1;
}

QVariant FormattedProxyModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::DisplayRole) {
        const QString field = fieldName(index.column());
        const QVariant raw = QIdentityProxyModel::data(index, Qt::DisplayRole);
        // Amounts are checked before counts, so a field placed in both sets is shown as an amount.
        if (amounts_.contains(field)) return FormatAmount(raw);
        if (counts_.contains(field)) return FormatCount(raw);
        // A fallback applies only when the raw text is empty after trimming. If its source column
        // is absent, the raw blank value is shown.
        if (const auto f = fallbacks_.constFind(field); f != fallbacks_.constEnd() && raw.toString().trimmed().isEmpty()) {
            const int from = columnOfField(f->from);
            if (from >= 0) return f->name(QIdentityProxyModel::data(index.siblingAtColumn(from), Qt::DisplayRole));
        }
        return raw;
    }
    if (role == Qt::TextAlignmentRole && amounts_.contains(fieldName(index.column())))
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QIdentityProxyModel::data(index, role);
}

QVariant FormattedProxyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        const QString field = fieldName(section);
        if (role == FieldNameRole) return field;
        // A field with no title is shown under its field name.
        if (role == Qt::DisplayRole) return titles_.value(field, field);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

}  // namespace tolka
