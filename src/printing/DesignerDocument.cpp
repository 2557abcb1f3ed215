/*
 * Holds the report template being designed and turns each edit into one undo step. A gesture
 * copies the template, changes the copy, and hands it to apply. apply pushes a TemplateStep
 * holding both snapshots; the push runs redo, which calls replace to install the copy and emit
 * changed. Gestures check their band or object index first and return without a step when nothing
 * would change. load and saveAs set the clean mark, so the stack shows unsaved edits.
 */
#include "printing/DesignerDocument.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tolka::printing {

namespace {

// A step holds the template before and after: templates are small, and a whole snapshot keeps
// every kind of change undoable the same way.
class TemplateStep : public QUndoCommand {
public:
    TemplateStep(DesignerDocument* doc, ReportTemplate before, ReportTemplate after, const QString& text)
        : QUndoCommand(text), doc_(doc), before_(std::move(before)), after_(std::move(after)) {}
    // QUndoStack::push calls redo immediately, so this is what installs a gesture's new template.
    void undo() override { doc_->replace(before_); }
    void redo() override { doc_->replace(after_); }

private:
    // Not owned: each step lives in the document's own undo stack, which cannot outlive the
    // document.
    DesignerDocument* doc_;
    ReportTemplate before_, after_;
};

}  // namespace

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent) {}

bool DesignerDocument::load(const QString& path, QString* error) {
    ReportTemplate t;
    if (!LoadTemplate(path, &t, error)) return false;
    t_ = t;
    path_ = path;
    // A freshly loaded template starts with no history and is marked clean.
    undo_.clear();
    undo_.setClean();
    emit changed();
    return true;
}

bool DesignerDocument::save(QString* error) { return saveAs(path_, error); }

bool DesignerDocument::saveAs(const QString& path, QString* error) {
    if (!SaveTemplate(path, t_, error)) return false;
    path_ = path;
    undo_.setClean();
    return true;
}

bool DesignerDocument::saveAsNew(const QString& reportsDir, const QString& name, QString* error) {
    const QString n = name.trimmed();
    // Rejects empty names, slashes, colons and leading dots (which also covers "." and ".."), so
    // the file lands directly in reportsDir.
    const bool plain = !n.isEmpty() && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\')) && !n.startsWith(QLatin1Char('.')) &&
                       !n.contains(QLatin1Char(':'));
    if (!plain) {
        if (error) *error = QStringLiteral("نام قالب معتبر نیست");
        return false;
    }
    const QString path = QDir(reportsDir).filePath(n + QLatin1String(kTemplateExt));
    // An existing template is never overwritten here; overwriting goes through saveAs.
    if (QFileInfo::exists(path)) {
        if (error) *error = QStringLiteral("قالبی با این نام وجود دارد");
        return false;
    }
    if (!QDir().mkpath(reportsDir)) {
        if (error) *error = QStringLiteral("cannot make %1").arg(reportsDir);
        return false;
    }
    return saveAs(path, error);
}

// Rounds to the nearest grid multiple. With a 2.5 mm grid, 6.4 gives round(2.56) * 2.5 = 7.5.
double DesignerDocument::snap(double mm) const { return std::round(mm / grid_) * grid_; }

const ReportObject* DesignerDocument::object(ObjectRef r) const {
    // Any out-of-range ref, including the default {-1,-1}, yields nullptr. Every gesture relies on
    // this check before indexing.
    if (r.band < 0 || r.band >= t_.bands.size()) return nullptr;
    const auto& objs = t_.bands[r.band].objects;
    return r.object >= 0 && r.object < objs.size() ? &objs[r.object] : nullptr;
}

ObjectRef DesignerDocument::find(const QString& name) const {
    for (int b = 0; b < t_.bands.size(); ++b)
        for (int o = 0; o < t_.bands[b].objects.size(); ++o)
            if (t_.bands[b].objects[o].name == name) return {b, o};
    return {};
}

void DesignerDocument::replace(const ReportTemplate& t) {
    t_ = t;
    emit changed();
}

void DesignerDocument::apply(const ReportTemplate& after, const QString& what) {
    undo_.push(new TemplateStep(this, t_, after, what));
}

void DesignerDocument::moveObject(ObjectRef r, double x, double y) {
    const ReportObject* o = object(r);
    if (!o) return;
    ReportTemplate t = t_;
    ReportObject& m = t.bands[r.band].objects[r.object];
    // Keeps the object inside the content width. With 72 mm of content and w = 30, x can go up to
    // 42; an object wider than the content is held at 0.
    m.x = std::clamp(snap(x), 0.0, std::max(0.0, t.contentWidth() - m.w));
    m.y = std::max(0.0, snap(y));
    // o still points into t_, not the copy, so this compares against the old position. A move that
    // snaps back to the same place adds no step.
    if (m.x == o->x && m.y == o->y) return;
    ReportBand& b = t.bands[r.band];
    // The band grows to fit the object but is never shrunk here.
    b.height = std::max(b.height, m.y + m.h);
    apply(t, tr("Move %1").arg(m.name));
}

void DesignerDocument::resizeObject(ObjectRef r, double w, double h) {
    const ReportObject* o = object(r);
    if (!o) return;
    ReportTemplate t = t_;
    ReportObject& m = t.bands[r.band].objects[r.object];
    // Width and height are at least one grid step, and the width cannot run past the right edge
    // from x.
    m.w = std::clamp(snap(w), grid_, std::max(grid_, t.contentWidth() - m.x));
    m.h = std::max(grid_, snap(h));
    if (m.w == o->w && m.h == o->h) return;
    ReportBand& b = t.bands[r.band];
    b.height = std::max(b.height, m.y + m.h);
    apply(t, tr("Resize %1").arg(m.name));
}

void DesignerDocument::setObject(ObjectRef r, const ReportObject& changed, const QString& what) {
    if (!object(r)) return;
    ReportTemplate t = t_;
    t.bands[r.band].objects[r.object] = changed;
    apply(t, what);
}

ObjectRef DesignerDocument::addObject(int band) {
    if (band < 0 || band >= t_.bands.size()) return {};
    ReportTemplate t = t_;
    ReportObject o;
    int n = 1;
    while (find(QStringLiteral("Memo%1").arg(n)).valid()) ++n;
    o.name = QStringLiteral("Memo%1").arg(n);
    o.text = o.name;
    o.w = std::min(30.0, t.contentWidth());
    o.h = 5;
    t.bands[band].objects.append(o);
    t.bands[band].height = std::max(t.bands[band].height, o.h);
    apply(t, tr("Add %1").arg(o.name));
    // Because push already ran redo, t_ holds the new object, so its index is the band's last.
    return {band, int(t_.bands[band].objects.size()) - 1};
}

void DesignerDocument::deleteObject(ObjectRef r) {
    if (!object(r)) return;
    ReportTemplate t = t_;
    const QString name = t.bands[r.band].objects[r.object].name;
    t.bands[r.band].objects.removeAt(r.object);
    apply(t, tr("Delete %1").arg(name));
}

int DesignerDocument::addBand(BandKind kind) {
    ReportTemplate t = t_;
    ReportBand b;
    b.kind = kind;
    int n = 1;
    const QString stem = kind == BandKind::Footer ? QStringLiteral("Footer") : kind == BandKind::MasterData ? QStringLiteral("MasterData")
                         : kind == BandKind::Header ? QStringLiteral("Header") : kind == BandKind::Summary ? QStringLiteral("ReportSummary")
                                                                                                           : QStringLiteral("ReportTitle");
    while (t.band(stem + QString::number(n))) ++n;
    b.name = stem + QString::number(n);
    if (kind == BandKind::MasterData) b.dataSet = QStringLiteral("Factor");
    // Bands print by kind; keep the list in printing order so the designer shows it that way.
    int at = 0;
    while (at < t.bands.size() && int(t.bands[at].kind) <= int(kind)) ++at;
    t.bands.insert(at, b);
    apply(t, tr("Add band %1").arg(b.name));
    return at;
}

void DesignerDocument::deleteBand(int band) {
    if (band < 0 || band >= t_.bands.size()) return;
    ReportTemplate t = t_;
    const QString name = t.bands[band].name;
    t.bands.removeAt(band);
    apply(t, tr("Delete band %1").arg(name));
}

void DesignerDocument::setBandHeight(int band, double h) {
    if (band < 0 || band >= t_.bands.size()) return;
    ReportTemplate t = t_;
    double minH = 0;
    for (const ReportObject& o : t.bands[band].objects) minH = std::max(minH, o.y + o.h);
    // A band cannot be made shorter than its lowest object's bottom. If objects end at 12 mm, a
    // request for 5 mm gives 12.
    t.bands[band].height = std::max(minH, snap(h));
    if (t.bands[band].height == t_.bands[band].height) return;
    apply(t, tr("Band height"));
}

void DesignerDocument::setPaper(double width, double marginLeft, double marginTop, double marginRight, double marginBottom) {
    ReportTemplate t = t_;
    t.pageWidth = std::clamp(width, 20.0, 1000.0);
    t.marginLeft = std::clamp(marginLeft, 0.0, 50.0);
    t.marginTop = std::clamp(marginTop, 0.0, 50.0);
    t.marginRight = std::clamp(marginRight, 0.0, 50.0);
    t.marginBottom = std::clamp(marginBottom, 0.0, 50.0);
    // At least a centimetre to print on.
    if (t.contentWidth() < 10) t.marginLeft = t.marginRight = std::max(0.0, (t.pageWidth - 10) / 2);
    if (t.pageWidth == t_.pageWidth && t.marginLeft == t_.marginLeft && t.marginTop == t_.marginTop &&
        t.marginRight == t_.marginRight && t.marginBottom == t_.marginBottom)
        return;
    const double was = t_.contentWidth(), now = t.contentWidth();
    // was > 0 guards the division. A change in only the top or bottom margins leaves the width as
    // it was, so objects are not rescaled.
    if (was > 0 && std::abs(now - was) > 1e-9) {
        // Going from 72 mm to 48 mm of content gives k = 2/3, so an object at x 36 with w 30
        // becomes x 24 with w 20.
        const double k = now / was;
        // A hundredth of a millimetre, as the file keeps them; off the grid, as the 58 mm
        // receipts were made, so that objects side by side still meet.
        const auto scaled = [k](double v) { return std::round(v * k * 100.0) / 100.0; };
        for (ReportBand& b : t.bands)
            for (ReportObject& o : b.objects) {
                o.x = std::min(scaled(o.x), now);
                // A width is at least 0.1 mm before it is cut to what remains right of x.
                o.w = std::min(std::max(0.1, scaled(o.w)), now - o.x);
            }
    }
    apply(t, tr("Paper"));
}

}  // namespace tolka::printing
