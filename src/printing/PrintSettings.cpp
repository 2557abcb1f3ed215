/*
 * Reads and edits the Printers routing rows and the goods groups they can be tied to, and keeps
 * the receipt digit setting in Config.ini. LoadPrinterRows joins each row to its group's name and
 * turns every result row into a view through PrinterRowFrom. AddPrinterRow checks the printer and
 * the template name before inserting, and on a failed check returns a toast and the field to focus
 * instead of inserting.
 */
#include "printing/PrintSettings.h"

#include "printing/ReportTemplate.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlRecord>

namespace tolka::printing {

PrinterRowView PrinterRowFrom(const QSqlQuery& q) {
    PrinterRowView r;
    r.id = q.value(QStringLiteral("ID")).toLongLong();
    r.printerName = q.value(QStringLiteral("PrinterName")).toString();
    r.printCount = q.value(QStringLiteral("PrintCount")).toInt();
    r.printFile = q.value(QStringLiteral("PrintFile")).toString();
    r.printName = q.value(QStringLiteral("PrintName")).toString();
    const QVariant group = q.value(QStringLiteral("StuffGrpID"));
    // A NULL StuffGrpID becomes -1, the same "no group" value AddPrinterRow takes, so callers test
    // groupId against -1 rather than for null.
    r.groupId = group.isNull() ? -1 : group.toLongLong();
    // Only a query that joins StuffDetails carries STFD_Name; for a plain Printers query groupName
    // stays empty instead of reading an absent column.
    if (q.record().contains(QStringLiteral("STFD_Name"))) r.groupName = q.value(QStringLiteral("STFD_Name")).toString();
    return r;
}

QList<PrinterRowView> LoadPrinterRows() {
    // The outer join keeps rows with no group, or whose group row is gone; their STFD_Name is null
    // and reads as an empty name. The highest ID comes first.
    QSqlQuery q = Exec(Db(), QStringLiteral("select Printers.*,StuffDetails.STFD_Name from Printers left outer join StuffDetails "
                                            "on Printers.StuffGrpID = StuffDetails.ID order by Printers.ID desc"));
    QList<PrinterRowView> rows;
    while (q.next()) rows << PrinterRowFrom(q);
    return rows;
}

QList<QPair<qint64, QString>> LoadGoodsGroups() {
    // The groups the desk's pages show; units and sub-groups are rows of the same table.
    QSqlQuery q = Exec(Db(), QStringLiteral("select ID, STFD_Name from StuffDetails where STFD_Typ = 8 and STFD_MainGRP = -1 "
                                            "and STFD_Sec1GRP = -1 order by ID"));
    QList<QPair<qint64, QString>> groups;
    while (q.next()) groups << qMakePair(q.value(0).toLongLong(), q.value(1).toString());
    return groups;
}

AddRowOutcome AddPrinterRow(const QString& printer, int copies, const QString& printFile, const QString& printName,
                            qint64 groupId, const QString& reportsDir) {
    AddRowOutcome out;
    // The printer is checked first, so an empty printer is reported even when the file name is bad
    // too.
    if (printer.trimmed().isEmpty()) {
        out.toast = QStringLiteral("لطفا چاپگر را انتخاب نمایید");
        out.focus = SettField::Printer;
        return out;
    }
    const QString file = printFile.trimmed();
    // A template name is a file of the Reports folder, never a path elsewhere.
    const bool plainName = !file.contains(QLatin1Char('/')) && !file.contains(QLatin1Char('\\')) && file != QLatin1String("..");
    // An empty name passes and later resolves to the default template; any other name must be
    // plain and exist, e.g. "Kitchen" passes only while reportsDir holds "Kitchen" plus the
    // template extension.
    if (!file.isEmpty() && (!plainName || !QFileInfo::exists(QDir(reportsDir).filePath(file + QLatin1String(kTemplateExt))))) {
        out.toast = QStringLiteral("فایل وارد شده پیدا نشد");
        out.focus = SettField::File;
        return out;
    }
    Exec(Db(),
         QStringLiteral("insert into printers(PrinterName,PrintCount,PrintFile,PrintName,StuffGrpID) "
                        "values(:PrinterName,:PrintCount,:PrintFile,:PrintName,:StuffGrpID)"),
         {{"PrinterName", printer}, {"PrintCount", std::clamp(copies, 1, 5)}, {"PrintFile", file},
          {"PrintName", printName.trimmed()}, {"StuffGrpID", groupId}});
    out.added = true;
    return out;
}

void DeletePrinterRow(qint64 id) { Exec(Db(), QStringLiteral("delete from printers where ID=:ID"), {{"ID", id}}); }

namespace {
const QString kLatinDigitsKey = QStringLiteral("PrintLatinDigits");
}

// An absent key reads as false, so receipts use Persian digits until the setting is saved.
bool PrintLatinDigits() { return ReadConfigBool(kLatinDigitsKey, false); }

void SetPrintLatinDigits(bool latin) {
    WriteConfigValue(ConfigIniPath(), kLatinDigitsKey, latin ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace tolka::printing
