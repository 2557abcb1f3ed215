#pragma once
// The banded report engine: binds data sets to a template and paints it on a printer or a PDF.
// A roll template gets one page as long as its content; a sheet template (A5) flows onto pages.
#include "printing/ReportTemplate.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QStringList>
#include <QVariant>

class QPrinter;
class QPagedPaintDevice;
class QPaintDevice;

namespace tolka::printing {

struct DataSet {
    QStringList columns;
    QList<QVariantList> rows;
    int column(const QString& name) const;
    QVariant value(int row, const QString& name) const;
};

using ReportData = QHash<QString, DataSet>;

// "[Factor.StuffName]" replaced by the value of that column in `row` of the set (the first row
// when the band does not repeat over that set); unknown sets and columns read as empty.
QString EvaluateText(const QString& text, const ReportData& data, const QString& rowSet, int row, bool amount);

// Number as printed: whole numbers without decimals, counts with up to three decimals, and
// grouped with "," when `amount` (whole part only, as amounts are whole).
QString FormatValue(const QVariant& v, bool amount);

// The text with every digit in one set, Persian ("۰".."۹", "٬" and "٫" between digits) or Latin,
// whichever set the digits came in (data, the cashier's keyboard).
QString PaperDigitsText(const QString& text, bool latin);
// Whether a paper printed with `digits` shows Latin digits (`Setting` reads the print setting).
bool PrintLatinDigitsFor(PaperDigits digits);

// Where each band lands, in millimetres from the top of its page.
struct PlacedBand {
    int band = 0;  // index into the template's bands
    int row = -1;  // data row for a master band
    int page = 0;
    double top = 0;
    double height = 0;
};

struct ReportLayout {
    QList<PlacedBand> bands;
    int pages = 1;
    double pageHeight = 0;  // mm; for a roll, the grown length
};

// Where each object of a band lands for `row` (mm within the band; an invalid rect for a hidden
// object): a wrapping text grows, and what was designed below it moves down as much; an optional
// field hidden when empty takes its label along, and its row when nothing else prints there.
QList<QRectF> PlaceBandObjects(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device,
                               PaperDigits digits = PaperDigits::Setting);

// Lays out against `device` (its resolution measures wrapped texts).
ReportLayout LayoutReport(const ReportTemplate& t, const ReportData& data, QPagedPaintDevice* device);

// Where the template's paper lands on the paper the printer really has (mm): a printer whose
// printable width is narrower than the template's (a 58 mm roll printing 48 mm, hardware margins)
// gets the content shrunk to fit, its right edge (where Persian lines start) on the printable
// right edge; nothing is cut. x on paper = dx + scale * x in the template.
struct PaperFit {
    double scale = 1;
    double dx = 0;
};
PaperFit FitToPaper(const ReportTemplate& t, double paperWidth, double minLeft, double minRight);

// Sets the page size of `printer` from the template (a roll's length from the content) and
// paints, `repeat` times over (copies for a device that does not make copies itself). False
// with the reason when the printer cannot be painted on.
// A roll longer than the driver's pages (a queue without custom sizes refuses the length) is
// never cut: it continues on further pages of the length the driver has, and `notice` says so.
bool PrintReport(const ReportTemplate& t, const ReportData& data, QPrinter* printer, QString* error, int repeat = 1,
                 QString* notice = nullptr);

// The font an object prints in (the receipt font for the Persian families), at its point size.
QFont ReportFont(const ReportObject& o);

// Registers the bundled Persian font for painting without windows (idempotent, any thread).
void EnsureReportFonts();

}  // namespace tolka::printing
