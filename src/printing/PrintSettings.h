#pragma once
// The print routing rows as the print settings dialog maintains them.
#include <QList>
#include <QPair>
#include <QString>

class QSqlQuery;

namespace tolka::printing {

struct PrinterRowView {
    qint64 id = 0;
    QString printerName;
    int printCount = 1;
    QString printFile, printName;
    qint64 groupId = -1;
    QString groupName;  // STFD_Name, empty when no group
};

// The current row of a query over Printers (the group's name when the query joins it).
PrinterRowView PrinterRowFrom(const QSqlQuery& q);
// "select Printers.*,StuffDetails.STFD_Name ... order by Printers.ID desc".
QList<PrinterRowView> LoadPrinterRows();
// The goods groups of the desk's group list: (ID, STFD_Name).
QList<QPair<qint64, QString>> LoadGoodsGroups();

enum class SettField { None, Printer, File };
struct AddRowOutcome {
    bool added = false;
    QString toast;  // shown for 4 seconds when not added
    SettField focus = SettField::None;
};
// Checks and inserts one row; `groupId` −1 is no group. Throws DbError when the store fails.
AddRowOutcome AddPrinterRow(const QString& printer, int copies, const QString& printFile, const QString& printName,
                            qint64 groupId, const QString& reportsDir);
void DeletePrinterRow(qint64 id);

// Receipts print their numbers in Persian digits unless this print setting (Config.ini
// "PrintLatinDigits", beside the program's other settings) asks for Latin ones.
bool PrintLatinDigits();
void SetPrintLatinDigits(bool latin);

}  // namespace tolka::printing
