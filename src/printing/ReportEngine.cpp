/*
 * Binds named data sets to a banded template, lays the bands out in millimetres, and paints them
 * on a printer. Each object's text has its "[Set.Column]" placeholders replaced by EvaluateText
 * and FormatValue, then its digits put into one script by PaperDigitsText. placeBand turns one
 * band and one row into object rectangles, closing rows left by hidden fields and pushing down
 * what lies below wrapped text. layoutReport stacks the title, headers, master rows, summary and
 * footers into pages. PrintReport sizes the printer's page from that layout, lays out again on the
 * driver's pages if a roll is refused, fits the width, then paints page by page. EnsureReportFonts
 * sets the shared flag that decides whether the Persian families are swapped for the bundled one.
 */
#include "printing/ReportEngine.h"

#include "common/Amounts.h"
#include "printing/PrintSettings.h"
#include "store/Paths.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QMutex>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

namespace tolka::printing {

// QStringList::indexOf gives -1 for a name that is not a column, and callers treat any negative
// index as unknown.
int DataSet::column(const QString& name) const { return int(columns.indexOf(name)); }

QVariant DataSet::value(int row, const QString& name) const {
    const int c = column(name);
    // An unknown column, a row out of range, or a row shorter than the column list all give an
    // invalid QVariant rather than an error.
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) return {};
    return rows[row][c];
}

// Invalid and null values print as nothing. Amounts always drop the fraction with trunc, toward
// zero, before grouping: 12345.9 becomes "12345" before GroupThousands, and -3.7 becomes -3.
QString FormatValue(const QVariant& v, bool amount) {
    if (!v.isValid() || v.isNull()) return {};
    const auto t = v.metaType().id();
    const bool numeric = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
                         t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Float;
    if (!numeric) {
        if (!amount) return v.toString();
        bool ok = false;
        // A string amount is trimmed and parsed, so " 1500.75" prints as 1500 grouped; text that
        // is not a number is returned unchanged.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) return v.toString();
        return GroupThousands(QString::number(qint64(std::trunc(d))));
    }
    const double d = v.toDouble();
    if (amount) return GroupThousands(QString::number(qint64(std::trunc(d))));
    if (t != QMetaType::Double && t != QMetaType::Float) return QString::number(v.toLongLong());
    // A double keeps at most three decimals, with trailing zeros and a bare point removed: 2.5
    // gives "2.500", then "2.5"; 3.0 gives "3.000", then "3".
    QString s = QString::number(d, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

namespace {
// Only ASCII letters and '_' can start a name, so a placeholder with Persian letters is left as
// literal text.
bool nameStart(QChar c) { return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('_'); }
bool nameChar(QChar c) { return nameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }
// The end of a name starting at `i` (i itself when there is none).
qsizetype nameEnd(QStringView s, qsizetype i) {
    // Returns `i` unchanged when no name starts there, which callers read as "empty name".
    if (i >= s.size() || !nameStart(s[i])) return i;
    while (++i < s.size() && nameChar(s[i])) {
    }
    return i;
}
}  // namespace

// "[Set.Column]" read by hand: every line of every receipt goes through here.
QString EvaluateText(const QString& text, const ReportData& data, const QString& rowSet, int row, bool amount) {
    // Text with no '[' is returned as is, with no copy and no scan.
    qsizetype open = text.indexOf(QLatin1Char('['));
    if (open < 0) return text;
    const QStringView s(text);
    QString out;
    qsizetype last = 0;
    // After a match, `open` is moved to the closing ']' so the next search starts past the
    // placeholder.
    for (; open >= 0; open = text.indexOf(QLatin1Char('['), open + 1)) {
        const qsizetype setEnd = nameEnd(s, open + 1);
        // A '[' that does not begin "name.name]" is skipped without advancing `last`, so it stays
        // in the output as typed: "[a]" and "[a.]" print literally.
        if (setEnd == open + 1 || setEnd >= s.size() || s[setEnd] != QLatin1Char('.')) continue;
        const qsizetype colEnd = nameEnd(s, setEnd + 1);
        if (colEnd == setEnd + 1 || colEnd >= s.size() || s[colEnd] != QLatin1Char(']')) continue;
        out += s.mid(last, open - last);
        const QStringView set = s.mid(open + 1, setEnd - open - 1);
        const auto ds = data.constFind(set.toString());
        if (ds != data.constEnd()) {
            const int c = ds->column(s.mid(setEnd + 1, colEnd - setEnd - 1).toString());
            // Only the band's own repeating set is read at `row`; any other set is read at its
            // first row.
            const int r = set == rowSet ? row : 0;
            // A known set with an unknown column or a missing row still removes the placeholder,
            // which then prints as nothing.
            if (c >= 0 && r >= 0 && r < ds->rows.size() && c < ds->rows[r].size()) out += FormatValue(ds->rows[r][c], amount);
        }
        last = colEnd + 1;
        open = colEnd;
    }
    out += s.mid(last);
    return out;
}

namespace {
const QString kPrintFamily = QStringLiteral("Vazirmatn Print");
std::atomic<bool> g_printFamily{false};
}  // namespace

// The mutex serialises callers from any thread. `done` turns true only once the family is
// registered, so a call made before the folders exist leaves it false and the next call searches
// again.
void EnsureReportFonts() {
    static QMutex lock;
    static bool done = false;
    QMutexLocker guard(&lock);
    if (done) return;
    // Tried again on the next job until found (the folders may not be set yet).
    for (const QString& dir : {AppDir(), ExeDir()}) {
        const QDir fonts(QDir(dir).filePath(QStringLiteral("Reports/fonts")));
        for (const QString& f : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fonts.filePath(f));
        // Once the family shows up, the second folder is not scanned.
        if (QFontDatabase::families().contains(kPrintFamily)) break;
    }
    done = QFontDatabase::families().contains(kPrintFamily);
    // printFamily reads this atomic flag without taking the lock.
    g_printFamily = done;
}

namespace {

// Logical vertical DPI divided by 25.4 mm per inch: at 300 dpi, about 11.81 device pixels per
// millimetre.
double pxPerMm(const QPaintDevice* d) { return d->logicalDpiY() / 25.4; }

// The designed Persian families print in the receipt font (the bundled Vazirmatn whose joined
// letter forms are named, so the PDF's text is the printed text).
QString printFamily(const QString& family) {
    static const QStringList persian{QStringLiteral("Vazirmatn"), QStringLiteral("B Yekan"), QStringLiteral("IRANYekanXFaNum")};
    // The swap happens only after EnsureReportFonts found the bundled family. The names are
    // compared without regard to case.
    return g_printFamily && persian.contains(family, Qt::CaseInsensitive) ? kPrintFamily : family;
}

QFont fontOf(const ReportObject& o) {
    QFont f(printFamily(o.fontFamily));
    // A size of zero or less falls back to 9 pt.
    f.setPointSizeF(o.fontSize > 0 ? o.fontSize : 9);
    f.setBold(o.bold);
    // Kerning pairs inside a Persian word move its glyphs apart enough for text extraction (and
    // a copy from the PDF) to see a space there.
    f.setKerning(false);
    return f;
}

// Alignment is where the designer put the text on paper: absolute, not mirrored for
// right-to-left text.
Qt::Alignment paperAlign(const ReportObject& o) { return o.align | Qt::AlignAbsolute; }

QTextOption optionOf(const ReportObject& o) {
    QTextOption opt(paperAlign(o));
    opt.setTextDirection(o.rtl ? Qt::RightToLeft : Qt::LeftToRight);
    opt.setWrapMode(o.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return opt;
}

// The height a wrapping text needs at the object's width (mm), at least as designed.
double grownHeight(const ReportObject& o, const QString& text, QPaintDevice* device) {
    // Text that does not wrap keeps its designed height even when it overflows.
    if (!o.wordWrap) return o.h;
    const double k = pxPerMm(device);
    const QFontMetricsF fm(fontOf(o), device);
    // A height of 1e6 px acts as unbounded, so only the width limits the wrap. Designed at 5 mm, a
    // text measured at 14 mm returns 14; one measured at 3 mm returns 5.
    const QRectF r = fm.boundingRect(QRectF(0, 0, o.w * k, 1e6), int(paperAlign(o)) | Qt::TextWordWrap, text);
    return std::max(o.h, r.height() / k);
}

// Parallel to the band's object list: index i of `objects` and of `texts` is object i of the band.
struct BandPlaces {
    QList<QRectF> objects;  // mm, within the band; invalid for a hidden object
    QStringList texts;      // as printed, in the paper's digits
    double height = 0;
};

// An optional field with nothing to say: blank, or a number that is zero ("0", "0.00", "۰").
bool emptyField(const QString& text) {
    // An empty string counts as empty. "0.00", "۰" and " 0 " are empty; "10" is not, since '1'
    // fails the test.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool zeroOrBlank = u == u'0' || u == 0x06F0 || u == 0x0660 || c.isSpace() || u == u',' || u == u'.' || u == 0x066B || u == 0x066C;
        if (!zeroOrBlank) return false;
    }
    return true;
}

using Spans = QList<QPair<double, double>>;

// `spans` less [a, b).
void cut(Spans& spans, double a, double b) {
    // Example: {[0,10)} less [3,5) gives {[0,3),[5,10)}; a span the cut does not touch is kept
    // whole.
    Spans out;
    for (const auto& [s, e] : spans) {
        if (b <= s || a >= e) {
            out.append({s, e});
            continue;
        }
        if (a > s) out.append({s, a});
        if (b < e) out.append({b, e});
    }
    spans = out;
}

// Where each object of the band lands for this row: a hidden optional field (and its label) takes
// its row away when nothing else prints there, and a text that wraps grows; whatever was designed
// wholly below moves up or down by as much, so nothing prints over it and no empty row is left.
BandPlaces placeBand(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device, bool latin) {
    BandPlaces out;
    const int n = int(b.objects.size());
    out.objects.resize(n);
    out.texts.resize(n);
    QList<bool> shown(n, false);
    for (int i = 0; i < n; ++i) {
        const ReportObject& o = b.objects[i];
        // An invisible object keeps an empty text and an invalid rectangle, and is never counted
        // as shown.
        if (!o.visible) continue;
        out.texts[i] = PaperDigitsText(EvaluateText(o.text, data, b.dataSet, row, o.amount), latin);
        // The emptiness test runs on the digit-converted text, so Persian and Latin zeros both
        // hide the field.
        shown[i] = !(o.hideWhenEmpty && emptyField(out.texts[i]));
    }
    for (int i = 0; i < n; ++i) {
        const QString& field = b.objects[i].labelFor;
        // A shown label takes the visibility of the object named in labelFor. If several objects
        // share that name, the last one decides; if none has it, the label stays shown.
        if (field.isEmpty() || !shown[i]) continue;
        for (int j = 0; j < n; ++j)
            if (j != i && b.objects[j].name == field) shown[i] = shown[j];
    }
    // Rows that only hidden objects held.
    Spans gone;
    for (int i = 0; i < n; ++i)
        if (b.objects[i].visible && !shown[i]) gone.append({b.objects[i].y, b.objects[i].y + b.objects[i].h});
    if (!gone.isEmpty()) {
        for (int i = 0; i < n; ++i)
            if (shown[i]) cut(gone, b.objects[i].y, b.objects[i].y + b.objects[i].h);
        std::sort(gone.begin(), gone.end());
        Spans merged;
        for (const auto& sp : gone) {
            // Sorted spans that overlap or touch are merged, so closedAbove never counts the same
            // height twice.
            if (!merged.isEmpty() && sp.first <= merged.last().second) merged.last().second = std::max(merged.last().second, sp.second);
            else merged.append(sp);
        }
        gone = merged;
    }
    // closedAbove is the closed height above y, each span clipped at y, with 0.01 mm tolerance.
    // With gone = {[10,15)}, y = 20 gives 5 and y = 12 gives 2.
    const auto closedAbove = [&gone](double y) {
        double up = 0;
        for (const auto& [s, e] : gone)
            if (s < y + 0.01) up += std::min(e, y) - s;
        return std::max(0.0, up);
    };

    QList<int> order;
    for (int i = 0; i < n; ++i)
        if (shown[i]) order << i;
    // Objects are taken top to bottom, so every object above has its shift and growth before it is
    // needed; objects on the same y keep band order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return b.objects[a].y < b.objects[c].y; });
    QList<double> growth(n, 0.0), shift(n, 0.0);
    double extra = 0;
    for (int k = 0; k < order.size(); ++k) {
        const ReportObject& o = b.objects[order[k]];
        double down = 0;
        // An object moves down by the largest shift plus growth of any earlier object ending at or
        // above its top. Objects side by side with an overlapping span do not push it. Example: A
        // at y 0, h 5, grows to 9, so B at y 6 moves down 4.
        for (int m = 0; m < k; ++m) {
            const ReportObject& above = b.objects[order[m]];
            if (above.y + above.h <= o.y + 0.01) down = std::max(down, shift[order[m]] + growth[order[m]]);
        }
        const double h = grownHeight(o, out.texts[order[k]], device);
        shift[order[k]] = down;
        growth[order[k]] = h - o.h;
        // The final top is the designed y, less the rows closed above it, plus the push from grown
        // objects above.
        out.objects[order[k]] = QRectF(o.x, o.y - closedAbove(o.y) + down, o.w, h);
        extra = std::max(extra, down + growth[order[k]]);
    }
    // The band shrinks by its closed rows and grows by the largest push, and is never shorter than
    // its lowest placed object.
    out.height = b.height - closedAbove(b.height) + extra;
    for (const QRectF& r : out.objects)
        if (r.isValid()) out.height = std::max(out.height, r.bottom());
    return out;
}

// `top` is in mm from the top of the page. Object positions are offset by the template's left
// margin and scaled to device pixels here.
void paintBand(QPainter& p, const ReportTemplate& t, const ReportBand& b, const BandPlaces& places, double top) {
    const double k = pxPerMm(p.device());
    for (int i = 0; i < b.objects.size(); ++i) {
        const ReportObject& o = b.objects[i];
        const QRectF& at = places.objects[i];
        if (!o.visible || !at.isValid()) continue;
        const QRectF r((t.marginLeft + at.x()) * k, (top + at.y()) * k, at.width() * k, at.height() * k);
        if (o.background.isValid()) p.fillRect(r, o.background);
        p.setFont(fontOf(o));
        p.setPen(o.color);
        p.drawText(r, places.texts[i], optionOf(o));
        if (o.frame) {
            // The frame pen is 0.2 mm wide at the device's resolution.
            p.setPen(QPen(Qt::black, 0.2 * k));
            p.drawRect(r);
        }
    }
}

int rowCount(const ReportBand& b, const ReportData& data) {
    const auto ds = data.constFind(b.dataSet);
    // A band whose data set is missing has no rows, so it prints nothing.
    return ds == data.constEnd() ? 0 : int(ds->rows.size());
}

bool latinFor(PaperDigits d) { return d == PaperDigits::Setting ? PrintLatinDigits() : d == PaperDigits::Latin; }

// The layout, and what each placed band prints (`places`, one per placed band) when asked.
ReportLayout layoutReport(const ReportTemplate& t, const ReportData& data, QPagedPaintDevice* device, bool latin,
                          QList<BandPlaces>* places) {
    ReportLayout L;
    const bool roll = t.isRoll();
    // A roll has in effect no page limit, so it never breaks.
    const double usable = roll ? 1e9 : t.pageHeight - t.marginTop - t.marginBottom;
    auto placeOf = [&](int band, int row) { return placeBand(t.bands[band], data, row, device, latin); };
    auto append = [&](int band, int row, int page, double top, BandPlaces&& at) {
        // L.bands and `places` are always appended together, so the same index names the same band
        // in both; PrintReport depends on this.
        L.bands.append({band, row, page, top, at.height});
        if (places) places->append(std::move(at));
    };
    // Page footers sit at the bottom of every sheet; on a roll they close the receipt.
    double footerHeight = 0;
    // Footers are measured once, at row 0, to reserve their space at the bottom of every sheet.
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].visible && t.bands[i].kind == BandKind::Footer) footerHeight += placeOf(i, 0).height;

    int page = 0;
    double y = t.marginTop;
    auto placeHeaders = [&] {
        for (int i = 0; i < t.bands.size(); ++i) {
            const ReportBand& b = t.bands[i];
            if (!b.visible || b.kind != BandKind::Header) continue;
            BandPlaces at = placeOf(i, 0);
            const double h = at.height;
            append(i, -1, page, y, std::move(at));
            y += h;
        }
    };
    auto place = [&](int i, int row) {
        BandPlaces at = placeOf(i, row);
        const double h = at.height;
        // A band that would run into the footer space starts a new page with repeated headers. A
        // band already at the top of a page is placed anyway, so a band taller than the page
        // cannot cause endless breaks.
        if (!roll && y + h > t.marginTop + usable - footerHeight && y > t.marginTop) {
            ++page;
            y = t.marginTop;
            placeHeaders();
        }
        append(i, row, page, y, std::move(at));
        y += h;
    };

    // The order is fixed: titles, headers, every row of each master band in band order, then
    // summaries.
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].visible && t.bands[i].kind == BandKind::Title) place(i, -1);
    placeHeaders();
    for (int i = 0; i < t.bands.size(); ++i) {
        const ReportBand& b = t.bands[i];
        if (!b.visible || b.kind != BandKind::MasterData) continue;
        const int n = rowCount(b, data);
        for (int r = 0; r < n; ++r) place(i, r);
    }
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].visible && t.bands[i].kind == BandKind::Summary) place(i, -1);
    L.pages = page + 1;

    if (roll) {
        for (int i = 0; i < t.bands.size(); ++i)
            if (t.bands[i].visible && t.bands[i].kind == BandKind::Footer) place(i, -1);
        // On a roll the footers follow the content, and the length is rounded up to a whole
        // millimetre: content ending at 143.2 mm with a 5 mm bottom margin gives 149 mm.
        L.pageHeight = std::ceil(y + t.marginBottom);
    } else {
        L.pageHeight = t.pageHeight;
        for (int p = 0; p < L.pages; ++p) {
            // On sheets, each page gets every footer, stacked down from the reserved space above
            // the bottom margin. They are appended after all the content, so L.bands is not in
            // page order.
            double fy = t.pageHeight - t.marginBottom - footerHeight;
            for (int i = 0; i < t.bands.size(); ++i) {
                if (!t.bands[i].visible || t.bands[i].kind != BandKind::Footer) continue;
                BandPlaces at = placeOf(i, 0);
                const double h = at.height;
                append(i, -1, p, fy, std::move(at));
                fy += h;
            }
        }
    }
    return L;
}

}  // namespace

QString PaperDigitsText(const QString& text, bool latin) {
    const auto digit = [](char16_t u) -> int {
        // Latin, Persian (U+06F0..) and Arabic-Indic (U+0660..) digits all map to their value
        // 0..9; anything else gives -1.
        if (u >= u'0' && u <= u'9') return u - u'0';
        if (u >= 0x06F0 && u <= 0x06F9) return u - 0x06F0;
        if (u >= 0x0660 && u <= 0x0669) return u - 0x0660;
        return -1;
    };
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        char16_t to = u;
        if (const int d = digit(u); d >= 0) {
            to = latin ? char16_t(u'0' + d) : char16_t(0x06F0 + d);
        } else if (i > 0 && i + 1 < n && digit(text[i - 1].unicode()) >= 0 && digit(text[i + 1].unicode()) >= 0) {
            // Separators between digits follow the digits' set.
            if (latin && u == 0x066C) to = u',';
            else if (latin && u == 0x066B) to = u'.';
            else if (!latin && u == u',') to = 0x066C;
            else if (!latin && u == u'.') to = 0x066B;
        }
        // `out` stays empty until the first change, and then starts as a full copy of the text, so
        // text needing no change is returned without building a new string.
        if (to != u && out.isEmpty()) out = text;  // copied only when something changes
        if (!out.isEmpty()) out[i] = QChar(to);
    }
    return out.isEmpty() ? text : out;
}

bool PrintLatinDigitsFor(PaperDigits digits) { return latinFor(digits); }

QFont ReportFont(const ReportObject& o) { return fontOf(o); }

PaperFit FitToPaper(const ReportTemplate& t, double paperWidth, double minLeft, double minRight) {
    PaperFit fit;
    const double left = std::max(0.0, minLeft), right = paperWidth - std::max(0.0, minRight);
    const double from = t.marginLeft, to = t.pageWidth - t.marginRight;
    // Nothing is moved when the template's content already lies within the printable width, or
    // when either width is zero or negative.
    if (to <= from || right <= left || (from >= left - 1e-6 && to <= right + 1e-6)) return fit;
    // The scale never goes above 1; content that fits but sits outside the printable area is only
    // shifted. Example: content from 4 to 76 mm on a printable 8..72 mm gives a scale of 64/72 ≈
    // 0.889.
    fit.scale = std::min(1.0, (right - left) / (to - from));
    // The content's right edge goes to the printable right edge: dx = 72 − 0.889 × 76 ≈ 4.44,
    // which puts the left edge at 4.44 + 0.889 × 4 ≈ 8.
    fit.dx = std::min(to, right) - fit.scale * to;
    // If that still leaves the left edge before the printable area, the content is pushed right
    // instead.
    if (fit.dx + fit.scale * from < left) fit.dx = left - fit.scale * from;
    return fit;
}

QList<QRectF> PlaceBandObjects(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device, PaperDigits digits) {
    return placeBand(b, data, row, device, latinFor(digits)).objects;
}

ReportLayout LayoutReport(const ReportTemplate& t, const ReportData& data, QPagedPaintDevice* device) {
    return layoutReport(t, data, device, latinFor(t.digits), nullptr);
}

bool PrintReport(const ReportTemplate& t, const ReportData& data, QPrinter* printer, QString* error, int repeat,
                 QString* notice) {
    EnsureReportFonts();
    // Full-page mode makes painter coordinates start at the paper's corner, matching the layout's
    // millimetres.
    printer->setFullPage(true);
    const bool latin = latinFor(t.digits);
    QList<BandPlaces> places;
    ReportLayout L = layoutReport(t, data, printer, latin, &places);
    const QPageSize size(QSizeF(t.pageWidth, L.pageHeight), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    // The page height is read back from the printer, because the driver may not have accepted the
    // exact size asked for.
    const double pageMm = printer->pageLayout().fullRect(QPageLayout::Millimeter).height();
    // Refused but long enough, the driver's page takes the roll as it is.
    if (t.isRoll() && pageMm + 0.5 < L.pageHeight && pageMm > t.marginTop + t.marginBottom + 10) {
        ReportTemplate paged = t;
        paged.pageHeight = pageMm;
        places.clear();
        L = layoutReport(paged, data, printer, latin, &places);
        if (notice)
            *notice = QStringLiteral("the printer has no %1 mm page; the receipt continues on %2 pages of %3 mm")
                          .arg(qRound(size.size(QPageSize::Millimeter).height()))
                          .arg(L.pages)
                          .arg(qRound(pageMm));
    }
    QList<int> order(L.bands.size());
    std::iota(order.begin(), order.end(), 0);
    // The stable sort by page keeps each page's bands in layout order, while moving sheet footers,
    // which were appended last, onto their pages.
    std::stable_sort(order.begin(), order.end(), [&L](int a, int b) { return L.bands[a].page < L.bands[b].page; });
    const QPageLayout got = printer->pageLayout();
    const QMarginsF least = got.minimumMargins();
    // Minimum margins come in the layout's own unit. A 1 × 1 page size in that unit, read in
    // millimetres, gives the conversion factor.
    const double toMm = got.units() == QPageLayout::Millimeter ? 1.0 : QPageSize(QSizeF(1, 1), QPageSize::Unit(got.units())).size(QPageSize::Millimeter).width();
    const PaperFit fit = FitToPaper(t, got.fullRect(QPageLayout::Millimeter).width(), least.left() * toMm, least.right() * toMm);
    QPainter p;
    if (!p.begin(printer)) {
        if (error) *error = QStringLiteral("the printer refused the job");
        return false;
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    // The shift and scale are set once for the whole job. The scale acts on both axes, so a shrunk
    // receipt is also shorter on paper.
    if (fit.scale != 1 || fit.dx != 0) {
        const double k = pxPerMm(printer);
        p.translate(fit.dx * k, 0);
        p.scale(fit.scale, fit.scale);
        // The fit notice is given only when no page-length notice was set, and only when the
        // content was shrunk.
        if (notice && notice->isEmpty() && fit.scale < 1)
            *notice = QStringLiteral("the printer prints %1 mm of the %2 mm paper; the receipt is printed at %3%")
                          .arg(got.fullRect(QPageLayout::Millimeter).width() - (least.left() + least.right()) * toMm, 0, 'f', 1)
                          .arg(t.pageWidth)
                          .arg(qRound(fit.scale * 100));
    }
    // A repeat of zero or less prints once. Each further copy starts on a new page.
    for (int copy = 0; copy < std::max(1, repeat); ++copy) {
        if (copy > 0) printer->newPage();
        int page = 0;
        for (int i : order) {
            const PlacedBand& pb = L.bands[i];
            // One new page is started for each page boundary crossed before the band's page.
            while (pb.page > page) {
                printer->newPage();
                ++page;
            }
            paintBand(p, t, t.bands[pb.band], places[i], pb.top);
        }
    }
    // Errors during painting show up only when end() is called.
    if (!p.end()) {
        if (error) *error = QStringLiteral("the printer failed while printing");
        return false;
    }
    return true;
}

}  // namespace tolka::printing
