/*
 * Turns a DayReport, and the closing stored for it if there is one, into the named data sets the
 * report engine fills its templates from, and then prints the filled template or writes it to a
 * PDF. DayReportData builds every set. withHourRows adds one single-row "Hours_<i>" set per hour
 * row, and ExpandHourBars replaces the designed HourBars band with one band per hour that reads
 * those sets, so both must run on the same data before PrintReport. PrintDayReportOn chooses
 * between a PDF file in pdfDir and a printer it has checked first. FindReceiptPrinter picks the
 * printer and the 80 or 58 template from the printer routing rows.
 */
#include "dayclose/DayReportPrint.h"

#include "common/Amounts.h"
#include "printing/PrintJob.h"
#include "printing/PrintSettings.h"
#include "printing/ReceiptFill.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <cmath>

namespace tolka::dayclose {

using printing::DataSet;
using printing::ReportData;

namespace {

// Amounts print grouped with Latin digits, as the receipts print them.
QString amount(qint64 v) {
    // Only the digits of the magnitude are grouped and the minus is put in front here, so -1500
    // prints as '-' followed by the grouped "1500".
    const QString g = GroupThousands(QString::number(v < 0 ? -v : v));
    return v < 0 ? QLatin1Char('-') + g : g;
}

// Only positive values gain an explicit '+'. Zero prints bare, and negatives keep the minus from
// amount().
QString signedAmount(qint64 v) { return v > 0 ? QLatin1Char('+') + amount(v) : amount(v); }

QString qtyText(double q) {
    QString s = QString::number(q, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

// A set with the given columns and no rows yet.
DataSet table(const QStringList& columns) {
    DataSet d;
    d.columns = columns;
    return d;
}

void addPair(DataSet& d, const QString& label, const QString& value) { d.rows.append({label, value}); }

// The "<set>Title" set always exists, but it has its single empty row only when the list has rows.
// A band bound to it prints the heading once, or not at all for an empty list. The list must be
// inserted before this runs, or it reads as empty.
void addTitle(ReportData& data, const QString& set) {
    DataSet t = table({QStringLiteral("Title")});
    if (!data.value(set).rows.isEmpty()) t.rows.append({QString()});
    data.insert(set + QStringLiteral("Title"), t);
}

// Two digits with a leading zero: 7 gives "07".
QString hourText(int h) { return QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')); }

}  // namespace

ReportData DayReportData(const DayReport& r, const std::optional<DayClosing>& closing, const DayPrintHeader& h) {
    ReportData data;
    // The currency suffix is added only to the net label. An empty currency adds nothing.
    const QString cur = h.currency.isEmpty() ? QString() : QStringLiteral(" (") + h.currency + QLatin1Char(')');

    DataSet day = table({QStringLiteral("ShopName"), QStringLiteral("Title"), QStringLiteral("DayDate"), QStringLiteral("From"),
                         QStringLiteral("To"), QStringLiteral("MadeAt"), QStringLiteral("Closing")});
    QString closingText;
    // The closing line is filled only for a closed day, with its time cut to hours and minutes.
    // The early note is appended only when the day was closed before its end.
    if (closing)
        closingText = QStringLiteral("بسته شده در %1 ساعت %2 توسط %3%4")
                          .arg(closing->closedDate, closing->closedTime.left(5), closing->userName,
                               closing->early ? QStringLiteral(" (پیش از پایان روز)") : QString());
    // A single row. The title differs between a closed day and an open one.
    day.rows.append({h.shopName, closing ? QStringLiteral("گزارش بستن روز") : QStringLiteral("گزارش روز"), r.day.date,
                     r.day.fromText(), r.day.toText(), r.madeDate + QStringLiteral(" ساعت ") + r.madeTime.left(5), closingText});
    data.insert(QStringLiteral("Day"), day);

    DataSet fig = table({QStringLiteral("Label"), QStringLiteral("Value")});
    addPair(fig, QStringLiteral("تعداد فاکتور"), amount(r.factorCount));
    addPair(fig, QStringLiteral("جمع ناخالص"), amount(r.gross));
    addPair(fig, QStringLiteral("تخفیف ردیف"), amount(r.lineDiscount));
    addPair(fig, QStringLiteral("تخفیف فاکتور"), amount(r.invoiceDiscount));
    addPair(fig, QStringLiteral("مالیات"), amount(r.tax));
    addPair(fig, QStringLiteral("جمع خالص") + cur, amount(r.net));
    // The edited-factors row appears only when there are edits. Their net change is added in
    // parentheses only when editedChangeKnown, because otherwise the sum would cover only some of
    // the edits.
    if (r.editedCount > 0)
        addPair(fig, QStringLiteral("فاکتورهای ویرایش شده"),
                r.editedChangeKnown ? QStringLiteral("%1 (%2)").arg(amount(r.editedCount), signedAmount(r.editedNetChange))
                                    : amount(r.editedCount));
    // Held invoices appear as a warning row, with count and sum, only when the day has any.
    if (r.heldCount > 0)
        addPair(fig, QStringLiteral("هشدار: فاکتور موقت"), QStringLiteral("%1 (%2)").arg(amount(r.heldCount), amount(r.heldSum)));
    data.insert(QStringLiteral("Figures"), fig);

    DataSet pay = table({QStringLiteral("Name"), QStringLiteral("Count"), QStringLiteral("Sum")});
    // The cash row always comes first, even at zero. The readers follow in their stored order, the
    // wallet appears only when non-zero, and unpaid is always last.
    pay.rows.append({QStringLiteral("نقد"), amount(r.cashCount), amount(r.cash)});
    for (const NamedFigure& rd : r.readers) pay.rows.append({rd.name, amount(rd.count), amount(rd.sum)});
    if (r.wallet != 0) pay.rows.append({QStringLiteral("کیف پول"), QString(), amount(r.wallet)});
    pay.rows.append({QStringLiteral("پرداخت نشده"), QString(), amount(r.unpaid)});
    data.insert(QStringLiteral("Payments"), pay);

    DataSet ch = table({QStringLiteral("Name"), QStringLiteral("Count"), QStringLiteral("Sum")});
    // Desk and web rows appear only when they saved factors. The waiters in between are listed
    // whatever their count.
    if (r.desk.count > 0) ch.rows.append({r.desk.name, amount(r.desk.count), amount(r.desk.sum)});
    for (const NamedFigure& w : r.waiters) ch.rows.append({w.name, amount(w.count), amount(w.sum)});
    if (r.web.count > 0) ch.rows.append({r.web.name, amount(r.web.count), amount(r.web.sum)});
    data.insert(QStringLiteral("Channels"), ch);

    DataSet groups = table({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Sum")});
    for (const NamedFigure& g : r.groups) groups.rows.append({g.name, qtyText(g.qty), amount(g.sum)});
    data.insert(QStringLiteral("Groups"), groups);

    DataSet goods = table({QStringLiteral("Name"), QStringLiteral("Qty"), QStringLiteral("Sum")});
    for (const NamedFigure& g : r.topGoods) goods.rows.append({g.name, qtyText(g.qty), amount(g.sum)});
    data.insert(QStringLiteral("Goods"), goods);

    DataSet up = table({QStringLiteral("Label"), QStringLiteral("Value")});
    // The upload rows appear only when the day has factors, so an empty day gets an empty Upload
    // set and no Upload title.
    if (r.factorCount > 0) {
        addPair(up, QStringLiteral("ارسال شده"), amount(r.uploadAccepted));
        addPair(up, QStringLiteral("در انتظار ارسال"), amount(r.uploadWaiting));
        addPair(up, QStringLiteral("ارسال ناموفق"), amount(r.uploadGivenUp));
    }
    data.insert(QStringLiteral("Upload"), up);

    DataSet hours = table({QStringLiteral("Hour"), QStringLiteral("Count"), QStringLiteral("Sum")});
    // Finds the first and last hours with sales. Rows run from first to last and keep the empty
    // hours between them: sales at positions 2 and 5 give rows 2, 3, 4 and 5. A day with no sales
    // gets no rows.
    int first = -1, last = -1;
    for (int i = 0; i < r.hours.size(); ++i)
        if (r.hours[i].count > 0) {
            if (first < 0) first = i;
            last = i;
        }
    for (int i = first; first >= 0 && i <= last; ++i)
        hours.rows.append({hourText(r.hours[i].hour), r.hours[i].count, r.hours[i].sum});
    data.insert(QStringLiteral("Hours"), hours);

    DataSet late = table({QStringLiteral("Text"), QStringLiteral("Change")});
    // Each change names the fish number when it has one, else the factor number, followed by its
    // day and the edit moment. Its change is newNet - oldNet, so 120000 edited to 150000 shows as
    // '+' and the grouped 30000.
    for (const LateChange& c : r.lateChanges)
        late.rows.append({QStringLiteral("%1 %2، روز %3، ویرایش %4 ساعت %5")
                              .arg(c.fishNo > 0 ? QStringLiteral("فیش") : QStringLiteral("فاکتور"))
                              .arg(c.fishNo > 0 ? c.fishNo : c.factorNo)
                              .arg(c.factorDay, c.editDate, c.editTime.left(5)),
                          signedAmount(c.newNet - c.oldNet)});
    // The total row is added only when there are changes.
    if (!r.lateChanges.isEmpty()) late.rows.append({QStringLiteral("جمع تغییرات"), signedAmount(r.lateNetChange())});
    data.insert(QStringLiteral("Late"), late);

    DataSet cl = table({QStringLiteral("Label"), QStringLiteral("Value")});
    // A closed day prints the expected cash stored with its closing, not a value recomputed from
    // the figures. The counted and difference rows exist only for a closing.
    addPair(cl, QStringLiteral("نقد مورد انتظار"), amount(closing ? closing->expectedCash : r.expectedCash()));
    if (closing) {
        addPair(cl, QStringLiteral("نقد شمارش شده"), amount(closing->countedCash));
        addPair(cl, QStringLiteral("اختلاف"), signedAmount(closing->cashDiff()));
    }
    data.insert(QStringLiteral("Closing"), cl);

    // Titles are added last, so addTitle sees the rows of every set.
    for (const char* set : {"Payments", "Channels", "Groups", "Goods", "Upload", "Hours", "Late", "Closing"})
        addTitle(data, QLatin1String(set));
    return data;
}

void ExpandHourBars(printing::ReportTemplate& t, const ReportData& data) {
    int at = -1;
    // If several bands carry the name, the last of them is expanded.
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].name == QLatin1String(kHourBarsBand)) at = i;
    if (at < 0) return;
    const printing::ReportBand proto = t.bands[at];
    const DataSet hours = data.value(QStringLiteral("Hours"));
    qint64 best = 0;
    // Column 2 is the hour's sum. The largest sum sets the full bar width.
    for (const QVariantList& row : hours.rows) best = std::max(best, row.value(2).toLongLong());
    QList<printing::ReportBand> expanded;
    for (int i = 0; i < hours.rows.size(); ++i) {
        printing::ReportBand b = proto;
        // Names and sets are indexed by row position, matching the "Hours_<i>" sets that
        // withHourRows adds.
        b.name = QStringLiteral("%1_%2").arg(QLatin1String(kHourBarsBand)).arg(i);
        // Each hour is a band of its own over a one-row set, in the place of the designed band.
        b.dataSet = QStringLiteral("Hours_%1").arg(i);
        // Field references in the texts move to the hour's own set: "[Hours.Sum]" in band 3
        // becomes "[Hours_3.Sum]".
        for (printing::ReportObject& o : b.objects)
            o.text.replace(QStringLiteral("[Hours."), QLatin1Char('[') + b.dataSet + QLatin1Char('.'));
        if (printing::ReportObject* bar = b.object(QLatin1String(kHourBarObject))) {
            const qint64 sum = hours.rows[i].value(2).toLongLong();
            const double full = bar->w;
            // The width is proportional to sum over best. With a designed width of 40, a best of
            // 200000 and a sum of 50000, w is 10. Any positive sum gets at least 0.5 so a small
            // hour still shows, and a zero sum gives 0, which hides the bar.
            const double w = best > 0 && sum > 0 ? std::max(0.5, full * double(sum) / double(best)) : 0;
            bar->visible = bar->visible && w > 0;
            // Bars grow from the right, where a Persian reader starts.
            bar->x = bar->x + full - w;
            bar->w = w;
            // A bar without a designed background is filled black. Its text is cleared so it
            // prints as a solid block.
            if (!bar->background.isValid()) bar->background = Qt::black;
            bar->text.clear();
        }
        expanded.append(b);
    }
    // The expanded bands take the designed band's place in order. With no hour rows the band is
    // simply removed.
    t.bands.removeAt(at);
    for (int i = 0; i < expanded.size(); ++i) t.bands.insert(at + i, expanded[i]);
}

namespace {

// Works on a copy of the data and adds a single-row "Hours_<i>" set for each Hours row, the sets
// the expanded bands read.
ReportData withHourRows(ReportData data) {
    const DataSet hours = data.value(QStringLiteral("Hours"));
    for (int i = 0; i < hours.rows.size(); ++i) {
        DataSet one;
        one.columns = hours.columns;
        one.rows.append(hours.rows[i]);
        data.insert(QStringLiteral("Hours_%1").arg(i), one);
    }
    return data;
}

}  // namespace

bool PrintDayReport(const QString& templatePath, const DayReport& r, const std::optional<DayClosing>& closing,
                    const DayPrintHeader& h, QPrinter* printer, QString* error) {
    printing::ReportTemplate t;
    // A template that fails to load returns false with the loader's reason. The data is built only
    // after that.
    if (!printing::LoadTemplate(templatePath, &t, error)) return false;
    // The hour sets must exist in the data before printing, and ExpandHourBars needs the Hours
    // rows, so the data is built before the bands are expanded.
    const ReportData data = withHourRows(DayReportData(r, closing, h));
    ExpandHourBars(t, data);
    printer->setDocName(QStringLiteral("TolkaVesk day report"));
    return printing::PrintReport(t, data, printer, error);
}

bool ExportDayReportPdf(const QString& templatePath, const DayReport& r, const std::optional<DayClosing>& closing,
                        const DayPrintHeader& h, const QString& pdfPath, QString* error) {
    // A high-resolution printer set to PDF output, with the file path supplied by the caller.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    return PrintDayReport(templatePath, r, closing, h, &printer, error);
}

QString DayTemplatePath(const QString& reportsDir, const QString& templateName) {
    // The template name plus the engine's template extension, inside reportsDir.
    return QDir(reportsDir).filePath(templateName + QLatin1String(printing::kTemplateExt));
}

ReceiptPrinter FindReceiptPrinter(const QString& reportsDir) {
    // The 80 template and the default receipt template stand unless a routing row replaces them.
    ReceiptPrinter out;
    out.templateName = QLatin1String(kDayReport80);
    QString receiptTemplate = printing::DefaultTemplatePath(reportsDir);
    const QList<printing::PrinterRowView> rows = printing::LoadPrinterRows();  // newest first
    // Walks the rows from the end of the list and takes the first row it meets that has no
    // positive groupId.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (it->groupId > 0) continue;  // a kitchen's printer gets one group only
        out.printer = it->printerName;
        receiptTemplate = printing::TemplatePathFor(reportsDir, it->printFile);
        break;
    }
    // With no such row the system's default printer is used, which may itself be empty.
    if (out.printer.isEmpty()) out.printer = printing::DefaultPrinterName();
    printing::ReportTemplate t;
    QString ignored;
    // The 58 template is chosen only when the receipt template loads and its page is narrower than
    // 60. A failed load keeps 80, and its error is dropped.
    if (printing::LoadTemplate(receiptTemplate, &t, &ignored) && t.pageWidth < 60) out.templateName = QLatin1String(kDayReport58);
    return out;
}

bool PrintDayReportOn(const QString& printerName, const QString& templatePath, const DayReport& r,
                      const std::optional<DayClosing>& closing, const DayPrintHeader& h, const QString& pdfDir,
                      QString* error) {
    // A set pdfDir takes precedence, and the printer name is then not used. Slashes in the day's
    // date become dashes so the date can go into a file name.
    if (!pdfDir.isEmpty()) {
        const QString day = QString(r.day.date).replace(QLatin1Char('/'), QLatin1Char('-'));
        return ExportDayReportPdf(templatePath, r, closing, h, QDir(pdfDir).filePath(QStringLiteral("dayreport-%1.pdf").arg(day)),
                                  error);
    }
    // Checks in order: a name is set, the printer is installed, and QPrinter accepts the name.
    if (printerName.isEmpty()) {
        if (error) *error = QStringLiteral("no default printer is set");
        return false;
    }
    if (!printing::InstalledPrinters().contains(printerName)) {
        if (error) *error = QStringLiteral("the printer is not installed");
        return false;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    // The name is read back, so a printer that did not take the name is refused rather than
    // printing elsewhere.
    if (printer.printerName() != printerName) {
        if (error) *error = QStringLiteral("the print system refused the printer");
        return false;
    }
    return PrintDayReport(templatePath, r, closing, h, &printer, error);
}

}  // namespace tolka::dayclose
