#pragma once
// What the program writes into a receipt template before printing: the named text objects from
// the saved factor (or from the desk's current state in the designer) and the footer line.
#include "printing/ReportEngine.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace tolka {
struct SettingsValues;
}

namespace tolka::printing {

inline constexpr char kFooterBand[] = "Footer1";
inline constexpr char kLinesDataSet[] = "Factor";

// The send-type name printed for FC_SendType (unknown kinds print as at the table).
QString SendTypeName(int sendType);

// Sets the text of each named object the template holds from the Factor row; absent objects are
// skipped. `factor` is the whole "select * from Factor" row.
void FillFromFactor(ReportTemplate& t, const QSqlRecord& factor, const SettingsValues& settings);

// The desk's invoice as shown, for the designer's preview and print (nothing is read from the
// store). Amounts are whole numbers of the account currency.
struct DeskPrintState {
    bool savedFactor = false;      // the desk shows a saved factor
    bool modifiedBefore = false;   // ... that had been modified before
    quint8 veskTyp = 0;
    QString factorNo, fishNo, factorDate;  // date empty: today
    QString mobile, customer, tableNo, custCount, sendType, nameFamily, des, addr;
    qint64 lineDiscount = 0, invoiceDiscount = 0, tax = 0, payable = 0, wallet = 0;
    DataSet lines;  // same columns as the printed lines data set
};
void FillFromDesk(ReportTemplate& t, const DeskPrintState& desk, const QString& today);
// Every row of an executed query, with its column names.
DataSet ToDataSet(QSqlQuery& q);
// The desk's working lines (StuffListTemp of this terminal) as the "Factor" data set, with the
// columns the receipt templates read. Throws DbError.
DataSet DeskLinesDataSet(const QString& deviceGuid);

// Adds the maker's line to the "Footer1" band. False when the template has no such band.
bool AddFooterLine(ReportTemplate& t);

// The template file for a `PrintFile` name: Reports/<name>.tfr, or the default receipt when the
// name is empty or the file is missing. `reportsDir` is the Reports folder.
QString TemplatePathFor(const QString& reportsDir, const QString& printFile);
QString DefaultTemplatePath(const QString& reportsDir);
// "Reports" beside the program file, wherever the program was started from; the working
// folder's only while there is none beside the program.
QString ReportsDir();

}  // namespace tolka::printing
