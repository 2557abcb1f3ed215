#pragma once
// The end of the working day, kept in the settings row as a half-hour mark (0 = midnight).
#include <QSqlDatabase>
#include <QStringList>

namespace tolka {

QStringList HalfHourMarks();  // the 48 marks "00:00" .. "23:30"
int ReadTimeWork(const QSqlDatabase& db);  // 0 when unreadable
// Throws DbError when the store refuses.
void SaveTimeWork(const QSqlDatabase& db, int mark);

}  // namespace tolka
