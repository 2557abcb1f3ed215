/*
 * Unpacks and builds the waiter web app archive with libzip, and draws the placeholder pictures
 * the app falls back on. ExtractZipArchive checks every entry's name, type and size and the totals
 * before writing anything, then writes each file inside a canonicalised web root through
 * QSaveFile. BuildWebPackage is the reverse path for the packaging tool: it collects a source
 * folder into a sorted map, adds generated category and no-picture PNGs where files are absent,
 * inlines the stylesheets and scripts marked data-inline into index.html, and writes a
 * reproducible zip through a temporary file. WebPackMain wraps BuildWebPackage as a command-line
 * program.
 */
#include "waiter/WebPackage.h"

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QPen>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>
#include <QUrl>
#include <sys/stat.h>
#include <zip.h>

#include <cmath>
#include <list>

namespace tolka::waiter {

namespace {

// Limits checked before any write: at most 20000 entries and 512 << 20 = 536870912 bytes
// uncompressed in all.
constexpr zip_int64_t kMaxEntries = 20000;
constexpr zip_uint64_t kMaxTotalBytes = 512ull << 20;

// Discards the open archive on every return path; the archive was opened read-only, so nothing is
// written back.
struct ZipCloser {
    zip_t* za = nullptr;
    ~ZipCloser() {
        if (za) zip_discard(za);
    }
};

// The '/' suffix keeps a sibling such as root + "2" from passing as inside root.
bool InsideRoot(const QString& canonicalRoot, const QString& canonicalPath) {
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

}  // namespace

// Empty when the resource cannot be opened; ExtractZipArchive then fails with "no archive".
QByteArray EmbeddedWebZip() {
    QFile f(QStringLiteral(":/waiter/WEB_ZIP"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Returns an empty string when the name is acceptable, otherwise the reason. For example
// "img/a.png" and the folder entry "img/" pass, "img//a.png" fails on the empty part and "a/../b"
// on the relative part.
QString CheckEntryName(const QByteArray& name) {
    if (name.isEmpty()) return QStringLiteral("empty entry name");
    if (name.size() > 1024) return QStringLiteral("entry name too long");
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above pass, so UTF-8 names are allowed.
        if (u < 0x20 || u == 0x7f) return QStringLiteral("control character in entry name");
        if (c == '\\') return QStringLiteral("backslash in entry name");
        if (c == ':') return QStringLiteral("drive or stream in entry name");
    }
    if (name.startsWith('/')) return QStringLiteral("absolute entry name");
    QByteArray path = name;
    if (path.endsWith('/')) path.chop(1);  // a folder entry
    for (const QByteArray& part : path.split('/')) {
        if (part.isEmpty()) return QStringLiteral("empty part in entry name");
        if (part == "." || part == "..") return QStringLiteral("relative part in entry name");
    }
    return {};
}

bool ExtractZipArchive(const QByteArray& archive, const QString& root, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (archive.isEmpty()) return fail(QStringLiteral("no archive"));

    zip_error_t zerr;
    zip_error_init(&zerr);
    // The last-but-one argument 0 tells libzip not to free the buffer, so archive must outlive the
    // opened zip.
    zip_source_t* src = zip_source_buffer_create(archive.constData(), static_cast<zip_uint64_t>(archive.size()), 0, &zerr);
    if (!src) return fail(QString::fromUtf8(zip_error_strerror(&zerr)));
    ZipCloser z;
    z.za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    // On a failed open the source is still the caller's and is freed here.
    if (!z.za) {
        zip_source_free(src);
        const QString why = QString::fromUtf8(zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return fail(why);
    }
    zip_error_fini(&zerr);

    // Everything is checked before anything is written.
    const zip_int64_t n = zip_get_num_entries(z.za, 0);
    // A negative count is libzip's error result.
    if (n < 0 || n > kMaxEntries) return fail(QStringLiteral("too many entries"));
    struct Entry {
        zip_uint64_t index;
        QByteArray name;
        bool folder;
        zip_uint64_t size;
    };
    QList<Entry> entries;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // ZIP_FL_ENC_RAW gives the name bytes as stored, so CheckEntryName judges them
        // unconverted.
        if (zip_stat_index(z.za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            return fail(QStringLiteral("unreadable entry"));
        const QByteArray name(st.name);
        const QString why = CheckEntryName(name);
        if (!why.isEmpty()) return fail(why + QStringLiteral(": ") + QString::fromUtf8(name.toPercentEncoding("/")));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For Unix-made entries the upper 16 bits of the external attributes hold the file mode,
        // which S_ISLNK tests.
        if (zip_file_get_external_attributes(z.za, static_cast<zip_uint64_t>(i), 0, &opsys, &attributes) == 0 &&
            opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16))
            return fail(QStringLiteral("link entry: ") + QString::fromUtf8(name));
        // An entry with no stated size counts as 0 bytes; if it holds any data, the extra-byte
        // read below catches it.
        const zip_uint64_t size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        total += size;
        // The running total is tested after each entry, so the first entry that crosses the limit
        // ends the scan.
        if (total > kMaxTotalBytes) return fail(QStringLiteral("archive too large"));
        entries.append({static_cast<zip_uint64_t>(i), name, name.endsWith('/'), size});
    }

    if (!QDir().mkpath(root)) return fail(QStringLiteral("cannot create ") + root);
    // The canonical root resolves links, so the containment test below compares real paths.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) return fail(QStringLiteral("cannot resolve ") + root);

    for (const Entry& e : entries) {
        const QString rel = QString::fromUtf8(e.name);
        // A folder entry "img/" becomes canonicalRoot + "/img".
        const QString target = canonicalRoot + QLatin1Char('/') + (e.folder ? rel.chopped(1) : rel);
        const QString folder = e.folder ? target : QFileInfo(target).path();
        if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create ") + folder);
        // A link already in the root could lead a folder elsewhere.
        if (!InsideRoot(canonicalRoot, QFileInfo(folder).canonicalFilePath()))
            return fail(QStringLiteral("entry leads out of the web root: ") + rel);
        if (e.folder) continue;

        zip_file_t* zf = zip_fopen_index(z.za, e.index, 0);
        if (!zf) return fail(QStringLiteral("cannot open entry ") + rel);
        QByteArray data;
        data.resize(static_cast<qsizetype>(e.size));
        // A zero-size entry skips the read; got stays 0, which matches its size.
        const zip_int64_t got = e.size ? zip_fread(zf, data.data(), e.size) : 0;
        // One byte more must not come: the stated size is the whole entry.
        char extra;
        // zip_fread returns 0 at the entry's end.
        const zip_int64_t more = zip_fread(zf, &extra, 1);
        zip_fclose(zf);
        if (got < 0 || static_cast<zip_uint64_t>(got) != e.size || more != 0)
            return fail(QStringLiteral("damaged entry ") + rel);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file whole.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
            return fail(QStringLiteral("cannot write ") + target);
    }
    return true;
}

// A 96×96 PNG built only from id: the hue is (int)(id × 137.508) mod 360, e.g. id 1 → 137, id 2 →
// 275, id 3 → 412 → 52.
QByteArray CategoryPicturePng(int id) {
    constexpr int side = 96;
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        // Hues spread by the golden angle, so neighbouring ids never look alike.
        const int hue = static_cast<int>((id * 137.508)) % 360;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv(hue, 150, 225));
        p.drawRoundedRect(QRectF(2, 2, side - 4, side - 4), 18, 18);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), 30, 30);
        p.setBrush(QColor::fromHsv(hue, 200, 150));
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), 20, 20);
        // The id's bits as dots around the plate: every picture differs from every other.
        for (int bit = 0; bit < 7; ++bit) {
            // Seven dots spaced 360/7 degrees apart, starting at the top (-90°) for bit 0, on a
            // circle of radius 38.
            const double angle = (bit * 360.0 / 7 - 90) * 3.14159265358979 / 180.0;
            const QPointF c(side / 2.0 + 38 * std::cos(angle), side / 2.0 + 38 * std::sin(angle));
            // White for a set bit: id 5 (binary 101) lights the dots of bits 0 and 2.
            p.setBrush(((id >> bit) & 1) ? QColor(255, 255, 255) : QColor::fromHsv(hue, 120, 190));
            p.drawEllipse(c, 4, 4);
        }
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// A grey 96×96 square with a circle crossed by a diagonal, built fresh on each call.
QByteArray NoPicturePng() {
    constexpr int side = 96;
    QImage img(side, side, QImage::Format_ARGB32);
    img.fill(QColor(238, 238, 238));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(190, 190, 190), 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(side / 2.0, side / 2.0), 26, 26);
        p.drawLine(QPointF(30, 66), QPointF(66, 30));
    }
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

namespace {

// A style sheet moved into the page: its relative references resolved from the page's folder.
QString SheetForPage(const QString& sheet, const QString& sheetPath) {
    // Group 1 is an optional quote that \1 must match again at the end; group 2 is the reference
    // itself.
    static const QRegularExpression ref(QStringLiteral(R"(url\(\s*(['"]?)([^'")]+)\1\s*\))"));
    // The sheet's path serves as base: for "css/app.css", "../img/x.png" resolves to "/img/x.png"
    // and is written as url(img/x.png), without quotes.
    const QUrl base(QStringLiteral("page:/") + sheetPath);
    QString out;
    qsizetype from = 0;
    for (auto m = ref.globalMatch(sheet); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        const QString target = hit.captured(2).trimmed();
        out += sheet.mid(from, hit.capturedStart() - from);
        // References with a scheme, such as data: URLs, and root-relative ones stay as written.
        if (QUrl(target).isRelative() && !target.startsWith(QLatin1Char('/')))
            out += QStringLiteral("url(") + base.resolved(QUrl(target)).path().mid(1) + QLatin1Char(')');
        else
            out += hit.captured(0);
        from = hit.capturedEnd();
    }
    return out + sheet.mid(from);
}

// The style sheets and scripts index.html marks "data-inline" are put into it, in their place:
// the page arrives whole, and a phone's first screen waits for one answer, not three. Their
// files stay in the archive as well.
bool InlineMarked(QMap<QString, QByteArray>& files, QString* why) {
    const auto page = files.find(QStringLiteral("index.html"));
    // Without index.html there is nothing to inline, which is not an error.
    if (page == files.end()) return true;
    static const QRegularExpression tag(QStringLiteral(
        R"re(<link\s+rel="stylesheet"\s+href="([^"]+)"\s+data-inline\s*>|<script\s+src="([^"]+)"\s+data-inline\s*>\s*</script>)re"));
    const QString html = QString::fromUtf8(page.value());
    QString out;
    qsizetype from = 0;
    for (auto m = tag.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch hit = m.next();
        const bool sheet = !hit.captured(1).isEmpty();
        const QString path = sheet ? hit.captured(1) : hit.captured(2);
        // The path is looked up as a key relative to the source folder, exactly as written in the
        // tag.
        const auto file = files.constFind(path);
        if (file == files.constEnd()) {
            *why = QStringLiteral("index.html puts in %1, which the folder does not hold").arg(path);
            return false;
        }
        const QString text = QString::fromUtf8(file.value());
        const QString end = sheet ? QStringLiteral("</style") : QStringLiteral("</script");
        // Such text would end the inline element early inside the page.
        if (text.contains(end, Qt::CaseInsensitive)) {
            *why = QStringLiteral("%1 holds \"%2\" and cannot be put into the page").arg(path, end);
            return false;
        }
        out += html.mid(from, hit.capturedStart() - from);
        out += sheet ? QStringLiteral("<style>") + SheetForPage(text, path) + QStringLiteral("</style>")
                     : QStringLiteral("<script>") + text + QStringLiteral("</script>");
        from = hit.capturedEnd();
    }
    // The rewritten page replaces index.html in the map, so the archive carries the inlined
    // version.
    page.value() = (out + html.mid(from)).toUtf8();
    return true;
}

}  // namespace

bool BuildWebPackage(const QString& sourceDir, const QString& zipPath, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QDir src(sourceDir);
    if (!src.exists()) return fail(QStringLiteral("no folder ") + sourceDir);

    // Name → content, sorted: the same folder always gives the same archive.
    QMap<QString, QByteArray> files;
    QDirIterator it(sourceDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = src.relativeFilePath(path);
        // Hidden files and anything under a hidden folder are left out.
        if (rel.startsWith(QLatin1Char('.')) || rel.contains(QStringLiteral("/."))) continue;
        if (rel != rel.toLower())
            return fail(QStringLiteral("file names of the web app must be lower case: ") + rel);
        // The same name rules the unpacker applies, so every built archive passes its checks.
        if (!CheckEntryName(rel.toUtf8()).isEmpty()) return fail(QStringLiteral("unusable file name: ") + rel);
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read ") + path);
        files.insert(rel, f.readAll());
    }
    for (int id = 0; id < kCategoryPictureCount; ++id) {
        const QString name = QStringLiteral("img/stuffcatimgs/%1.png").arg(id);
        // Generated pictures only fill gaps; files in the source folder take precedence.
        if (!files.contains(name)) files.insert(name, CategoryPicturePng(id));
    }
    if (!files.contains(QStringLiteral("img/nopic.png"))) files.insert(QStringLiteral("img/nopic.png"), NoPicturePng());
    if (QString why; !InlineMarked(files, &why)) return fail(why);

    // Written under a ".part" name and renamed at the end, so a failed build leaves no partial
    // archive at zipPath.
    const QString tmp = zipPath + QStringLiteral(".part");
    QFile::remove(tmp);
    int zerr = 0;
    zip_t* za = zip_open(QFile::encodeName(tmp).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) return fail(QStringLiteral("cannot create ") + tmp);
    // libzip reads the buffers when the archive is closed.
    std::list<QByteArray> keep;
    constexpr time_t kFixedTime = 1704067200;  // 2024-01-01: no build time inside the archive
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
        keep.push_back(f.value());
        const QByteArray& data = keep.back();
        // Freeing left to keep (argument 0): libzip only borrows the bytes.
        zip_source_t* s = zip_source_buffer(za, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const QByteArray name = f.key().toUtf8();
        const zip_int64_t idx = s ? zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            // A source that zip_file_add did not take remains the caller's to free.
            if (s) zip_source_free(s);
            zip_discard(za);
            return fail(QStringLiteral("cannot add ") + f.key());
        }
        // PNG and JPEG data is already compressed, so it is stored as is.
        const bool packed = f.key().endsWith(QLatin1String(".png")) || f.key().endsWith(QLatin1String(".jpg"));
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), packed ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        // A fixed time makes two builds of the same folder byte-identical.
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), kFixedTime, 0);
    }
    if (zip_close(za) != 0) {
        // A failed zip_close leaves the archive open; the message is read before discarding it.
        const QString why = QString::fromUtf8(zip_strerror(za));
        zip_discard(za);
        return fail(why);
    }
    // QFile::rename does not replace an existing file, so the old archive is removed first.
    QFile::remove(zipPath);
    if (!QFile::rename(tmp, zipPath)) return fail(QStringLiteral("cannot write ") + zipPath);
    return true;
}

// Exit status 2 for wrong usage, 1 when the build fails, 0 on success.
int WebPackMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 3) {
        err << "usage: tolka-webpack <source folder> <out.zip>\n";
        return 2;
    }
    QString why;
    if (!BuildWebPackage(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), &why)) {
        err << "tolka-webpack: " << why << "\n";
        return 1;
    }
    return 0;
}

}  // namespace tolka::waiter
