#include "printing/ReportEngine.h"

#include "common/Amounts.h"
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

namespace tolka::printing {

int DataSet::column(const QString& name) const { return int(columns.indexOf(name)); }

QVariant DataSet::value(int row, const QString& name) const {
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size() || c >= rows[row].size()) return {};
    return rows[row][c];
}

QString FormatValue(const QVariant& v, bool amount) {
    if (!v.isValid() || v.isNull()) return {};
    const auto t = v.metaType().id();
    const bool numeric = t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt ||
                         t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Float;
    if (!numeric) {
        if (!amount) return v.toString();
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) return v.toString();
        return GroupThousands(QString::number(qint64(std::trunc(d))));
    }
    const double d = v.toDouble();
    if (amount) return GroupThousands(QString::number(qint64(std::trunc(d))));
    if (t != QMetaType::Double && t != QMetaType::Float) return QString::number(v.toLongLong());
    QString s = QString::number(d, 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    return s;
}

QString EvaluateText(const QString& text, const ReportData& data, const QString& rowSet, int row, bool amount) {
    if (!text.contains(QLatin1Char('['))) return text;
    static const QRegularExpression re(QStringLiteral("\\[([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        const QString set = m.captured(1);
        const auto ds = data.constFind(set);
        if (ds != data.constEnd()) out += FormatValue(ds->value(set == rowSet ? row : 0, m.captured(2)), amount);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

namespace {
const QString kPrintFamily = QStringLiteral("Vazirmatn Print");
std::atomic<bool> g_printFamily{false};
}  // namespace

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
        if (QFontDatabase::families().contains(kPrintFamily)) break;
    }
    done = QFontDatabase::families().contains(kPrintFamily);
    g_printFamily = done;
}

namespace {

double pxPerMm(const QPaintDevice* d) { return d->logicalDpiY() / 25.4; }

// The designed Persian families print in the receipt font (the bundled Vazirmatn whose joined
// letter forms are named, so the PDF's text is the printed text).
QString printFamily(const QString& family) {
    static const QStringList persian{QStringLiteral("Vazirmatn"), QStringLiteral("B Yekan"), QStringLiteral("IRANYekanXFaNum")};
    return g_printFamily && persian.contains(family, Qt::CaseInsensitive) ? kPrintFamily : family;
}

QFont fontOf(const ReportObject& o) {
    QFont f(printFamily(o.fontFamily));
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
    if (!o.wordWrap) return o.h;
    const double k = pxPerMm(device);
    const QFontMetricsF fm(fontOf(o), device);
    const QRectF r = fm.boundingRect(QRectF(0, 0, o.w * k, 1e6), int(paperAlign(o)) | Qt::TextWordWrap, text);
    return std::max(o.h, r.height() / k);
}

struct BandPlaces {
    QList<QRectF> objects;  // mm, within the band; invalid for a hidden object
    double height = 0;
};

// Where each object of the band lands for this row: a text that wraps grows, and whatever was
// designed wholly below it moves down by as much, so nothing prints over it.
BandPlaces placeBand(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device) {
    BandPlaces out;
    out.objects.resize(b.objects.size());
    QList<int> order;
    QStringList texts;
    for (int i = 0; i < b.objects.size(); ++i) {
        const ReportObject& o = b.objects[i];
        texts << (o.visible ? EvaluateText(o.text, data, b.dataSet, row, o.amount) : QString());
        if (o.visible && !(o.hideWhenEmpty && texts.last().trimmed().isEmpty())) order << i;
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int c) { return b.objects[a].y < b.objects[c].y; });
    QList<double> growth(b.objects.size(), 0.0), shift(b.objects.size(), 0.0);
    double extra = 0;
    for (int n = 0; n < order.size(); ++n) {
        const ReportObject& o = b.objects[order[n]];
        double down = 0;
        for (int m = 0; m < n; ++m) {
            const ReportObject& above = b.objects[order[m]];
            if (above.y + above.h <= o.y + 0.01) down = std::max(down, shift[order[m]] + growth[order[m]]);
        }
        const double h = grownHeight(o, texts[order[n]], device);
        shift[order[n]] = down;
        growth[order[n]] = h - o.h;
        out.objects[order[n]] = QRectF(o.x, o.y + down, o.w, h);
        extra = std::max(extra, down + growth[order[n]]);
    }
    out.height = b.height + extra;
    for (const QRectF& r : out.objects)
        if (r.isValid()) out.height = std::max(out.height, r.bottom());
    return out;
}

double bandHeight(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device) {
    return placeBand(b, data, row, device).height;
}

void paintBand(QPainter& p, const ReportTemplate& t, const ReportBand& b, const ReportData& data, int row, double top,
               double height) {
    const double k = pxPerMm(p.device());
    const BandPlaces places = placeBand(b, data, row, p.device());
    for (int i = 0; i < b.objects.size(); ++i) {
        const ReportObject& o = b.objects[i];
        const QRectF& at = places.objects[i];
        if (!o.visible || !at.isValid()) continue;
        const QRectF r((t.marginLeft + at.x()) * k, (top + at.y()) * k, at.width() * k, at.height() * k);
        if (o.background.isValid()) p.fillRect(r, o.background);
        p.setFont(fontOf(o));
        p.setPen(o.color);
        p.drawText(r, EvaluateText(o.text, data, b.dataSet, row, o.amount), optionOf(o));
        if (o.frame) {
            p.setPen(QPen(Qt::black, 0.2 * k));
            p.drawRect(r);
        }
    }
    Q_UNUSED(height);
}

int rowCount(const ReportBand& b, const ReportData& data) {
    const auto ds = data.constFind(b.dataSet);
    return ds == data.constEnd() ? 0 : int(ds->rows.size());
}

}  // namespace

QList<QRectF> PlaceBandObjects(const ReportBand& b, const ReportData& data, int row, QPaintDevice* device) {
    return placeBand(b, data, row, device).objects;
}

ReportLayout LayoutReport(const ReportTemplate& t, const ReportData& data, QPagedPaintDevice* device) {
    ReportLayout L;
    const bool roll = t.isRoll();
    const double usable = roll ? 1e9 : t.pageHeight - t.marginTop - t.marginBottom;
    // Page footers sit at the bottom of every sheet; on a roll they close the receipt.
    double footerHeight = 0;
    for (int i = 0; i < t.bands.size(); ++i)
        if (t.bands[i].visible && t.bands[i].kind == BandKind::Footer) footerHeight += bandHeight(t.bands[i], data, 0, device);

    int page = 0;
    double y = t.marginTop;
    auto placeHeaders = [&] {
        for (int i = 0; i < t.bands.size(); ++i) {
            const ReportBand& b = t.bands[i];
            if (!b.visible || b.kind != BandKind::Header) continue;
            const double h = bandHeight(b, data, 0, device);
            L.bands.append({i, -1, page, y, h});
            y += h;
        }
    };
    auto place = [&](int i, int row) {
        const double h = bandHeight(t.bands[i], data, row, device);
        if (!roll && y + h > t.marginTop + usable - footerHeight && y > t.marginTop) {
            ++page;
            y = t.marginTop;
            placeHeaders();
        }
        L.bands.append({i, row, page, y, h});
        y += h;
    };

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
        L.pageHeight = std::ceil(y + t.marginBottom);
    } else {
        L.pageHeight = t.pageHeight;
        for (int p = 0; p < L.pages; ++p) {
            double fy = t.pageHeight - t.marginBottom - footerHeight;
            for (int i = 0; i < t.bands.size(); ++i) {
                if (!t.bands[i].visible || t.bands[i].kind != BandKind::Footer) continue;
                const double h = bandHeight(t.bands[i], data, 0, device);
                L.bands.append({i, -1, p, fy, h});
                fy += h;
            }
        }
    }
    return L;
}

bool PrintReport(const ReportTemplate& t, const ReportData& data, QPrinter* printer, QString* error, int repeat,
                 QString* notice) {
    EnsureReportFonts();
    printer->setFullPage(true);
    ReportLayout L = LayoutReport(t, data, printer);
    const QPageSize size(QSizeF(t.pageWidth, L.pageHeight), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    const double pageMm = printer->pageLayout().fullRect(QPageLayout::Millimeter).height();
    // Refused but long enough, the driver's page takes the roll as it is.
    if (t.isRoll() && pageMm + 0.5 < L.pageHeight && pageMm > t.marginTop + t.marginBottom + 10) {
        ReportTemplate paged = t;
        paged.pageHeight = pageMm;
        L = LayoutReport(paged, data, printer);
        if (notice)
            *notice = QStringLiteral("the printer has no %1 mm page; the receipt continues on %2 pages of %3 mm")
                          .arg(qRound(size.size(QPageSize::Millimeter).height()))
                          .arg(L.pages)
                          .arg(qRound(pageMm));
    }
    std::stable_sort(L.bands.begin(), L.bands.end(), [](const PlacedBand& a, const PlacedBand& b) { return a.page < b.page; });
    QPainter p;
    if (!p.begin(printer)) {
        if (error) *error = QStringLiteral("the printer refused the job");
        return false;
    }
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int copy = 0; copy < std::max(1, repeat); ++copy) {
        if (copy > 0) printer->newPage();
        int page = 0;
        for (const PlacedBand& pb : L.bands) {
            while (pb.page > page) {
                printer->newPage();
                ++page;
            }
            paintBand(p, t, t.bands[pb.band], data, pb.row, pb.top, pb.height);
        }
    }
    if (!p.end()) {
        if (error) *error = QStringLiteral("the printer failed while printing");
        return false;
    }
    return true;
}

}  // namespace tolka::printing
