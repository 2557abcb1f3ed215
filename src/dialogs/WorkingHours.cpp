/*
 * Lists the 48 half-hour marks and reads and writes the end-of-day mark kept in the settings
 * table.
 */
#include "dialogs/WorkingHours.h"

#include "common/Jalali.h"
#include "store/Database.h"

#include <QSqlQuery>

namespace tolka {

QStringList HalfHourMarks() {
    QStringList marks;
    for (int i = 0; i < 48; ++i) marks << HalfHourText(static_cast<quint8>(i));
    return marks;
}

int ReadTimeWork(const QSqlDatabase& db) {
    QSqlQuery q = Exec(db, QStringLiteral("select timeWork from Settings"));
    if (!q.next()) return 0;
    bool ok = false;
    const int v = q.value(0).toInt(&ok);
    return ok ? v : 0;
}

void SaveTimeWork(const QSqlDatabase& db, int mark) {
    WriteTransaction tx(db);
    // The statement has no WHERE, so it sets every row of Settings.
    Exec(db, QStringLiteral("update Settings set timeWork=:timework"), {{"timework", mark}});
    tx.commit();
}

}  // namespace tolka
