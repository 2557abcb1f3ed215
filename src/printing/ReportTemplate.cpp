/*
 * Reads and writes report templates as indented JSON marked with format "tolka-report", and looks
 * up bands and objects by name. objectToJson and objectFromJson convert single objects and leave
 * optional flags out when they are at their defaults. ParseTemplate checks the format, version,
 * paper size and band kinds, and writes to `out` only on success; SerializeTemplate always writes
 * the current version. LoadTemplateKept keeps parsed templates by path under a process-wide lock
 * and parses again only when the file's bytes change. SaveTemplate writes through QSaveFile.
 */
#include "printing/ReportTemplate.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace tolka::printing {

namespace {

struct KindName {
    BandKind kind;
    const char* name;
};
// The same table maps kinds to JSON names and names back to kinds, so a name must be unique here.
constexpr KindName kKinds[] = {{BandKind::Title, "title"},
                               {BandKind::Header, "header"},
                               {BandKind::MasterData, "masterData"},
                               {BandKind::Summary, "summary"},
                               {BandKind::Footer, "footer"}};

// On an unknown name `*k` is left untouched and false is returned.
bool kindFromName(const QString& s, BandKind* k) {
    for (const auto& e : kKinds)
        if (s == QLatin1String(e.name)) {
            *k = e.kind;
            return true;
        }
    return false;
}

QString alignName(Qt::Alignment a) {
    // Left is tested first, then centre, so any other horizontal flag, such as justify, is saved
    // as "right". Vertical alignment is top, bottom, or else "middle".
    const QString h = (a & Qt::AlignLeft) ? QStringLiteral("left") : (a & Qt::AlignHCenter) ? QStringLiteral("center") : QStringLiteral("right");
    const QString v = (a & Qt::AlignTop) ? QStringLiteral("top") : (a & Qt::AlignBottom) ? QStringLiteral("bottom") : QStringLiteral("middle");
    return h + QLatin1Char(' ') + v;
}

// Matched by substring, so a missing or empty value reads as right and vertically centred, the
// same as alignName's fallbacks.
Qt::Alignment alignFromName(const QString& s) {
    Qt::Alignment a;
    a |= s.contains(QLatin1String("left"))     ? Qt::AlignLeft
         : s.contains(QLatin1String("center")) ? Qt::AlignHCenter
                                               : Qt::AlignRight;
    a |= s.contains(QLatin1String("top"))      ? Qt::AlignTop
         : s.contains(QLatin1String("bottom")) ? Qt::AlignBottom
                                               : Qt::AlignVCenter;
    return a;
}

// Millimetres kept to a hundredth so that a saved file reads back to the same layout.
double mm(double v) { return std::round(v * 100.0) / 100.0; }

QJsonObject objectToJson(const ReportObject& o) {
    QJsonObject j;
    j[QStringLiteral("name")] = o.name;
    j[QStringLiteral("text")] = o.text;
    j[QStringLiteral("x")] = mm(o.x);
    j[QStringLiteral("y")] = mm(o.y);
    j[QStringLiteral("w")] = mm(o.w);
    j[QStringLiteral("h")] = mm(o.h);
    QJsonObject f;
    f[QStringLiteral("family")] = o.fontFamily;
    f[QStringLiteral("size")] = o.fontSize;
    f[QStringLiteral("bold")] = o.bold;
    j[QStringLiteral("font")] = f;
    j[QStringLiteral("align")] = alignName(o.align);
    j[QStringLiteral("rtl")] = o.rtl;
    j[QStringLiteral("frame")] = o.frame;
    // Optional flags are written only when set. Their readers default to false, so leaving them
    // out reads back the same.
    if (o.wordWrap) j[QStringLiteral("wordWrap")] = true;
    if (o.hideWhenEmpty) j[QStringLiteral("hideWhenEmpty")] = true;
    if (!o.labelFor.isEmpty()) j[QStringLiteral("labelFor")] = o.labelFor;
    if (o.amount) j[QStringLiteral("amount")] = true;
    // The colour is written only when it is not black, as its "#rrggbb" name.
    if (o.color != QColor(Qt::black)) j[QStringLiteral("color")] = o.color.name();
    if (o.background.isValid()) j[QStringLiteral("background")] = o.background.name();
    if (!o.visible) j[QStringLiteral("visible")] = false;
    return j;
}

ReportObject objectFromJson(const QJsonObject& j) {
    ReportObject o;
    o.name = j.value(QStringLiteral("name")).toString();
    o.text = j.value(QStringLiteral("text")).toString();
    o.x = j.value(QStringLiteral("x")).toDouble();
    o.y = j.value(QStringLiteral("y")).toDouble();
    // Missing width and height read as 20 mm and 5 mm.
    o.w = j.value(QStringLiteral("w")).toDouble(20);
    o.h = j.value(QStringLiteral("h")).toDouble(5);
    const QJsonObject f = j.value(QStringLiteral("font")).toObject();
    // A missing font family or size keeps the ReportObject default.
    o.fontFamily = f.value(QStringLiteral("family")).toString(o.fontFamily);
    o.fontSize = f.value(QStringLiteral("size")).toDouble(o.fontSize);
    o.bold = f.value(QStringLiteral("bold")).toBool();
    o.align = alignFromName(j.value(QStringLiteral("align")).toString());
    // A missing "rtl" reads as right-to-left, though objectToJson always writes the key.
    o.rtl = j.value(QStringLiteral("rtl")).toBool(true);
    o.frame = j.value(QStringLiteral("frame")).toBool();
    o.wordWrap = j.value(QStringLiteral("wordWrap")).toBool();
    o.hideWhenEmpty = j.value(QStringLiteral("hideWhenEmpty")).toBool();
    o.labelFor = j.value(QStringLiteral("labelFor")).toString();
    o.amount = j.value(QStringLiteral("amount")).toBool();
    // Colours come from QColor's name parsing; a name it cannot read gives an invalid colour.
    if (j.contains(QStringLiteral("color"))) o.color = QColor(j.value(QStringLiteral("color")).toString());
    if (j.contains(QStringLiteral("background"))) o.background = QColor(j.value(QStringLiteral("background")).toString());
    o.visible = j.value(QStringLiteral("visible")).toBool(true);
    return o;
}

}  // namespace

QString BandKindName(BandKind k) {
    for (const auto& e : kKinds)
        if (e.kind == k) return QLatin1String(e.name);
    return {};
}

// Returns the first object with that name, as a pointer into the band's list.
ReportObject* ReportBand::object(const QString& objectName) {
    for (auto& o : objects)
        if (o.name == objectName) return &o;
    return nullptr;
}

ReportBand* ReportTemplate::band(const QString& bandName) {
    for (auto& b : bands)
        if (b.name == bandName) return &b;
    return nullptr;
}

// Bands are searched in order, and the first matching object in any band is returned.
ReportObject* ReportTemplate::object(const QString& objectName) {
    for (auto& b : bands)
        if (ReportObject* o = b.object(objectName)) return o;
    return nullptr;
}

bool ParseTemplate(const QByteArray& json, ReportTemplate* out, QString* error) {
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (!doc.isObject()) {
        if (error) *error = QStringLiteral("not a template: ") + pe.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String("tolka-report")) {
        if (error) *error = QStringLiteral("not a template: format is not tolka-report");
        return false;
    }
    ReportTemplate t;
    t.version = root.value(QStringLiteral("version")).toInt();
    // Only versions from 1 up to kTemplateVersion load. A missing version reads as 0 and is
    // refused.
    if (t.version < 1 || t.version > kTemplateVersion) {
        if (error) *error = QStringLiteral("template version %1 is not supported").arg(t.version);
        return false;
    }
    const QJsonObject page = root.value(QStringLiteral("page")).toObject();
    t.pageWidth = page.value(QStringLiteral("width")).toDouble(80);
    t.pageHeight = page.value(QStringLiteral("height")).toDouble(0);
    const QJsonArray m = page.value(QStringLiteral("margins")).toArray();
    // Margins are read only from an array of exactly four, in the order left, top, right, bottom;
    // otherwise the ReportTemplate defaults stay.
    if (m.size() == 4) {
        t.marginLeft = m[0].toDouble();
        t.marginTop = m[1].toDouble();
        t.marginRight = m[2].toDouble();
        t.marginBottom = m[3].toDouble();
    }
    // Width must be within 20..1000 mm and height within 0..2000 mm.
    if (t.pageWidth < 20 || t.pageWidth > 1000 || t.pageHeight < 0 || t.pageHeight > 2000) {
        if (error) *error = QStringLiteral("paper size out of range");
        return false;
    }
    for (const QJsonValue& bv : root.value(QStringLiteral("bands")).toArray()) {
        const QJsonObject bj = bv.toObject();
        ReportBand b;
        b.name = bj.value(QStringLiteral("name")).toString();
        // One band of unknown kind rejects the whole template.
        if (!kindFromName(bj.value(QStringLiteral("kind")).toString(), &b.kind)) {
            if (error) *error = QStringLiteral("band %1 has an unknown kind").arg(b.name);
            return false;
        }
        b.dataSet = bj.value(QStringLiteral("dataSet")).toString();
        // A missing band height reads as 10 mm, and a negative one is clamped to 0.
        b.height = std::max(0.0, bj.value(QStringLiteral("height")).toDouble(10));
        b.visible = bj.value(QStringLiteral("visible")).toBool(true);
        for (const QJsonValue& ov : bj.value(QStringLiteral("objects")).toArray()) b.objects.append(objectFromJson(ov.toObject()));
        t.bands.append(b);
    }
    *out = t;
    return true;
}

QByteArray SerializeTemplate(const ReportTemplate& t) {
    QJsonObject root;
    root[QStringLiteral("format")] = QStringLiteral("tolka-report");
    root[QStringLiteral("version")] = kTemplateVersion;
    QJsonObject page;
    page[QStringLiteral("width")] = mm(t.pageWidth);
    page[QStringLiteral("height")] = mm(t.pageHeight);
    page[QStringLiteral("margins")] = QJsonArray{mm(t.marginLeft), mm(t.marginTop), mm(t.marginRight), mm(t.marginBottom)};
    root[QStringLiteral("page")] = page;
    QJsonArray bands;
    for (const ReportBand& b : t.bands) {
        QJsonObject bj;
        bj[QStringLiteral("name")] = b.name;
        bj[QStringLiteral("kind")] = BandKindName(b.kind);
        if (!b.dataSet.isEmpty()) bj[QStringLiteral("dataSet")] = b.dataSet;
        bj[QStringLiteral("height")] = mm(b.height);
        if (!b.visible) bj[QStringLiteral("visible")] = false;
        QJsonArray objs;
        for (const ReportObject& o : b.objects) objs.append(objectToJson(o));
        bj[QStringLiteral("objects")] = objs;
        bands.append(bj);
    }
    root[QStringLiteral("bands")] = bands;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

bool LoadTemplate(const QString& path, ReportTemplate* out, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    return ParseTemplate(f.readAll(), out, error);
}

bool LoadTemplateKept(const QString& path, ReportTemplate* out, QString* error) {
    struct Kept {
        QByteArray file;
        ReportTemplate t;
    };
    // Print threads may run while statics are destroyed at exit: made once, never destroyed.
    static QMutex& lock = *new QMutex;
    static QHash<QString, Kept>& kept = *new QHash<QString, Kept>;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot open %1: %2").arg(path, f.errorString());
        return false;
    }
    // The bytes decide, not the file's time: a template saved twice within a tick is read again.
    const QByteArray file = f.readAll();
    {
        QMutexLocker l(&lock);
        const auto it = kept.constFind(path);
        // A hit needs the same path and identical bytes; the template copy is made under the lock.
        if (it != kept.constEnd() && it->file == file) {
            *out = it->t;
            return true;
        }
    }
    ReportTemplate t;
    // Parsing runs outside the lock, so two threads may parse the same file and the later insert
    // wins.
    if (!ParseTemplate(file, &t, error)) return false;
    QMutexLocker l(&lock);
    // The cache is bounded only by emptying it once it holds more than 64 paths.
    if (kept.size() > 64) kept.clear();
    kept.insert(path, {file, t});
    *out = t;
    return true;
}

bool SaveTemplate(const QString& path, const ReportTemplate& t, QString* error) {
    // Written beside and renamed, so a failed save leaves the old template whole.
    QSaveFile f(path);
    // If the write or the commit fails, QSaveFile discards its temporary file and the error comes
    // from its errorString.
    if (!f.open(QIODevice::WriteOnly) || f.write(SerializeTemplate(t)) < 0 || !f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace tolka::printing
