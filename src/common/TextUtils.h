#pragma once
// Search filters typed by the cashier and numbers typed in free-text boxes.
#include <QString>
#include <QStringList>

namespace tolka {

// " AND ((col LIKE '%w1%') AND (col LIKE '%w2%'))" for the words of `searchText` (split at
// blanks and '+'), or "" when there are none. Appended to a WHERE clause; every word is a
// quoted literal, so the typed text can never change the statement.
QString BuildLikeFilter(const QString& searchText, const QString& columnExpr);

// The same filter with bound values: `condition` names ":<prefix>0", ":<prefix>1", ... and
// `values[i]` belongs to `names[i]`. Typed % and _ match literally here.
struct LikeFilter {
    QString condition;
    QStringList names;
    QStringList values;
    bool isEmpty() const { return condition.isEmpty(); }
};
LikeFilter BuildLikeFilterBound(const QString& searchText, const QString& columnExpr,
                                const QString& paramPrefix = QStringLiteral("p"));

// A typed decimal number; '/' and ',' are accepted as the decimal point (Persian keyboards put
// '/' there). Returns `def` for an empty or malformed text.
double TextToReal(const QString& text, double def);

}  // namespace tolka
