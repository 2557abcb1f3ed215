#pragma once
// The short notice of an order that reached the terminal by another channel while the desk is
// open: a waiter's order, a factor of the web drafts.
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::desk {

// Channels as factorSaveTyp and factorEditTyp name them.
enum class OrderChannel { Web = 1, Waiter = 2 };

// "سفارش میز ۴ از گارسون علی: ۴۵٬۰۰۰ ریال", "سفارش وب: ۴۵٬۰۰۰ ریال"; "ویرایش سفارش ..." for an
// edited one. The table only when there is one (not empty, not 0); digits in Persian.
QString OrderNoticeText(OrderChannel channel, bool edited, const QString& tableNo, const QString& waiterName,
                        qint64 amount, const QString& currency);

// The notice of the factor `factorId` as stored: nothing when no waiter or web draft wrote it
// last (a factor of a desk). Throws DbError.
std::optional<QString> ArrivedOrderNotice(const QSqlDatabase& db, qint64 factorId, const QString& currency);

}  // namespace tolka::desk
