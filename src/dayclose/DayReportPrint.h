#pragma once
// The day report on paper: the shop's report engine fills a template of the Reports folder
// (DayReport80.tfr, DayReport58.tfr; the designer edits them like the receipts) and prints it on
// the receipt printer or into a PDF file. The sales by hour print as solid bars, which a thermal
// printer prints cleanly.
#include "dayclose/DayClosing.h"
#include "printing/ReportEngine.h"

#include <QString>
#include <optional>

class QPrinter;

namespace tolka::dayclose {

inline constexpr char kDayReport80[] = "DayReport80";
inline constexpr char kDayReport58[] = "DayReport58";
// The band the hours repeat in, and its bar: the bar's designed width is the day's best hour.
inline constexpr char kHourBarsBand[] = "HourBars";
inline constexpr char kHourBarObject[] = "HourBar";

struct DayPrintHeader {
    QString shopName;
    QString currency;  // "ریال" or "تومان"
};

// The data sets the templates read ("Day", "Figures", "Payments", "Channels", "Groups", "Goods",
// "Upload", "Hours", "Late", "Closing", and a one-row "<set>Title" for each list that has rows).
printing::ReportData DayReportData(const DayReport& r, const std::optional<DayClosing>& closing, const DayPrintHeader& h);

// Gives each hour of the HourBars band its own band with a bar as long as its sales (hours from
// the first to the last one with sales). Nothing happens to a template without that band.
void ExpandHourBars(printing::ReportTemplate& t, const printing::ReportData& data);

// Loads the template, fills it and paints it on `printer`. False with the reason.
bool PrintDayReport(const QString& templatePath, const DayReport& r, const std::optional<DayClosing>& closing,
                    const DayPrintHeader& h, QPrinter* printer, QString* error);
// The same into a PDF file.
bool ExportDayReportPdf(const QString& templatePath, const DayReport& r, const std::optional<DayClosing>& closing,
                        const DayPrintHeader& h, const QString& pdfPath, QString* error);

// The receipt printer: the first routing row that prints every goods group, else the system's
// default printer; and the template that fits its paper (58 mm when its receipt template is
// narrower than 60 mm).
struct ReceiptPrinter {
    QString printer;       // empty: none known
    QString templateName;  // kDayReport80 or kDayReport58
};
ReceiptPrinter FindReceiptPrinter(const QString& reportsDir);
QString DayTemplatePath(const QString& reportsDir, const QString& templateName);

// Prints on `printer` (or, when `pdfDir` is set, into <pdfDir>/dayreport-<day>.pdf, as the
// receipts do under TOLKA_PRINT_TO_PDF_DIR). False with the reason.
bool PrintDayReportOn(const QString& printer, const QString& templatePath, const DayReport& r,
                      const std::optional<DayClosing>& closing, const DayPrintHeader& h, const QString& pdfDir,
                      QString* error);

}  // namespace tolka::dayclose
