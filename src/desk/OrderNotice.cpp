/*
 * Builds the one-line notice for an order that a waiter or the web channel saved or edited.
 * ArrivedOrderNotice reads the factor together with its waiter through a left join. It decides
 * whether the order was an edit and which channel made it, then passes the stored fields to
 * OrderNoticeText, which assembles the text.
 */
#include "desk/OrderNotice.h"

#include "common/Amounts.h"
#include "store/Database.h"
#include "store/SqlValues.h"

#include <QSqlQuery>

namespace tolka::desk {

QString OrderNoticeText(OrderChannel channel, bool edited, const QString& tableNo, const QString& waiterName,
                        qint64 amount, const QString& currency) {
    QString text = edited ? QStringLiteral("ویرایش سفارش") : QStringLiteral("سفارش");
    const QString table = tableNo.trimmed();
    // A table of "0" counts as no table, just like an empty one.
    const bool hasTable = !table.isEmpty() && table != QLatin1String("0");
    // A waiter's notice puts the table before "از گارسون" and the name after it. A web notice puts
    // "وب" first and the table after it.
    if (channel == OrderChannel::Waiter) {
        if (hasTable) text += QStringLiteral(" میز ") + PersianNumberText(table);
        text += QStringLiteral(" از گارسون");
        if (!waiterName.trimmed().isEmpty()) text += QLatin1Char(' ') + waiterName.trimmed();
    } else {
        text += QStringLiteral(" وب");
        if (hasTable) text += QStringLiteral(" میز ") + PersianNumberText(table);
    }
    text += QStringLiteral(": ") + PersianAmountText(amount);
    if (!currency.trimmed().isEmpty()) text += QLatin1Char(' ') + currency.trimmed();
    return text;
}

std::optional<QString> ArrivedOrderNotice(const QSqlDatabase& db, qint64 factorId, const QString& currency) {
    QSqlQuery q = Exec(db,
                       QStringLiteral("select f.factorSaveTyp, f.factorEditTyp, f.FC_DateModified, f.FC_TableNo, "
                                      "f.FC_SumPrice, g.dispName, g.un from Factor f "
                                      "left join Garsons g on g.id = f.FC_GarsonID where f.ID = :id"),
                       {{"id", factorId}});
    if (!q.next()) return std::nullopt;
    // An edit is told by the channel that made it; the desk leaves factorEditTyp as it was, so
    // its own edits are known by the caller, not here.
    const bool edited = !TextOf(q.value(2)).trimmed().isEmpty() && IntOf(q.value(1)) != 0;
    const qint64 channel = edited ? IntOf(q.value(1)) : IntOf(q.value(0));
    // Any other channel value, such as 0, gives no notice.
    if (channel != int(OrderChannel::Web) && channel != int(OrderChannel::Waiter)) return std::nullopt;
    // dispName is used unless it is blank, in which case un is used.
    const QString waiter = TextOf(q.value(5)).trimmed().isEmpty() ? TextOf(q.value(6)) : TextOf(q.value(5));
    return OrderNoticeText(OrderChannel(channel), edited, TextOf(q.value(3)), waiter, IntOf(q.value(4)), currency);
}

}  // namespace tolka::desk
