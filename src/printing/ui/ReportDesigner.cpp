/*
 * A visual editor for banded report templates. A DesignerDocument holds the template and its undo
 * stack, and every edit goes through it. The document's changed signal schedules one deferred
 * rebuild, which redraws the paper, margins, grid, band captions and one DesignObjectItem per text
 * object in a QGraphicsScene. Mouse gestures on those items and edits in the inspector dock are
 * turned back into document calls (moveObject, resizeObject, setObject, setPaper, setBandHeight).
 * The selection (selected_, selectedBand_) survives rebuilds and decides what the inspector shows
 * and which band new objects and band actions apply to. Preview and print fill a copy of the
 * template from the desk state and render it through the report engine.
 */
#include "printing/ui/ReportDesigner.h"

#include "common/Jalali.h"
#include "common/Messages.h"
#include "common/ui/TypingLimit.h"
#include "printing/PrintJob.h"
#include "printing/ReportEngine.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tolka {

using printing::BandKind;
using printing::ObjectRef;
using printing::ReportObject;

namespace {
// Scene units per millimetre. Every length in mm is multiplied by S when placed in the scene and
// divided by it when read back.
constexpr double S = ReportDesigner::kScale;
// Each band is drawn with a caption strip of this height above it, so scene y differs from the
// printed layout by one caption per band.
constexpr double kCaption = 5.0;  // mm of band caption above each band
// Side of the square, in mm, at an item's lower right corner that starts a resize instead of a
// move.
constexpr double kResizeHandle = 2.0;

// The order here sets the inspector's combo indexes: 0 right, 1 centre, 2 left, which
// fillInspector relies on.
const std::pair<const char*, Qt::Alignment> kAligns[] = {
    {"راست", Qt::AlignRight | Qt::AlignVCenter},
    {"وسط", Qt::AlignHCenter | Qt::AlignVCenter},
    {"چپ", Qt::AlignLeft | Qt::AlignVCenter},
};
}  // namespace

// One text object on the page: dragged to move, its lower corner dragged to resize. The change
// goes to the document on release, one undo step per gesture.
class DesignObjectItem : public QGraphicsRectItem {
public:
    // obj_ is a copy taken when the scene is built. The item never edits the document directly and
    // is replaced on the next rebuild. bandTop is in mm and includes the band's caption.
    DesignObjectItem(ReportDesigner* d, ObjectRef ref, const ReportObject& o, double bandTop)
        : QGraphicsRectItem(0, 0, o.w * S, o.h * S), d_(d), ref_(ref), obj_(o), bandTop_(bandTop) {
        setPos(o.x * S, bandTop * S + o.y * S);
        setFlags(ItemIsSelectable | ItemIsMovable);
        // Framed objects get a solid black outline, and unframed ones a dotted grey guide that
        // only shows in the designer.
        setPen(QPen(o.frame ? Qt::black : Qt::gray, 0, o.frame ? Qt::SolidLine : Qt::DotLine));
        // Hidden objects are drawn with a translucent grey fill, so they stay visible and
        // selectable here.
        setBrush(o.visible ? QColor(255, 255, 255, 0) : QColor(230, 230, 230, 120));
        setData(0, o.name);
        setToolTip(o.name);
    }
    ObjectRef ref() const { return ref_; }

protected:
    void paint(QPainter* p, const QStyleOptionGraphicsItem* opt, QWidget* w) override {
        QGraphicsRectItem::paint(p, opt, w);
        // The printed font: what fits the box here fits it on paper.
        QFont f = printing::ReportFont(obj_);
        // Points to millimetres to scene units: the page is drawn at S units per millimetre.
        f.setPixelSize(std::max(1, int(obj_.fontSize * 25.4 / 72.0 * S)));
        p->setFont(f);
        p->setPen(obj_.color);
        // Clipped a millimetre outside the box: the first letter of a right-aligned Persian text
        // reaches past the box's right edge by its overhang, and the designer must not cut it;
        // a long expression still stays off its neighbours.
        p->save();
        p->setClipRect(rect().adjusted(-S, 0, S, 0), Qt::IntersectClip);
        // AlignAbsolute keeps right meaning right under a right-to-left layout. TextDontClip
        // leaves clipping to the clip rect above.
        const int flags = int(obj_.align | Qt::AlignAbsolute) | Qt::TextDontClip | (obj_.wordWrap ? Qt::TextWordWrap : 0) |
                          (obj_.rtl ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight);
        // An object with no text shows its name, so empty boxes can still be told apart.
        p->drawText(rect(), flags, obj_.text.isEmpty() ? obj_.name : obj_.text);
        p->restore();
        if (isSelected()) {
            p->fillRect(QRectF(rect().bottomRight() - QPointF(kResizeHandle * S, kResizeHandle * S), QSizeF(kResizeHandle * S, kResizeHandle * S)),
                        Qt::blue);
        }
    }
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        const QPointF br = rect().bottomRight();
        // A resize starts only on an item that was already selected and only inside the corner
        // square. A first click on the corner selects and moves.
        resizing_ = isSelected() && e->pos().x() > br.x() - kResizeHandle * S && e->pos().y() > br.y() - kResizeHandle * S;
        // Selected before the base handler runs, so the inspector follows the item even when the
        // press starts a drag.
        d_->selectObject(ref_);
        if (resizing_) {
            e->accept();
            return;
        }
        QGraphicsRectItem::mousePressEvent(e);
    }
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
        if (resizing_) {
            // Only the local rectangle changes during the drag, with each side kept at least S,
            // that is 1 mm. The document hears of it on release.
            setRect(QRectF(QPointF(0, 0), QSizeF(std::max(S, e->pos().x()), std::max(S, e->pos().y()))));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        if (resizing_) {
            resizing_ = false;
            // Converted back to mm and sent as one resizeObject call, which becomes one undo step.
            d_->doc_.resizeObject(ref_, rect().width() / S, rect().height() / S);
            return;
        }
        QGraphicsRectItem::mouseReleaseEvent(e);
        // Scene position back to mm, with y made relative to the band's top (caption included) as
        // stored in the template.
        const double x = pos().x() / S, y = pos().y() / S - bandTop_;
        // A click with no real movement sends nothing, so no empty undo step is recorded.
        if (std::abs(x - obj_.x) > 1e-6 || std::abs(y - obj_.y) > 1e-6) d_->doc_.moveObject(ref_, x, y);
    }

private:
    ReportDesigner* d_;
    ObjectRef ref_;
    ReportObject obj_;
    double bandTop_;
    bool resizing_ = false;
};

ReportDesigner::ReportDesigner(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("ReportDesigner"));
    // Makes the report fonts available before any item paints with ReportFont.
    printing::EnsureReportFonts();
    setWindowTitle(QStringLiteral("طراحی"));
    setLayoutDirection(Qt::RightToLeft);
    resize(1000, 700);

    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("designView"));
    view_->setLayoutDirection(Qt::LeftToRight);  // the page is laid out in millimetres from its left
    view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    view_->setRenderHint(QPainter::Antialiasing);
    setCentralWidget(view_);

    auto* tools = addToolBar(QStringLiteral("طراحی"));
    tools->setObjectName(QStringLiteral("designerTools"));
    auto addAction = [&](const char* name, const QString& text, const QKeySequence& key, auto slot) {
        auto* a = tools->addAction(text);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    addAction("ActSave", QStringLiteral("ذخیره"), QKeySequence::Save, [this] { save(); });
    addAction("ActSaveAs", QStringLiteral("ذخیره به نام"), QKeySequence::SaveAs, [this] { saveAsAsked(); });
    addAction("ActPreview", QStringLiteral("پیش نمایش"), QKeySequence(), [this] { preview(); });
    addAction("ActPrint", QStringLiteral("چاپ"), QKeySequence::Print, [this] { printReport(); });
    printerBox_ = new QComboBox(this);
    printerBox_->setObjectName(QStringLiteral("printerBox"));
    printerBox_->addItems(printing::InstalledPrinters());
    // Starts on the default printer; printReport prints to whatever this box shows.
    printerBox_->setCurrentText(printing::DefaultPrinterName());
    tools->addWidget(printerBox_);
    tools->addSeparator();
    QAction* undo = doc_.undoStack()->createUndoAction(this, QStringLiteral("برگشت"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = doc_.undoStack()->createRedoAction(this, QStringLiteral("تکرار"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcut(QKeySequence::Redo);
    tools->addAction(undo);
    tools->addAction(redo);
    tools->addSeparator();
    addAction("ActAddObject", QStringLiteral("متن جدید"), QKeySequence(), [this] {
        // A new object goes into the selected object's band, else the last chosen band, else band
        // 0.
        const int band = selected_.valid() ? selected_.band : selectedBand_ >= 0 ? selectedBand_ : 0;
        // r may come back invalid, for instance when there is no band to add to; then the
        // selection is left as it was.
        const ObjectRef r = doc_.addObject(band);
        if (r.valid()) selectObject(r);
    });
    addAction("ActDeleteObject", QStringLiteral("حذف متن"), QKeySequence::Delete, [this] {
        if (!selected_.valid()) return;
        doc_.deleteObject(selected_);
        // Cleared because the deleted index may now name another object or none.
        selectObject({});
    });
    auto* addBand = new QToolButton(this);
    addBand->setObjectName(QStringLiteral("addBandAction"));
    addBand->setText(QStringLiteral("باند جدید"));
    addBand->setPopupMode(QToolButton::InstantPopup);
    auto* bandMenu = new QMenu(addBand);
    for (BandKind k : {BandKind::Title, BandKind::Header, BandKind::MasterData, BandKind::Summary, BandKind::Footer})
        bandMenu->addAction(printing::BandKindName(k), this, [this, k] { selectedBand_ = doc_.addBand(k); });
    addBand->setMenu(bandMenu);
    tools->addWidget(addBand);
    addAction("ActDeleteBand", QStringLiteral("حذف باند"), QKeySequence(), [this] {
        const int band = selected_.valid() ? selected_.band : selectedBand_;
        if (band < 0) return;
        doc_.deleteBand(band);
        selectObject({});
        // Both selections are cleared, since the band indexes after the deleted one shift down.
        selectedBand_ = -1;
    });

    // The inspector.
    auto* dock = new QDockWidget(QStringLiteral("مشخصات"), this);
    dock->setObjectName(QStringLiteral("inspector"));
    auto* panel = new QWidget(dock);
    auto* form = new QFormLayout(panel);
    auto line = [&](const char* name) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        // Each editor reports on editingFinished or toggled. applyInspector builds the whole
        // object from all fields at once.
        connect(e, &QLineEdit::editingFinished, this, &ReportDesigner::applyInspector);
        return e;
    };
    auto check = [&](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, panel);
        c->setObjectName(QLatin1String(name));
        connect(c, &QCheckBox::toggled, this, &ReportDesigner::applyInspector);
        return c;
    };
    inspName_ = line("InspName");
    inspText_ = line("InspText");
    inspFont_ = line("InspFont");
    inspFontSize_ = new QDoubleSpinBox(panel);
    inspFontSize_->setObjectName(QStringLiteral("inspFontSize"));
    inspFontSize_->setRange(4, 72);
    // TakeLatinDigits is applied to every numeric box here.
    TakeLatinDigits(inspFontSize_);
    connect(inspFontSize_, &QDoubleSpinBox::editingFinished, this, &ReportDesigner::applyInspector);
    inspBold_ = check("InspBold", QStringLiteral("پررنگ"));
    inspAlign_ = new QComboBox(panel);
    inspAlign_->setObjectName(QStringLiteral("inspAlign"));
    for (const auto& [text, a] : kAligns) inspAlign_->addItem(QString::fromUtf8(text), int(a));
    // activated fires only on a user pick, not when fillInspector sets the index.
    connect(inspAlign_, &QComboBox::activated, this, &ReportDesigner::applyInspector);
    inspFrame_ = check("InspFrame", QStringLiteral("کادر"));
    inspAmount_ = check("InspAmount", QStringLiteral("مبلغ با جداکننده"));
    inspWrap_ = check("InspWrap", QStringLiteral("چند خطی"));
    inspHideEmpty_ = check("InspHideEmpty", QStringLiteral("پنهان وقتی خالی یا صفر است"));
    inspLabelFor_ = line("InspLabelFor");
    inspLabelFor_->setToolTip(QStringLiteral("نام فیلدی که این متن برچسب آن است؛ با آن پنهان می شود"));
    inspBandHeight_ = new QDoubleSpinBox(panel);
    inspBandHeight_->setObjectName(QStringLiteral("inspBandHeight"));
    inspBandHeight_->setRange(0, 500);
    TakeLatinDigits(inspBandHeight_);
    inspBandHeight_->setSuffix(QStringLiteral(" mm"));
    connect(inspBandHeight_, &QDoubleSpinBox::editingFinished, this, [this] {
        // The band taken is the selected object's band, else the last chosen band.
        if (filling_) return;
        const int band = selected_.valid() ? selected_.band : selectedBand_;
        doc_.setBandHeight(band, inspBandHeight_->value());
    });
    form->addRow(QStringLiteral("نام:"), inspName_);
    form->addRow(QStringLiteral("متن یا عبارت:"), inspText_);
    form->addRow(QStringLiteral("قلم:"), inspFont_);
    form->addRow(QStringLiteral("اندازه قلم:"), inspFontSize_);
    form->addRow(inspBold_);
    form->addRow(QStringLiteral("چینش:"), inspAlign_);
    form->addRow(inspFrame_);
    form->addRow(inspAmount_);
    form->addRow(inspWrap_);
    form->addRow(inspHideEmpty_);
    form->addRow(QStringLiteral("برچسب فیلد:"), inspLabelFor_);
    form->addRow(QStringLiteral("ارتفاع باند:"), inspBandHeight_);
    // The paper.
    auto mmBox = [&](const char* name, double lo, double hi) {
        auto* b = new QDoubleSpinBox(panel);
        b->setObjectName(QLatin1String(name));
        b->setRange(lo, hi);
        b->setDecimals(1);
        b->setSuffix(QStringLiteral(" mm"));
        TakeLatinDigits(b);
        // All five paper boxes feed applyPaper, which sends all five values in one setPaper call.
        connect(b, &QDoubleSpinBox::editingFinished, this, &ReportDesigner::applyPaper);
        return b;
    };
    paperWidth_ = mmBox("paperWidthSpin", 20, 1000);
    marginRight_ = mmBox("marginRightSpin", 0, 50);
    marginLeft_ = mmBox("marginLeftSpin", 0, 50);
    marginTop_ = mmBox("marginTopSpin", 0, 50);
    marginBottom_ = mmBox("marginBottomSpin", 0, 50);
    form->addRow(QStringLiteral("عرض کاغذ:"), paperWidth_);
    form->addRow(QStringLiteral("حاشیه راست:"), marginRight_);
    form->addRow(QStringLiteral("حاشیه چپ:"), marginLeft_);
    form->addRow(QStringLiteral("حاشیه بالا:"), marginTop_);
    form->addRow(QStringLiteral("حاشیه پایین:"), marginBottom_);
    dock->setWidget(panel);
    addDockWidget(Qt::RightDockWidgetArea, dock);

    // Several document changes in one event produce a single rebuild.
    connect(&doc_, &printing::DesignerDocument::changed, this, [this] {
        // Rebuilt after the gesture's event has finished: its item may be the one replaced.
        if (rebuildQueued_) return;
        rebuildQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            rebuildQueued_ = false;
            rebuild();
        });
    });
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        const auto items = scene_->selectedItems();
        // Clearing the selection in the scene keeps the current selection; only a newly selected
        // object item replaces it.
        if (items.isEmpty()) return;
        if (auto* it = dynamic_cast<DesignObjectItem*>(items.first())) selectObject(it->ref());
    });
}

// The boxes losing focus while the window goes send their last edit: the document is gone by then.
ReportDesigner::~ReportDesigner() { filling_ = true; }

bool ReportDesigner::openTemplate(const QString& path) {
    QString error;
    if (!doc_.load(path, &error)) {
        ShowMessageBox(error, QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    // The title carries the template's base name, without directory or extension.
    setWindowTitle(QStringLiteral("طراحی - ") + QFileInfo(path).completeBaseName());
    rebuild();
    return true;
}

// Scene-space top of a band in mm: the top margin, plus a caption and height for each earlier
// band, plus this band's caption. With marginTop 2 and band heights 10 and 20, band 0 starts at 2
// + 5 = 7 and band 1 at 2 + 5 + 10 + 5 = 22.
double ReportDesigner::bandTop(int band) const {
    const auto& t = doc_.report();
    double y = t.marginTop;
    for (int i = 0; i < band && i < t.bands.size(); ++i) y += kCaption + t.bands[i].height;
    return y + kCaption;
}

QPointF ReportDesigner::scenePosOf(ObjectRef r) const {
    // An unknown or stale ref gives the origin.
    const ReportObject* o = doc_.object(r);
    if (!o) return {};
    return QPointF(o->x * S, (bandTop(r.band) + o->y) * S);
}

void ReportDesigner::rebuild() {
    // Deletes every item, including any DesignObjectItem whose gesture just ended, which is why
    // rebuilds are deferred.
    scene_->clear();
    const auto& t = doc_.report();
    const double width = t.contentWidth();
    double total = t.marginTop;
    for (const auto& b : t.bands) total += kCaption + b.height;
    // The whole paper, its margins shaded; objects are placed from the left margin.
    auto* page = scene_->addRect(QRectF(-t.marginLeft * S, 0, t.pageWidth * S, (total + t.marginBottom) * S), QPen(Qt::black, 0), Qt::white);
    page->setData(2, QStringLiteral("paper"));
    page->setZValue(-4);
    const QColor margin(244, 244, 244);
    scene_->addRect(QRectF(-t.marginLeft * S, 0, t.marginLeft * S, (total + t.marginBottom) * S), QPen(Qt::NoPen), margin)->setZValue(-3);
    scene_->addRect(QRectF(width * S, 0, t.marginRight * S, (total + t.marginBottom) * S), QPen(Qt::NoPen), margin)->setZValue(-3);
    // The grid: a light line every millimetre, darker every ten.
    for (double x = 0; x <= width + 1e-6; x += doc_.grid())
        scene_->addLine(x * S, 0, x * S, total * S, QPen(std::fmod(x, 10.0) < 1e-6 ? QColor(200, 200, 220) : QColor(238, 238, 245), 0))->setZValue(-2);
    for (int i = 0; i < t.bands.size(); ++i) {
        const auto& b = t.bands[i];
        const double top = bandTop(i);
        auto* cap = scene_->addRect(QRectF(0, (top - kCaption) * S, width * S, kCaption * S), QPen(Qt::NoPen), QColor(220, 228, 240));
        cap->setZValue(-1);
        auto* label = scene_->addSimpleText(b.name + QStringLiteral(" (") + printing::BandKindName(b.kind) + QLatin1Char(')'));
        label->setPos(2, (top - kCaption) * S);
        label->setZValue(-1);
        auto* area = scene_->addRect(QRectF(0, top * S, width * S, b.height * S), QPen(QColor(150, 160, 190), 0, Qt::DashLine));
        area->setZValue(-1);
        // The band index is stored on its outline rectangle as item data 1.
        area->setData(1, i);
        for (int o = 0; o < b.objects.size(); ++o) {
            auto* item = new DesignObjectItem(this, {i, o}, b.objects[o], top);
            scene_->addItem(item);
            // Reselects the item that matches the stored selection, so the selection survives the
            // rebuild.
            if (selected_.band == i && selected_.object == o) item->setSelected(true);
        }
    }
    scene_->setSceneRect(scene_->itemsBoundingRect().adjusted(-20, -20, 20, 20));
    // A right-to-left receipt starts at the paper's right edge: that side is in view first.
    view_->ensureVisible(QRectF((width + t.marginRight) * S - 1, 0, 1, 1), 10, 0);
    // The selection is dropped when its object no longer exists, for example after an undo removed
    // it.
    if (!doc_.object(selected_)) selected_ = {};
    fillInspector();
}

void ReportDesigner::selectObject(ObjectRef r) {
    selected_ = r;
    // An invalid ref clears the object but keeps the chosen band.
    if (r.valid()) selectedBand_ = r.band;
    fillInspector();
}

void ReportDesigner::fillInspector() {
    // Raised so that signals fired while the widgets are set here (toggled, editingFinished) do
    // not write back through applyInspector.
    filling_ = true;
    const ReportObject* o = doc_.object(selected_);
    for (QWidget* w : std::initializer_list<QWidget*>{inspName_, inspText_, inspFont_, inspFontSize_, inspBold_, inspAlign_,
                                                       inspFrame_, inspAmount_, inspWrap_, inspHideEmpty_, inspLabelFor_})
        w->setEnabled(o != nullptr);
    if (o) {
        inspName_->setText(o->name);
        inspText_->setText(o->text);
        inspFont_->setText(o->fontFamily);
        inspFontSize_->setValue(o->fontSize);
        inspBold_->setChecked(o->bold);
        // AlignLeft maps to index 2 and AlignHCenter to 1; anything else, including right, maps to
        // 0.
        inspAlign_->setCurrentIndex(o->align & Qt::AlignLeft ? 2 : o->align & Qt::AlignHCenter ? 1 : 0);
        inspFrame_->setChecked(o->frame);
        inspAmount_->setChecked(o->amount);
        inspWrap_->setChecked(o->wordWrap);
        inspHideEmpty_->setChecked(o->hideWhenEmpty);
        inspLabelFor_->setText(o->labelFor);
    }
    const auto& t = doc_.report();
    paperWidth_->setValue(t.pageWidth);
    marginLeft_->setValue(t.marginLeft);
    marginTop_->setValue(t.marginTop);
    marginRight_->setValue(t.marginRight);
    marginBottom_->setValue(t.marginBottom);
    const int band = selected_.valid() ? selected_.band : selectedBand_;
    // Band height is editable whenever a valid band is chosen, even with no object selected.
    inspBandHeight_->setEnabled(band >= 0 && band < doc_.report().bands.size());
    if (inspBandHeight_->isEnabled()) inspBandHeight_->setValue(doc_.report().bands[band].height);
    filling_ = false;
}

void ReportDesigner::applyInspector() {
    if (filling_) return;
    const ReportObject* o = doc_.object(selected_);
    if (!o) return;
    // Edits are made on a copy, which is sent in one setObject call so the whole inspector edit is
    // one undo step.
    ReportObject c = *o;
    const QString name = inspName_->text().trimmed();
    // Names are how the program finds objects: an empty or taken name keeps the old one.
    if (!name.isEmpty() && (name == o->name || !doc_.find(name).valid())) c.name = name;
    c.text = inspText_->text();
    // An empty font box keeps the current family.
    c.fontFamily = inspFont_->text().trimmed().isEmpty() ? o->fontFamily : inspFont_->text().trimmed();
    c.fontSize = inspFontSize_->value();
    c.bold = inspBold_->isChecked();
    c.align = Qt::Alignment(inspAlign_->currentData().toInt());
    c.frame = inspFrame_->isChecked();
    c.amount = inspAmount_->isChecked();
    c.wordWrap = inspWrap_->isChecked();
    c.hideWhenEmpty = inspHideEmpty_->isChecked();
    c.labelFor = inspLabelFor_->text().trimmed();
    // editingFinished also fires when focus merely leaves a box; an unchanged object returns here
    // instead of adding an undo step.
    if (c.name == o->name && c.text == o->text && c.fontFamily == o->fontFamily && c.fontSize == o->fontSize && c.bold == o->bold &&
        c.align == o->align && c.frame == o->frame && c.amount == o->amount && c.wordWrap == o->wordWrap &&
        c.hideWhenEmpty == o->hideWhenEmpty && c.labelFor == o->labelFor)
        return;
    doc_.setObject(selected_, c, QStringLiteral("Edit ") + c.name);
}

void ReportDesigner::applyPaper() {
    if (filling_) return;
    doc_.setPaper(paperWidth_->value(), marginLeft_->value(), marginTop_->value(), marginRight_->value(), marginBottom_->value());
}

bool ReportDesigner::paintFilled(QPrinter* printer) {
    // A copy, so filling and the added footer line never reach the document being designed.
    printing::ReportTemplate t = doc_.report();
    // Each paint reads fresh desk state when a source is set; otherwise the last desk_ is reused.
    if (deskSource_) desk_ = deskSource_();
    printing::FillFromDesk(t, desk_, TodayJalali());
    // A template where AddFooterLine fails is not printed at all, and the message says why.
    if (!printing::AddFooterLine(t)) {
        ShowMessageBox(QStringLiteral("تغییر دهید Footer1 نام فوتر برنامه را به"), QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    printing::ReportData data;
    // The desk's lines are the only data set given, under kLinesDataSet.
    data.insert(QLatin1String(printing::kLinesDataSet), desk_.lines);
    QString error;
    if (!printing::PrintReport(t, data, printer, &error)) {
        ShowMessageBox(error, QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    return true;
}

void ReportDesigner::preview() {
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("previewDialog"));
    dlg.setWindowTitle(QStringLiteral("پیش نمایش"));
    dlg.resize(600, 800);
    QPrinter printer(QPrinter::HighResolution);
    auto* w = new QPrintPreviewWidget(&printer, &dlg);
    w->setObjectName(QStringLiteral("previewWidget"));
    // The preview repaints through paintFilled whenever it asks, so each refresh reads the desk
    // again.
    connect(w, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { paintFilled(p); });
    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(w);
    dlg.exec();
}

void ReportDesigner::printReport() {
    QPrinter printer(QPrinter::HighResolution);
    const QString name = printerBox_->currentText();
    if (!name.isEmpty()) printer.setPrinterName(name);
    // Ctrl held opens the system print dialog, and any printer may be chosen there.
    if (QApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
        QPrintDialog dlg(&printer, this);
        if (dlg.exec() != QDialog::Accepted) return;
    } else if (name.isEmpty() || printer.printerName() != name) {
        ShowMyToast(4, QStringLiteral("چاپ روی چاپگر %1 انجام نشد").arg(name));
        return;
    }
    paintFilled(&printer);
}

bool ReportDesigner::save() {
    QString error;
    if (!doc_.save(&error)) {
        ShowMessageBox(QStringLiteral("عملیات با خطا مواجه شد") + QStringLiteral("\r\r") + error, QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    return true;
}

void ReportDesigner::saveAsAsked() {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("ذخیره به نام"), QStringLiteral("نام قالب جدید:"), QLineEdit::Normal,
                                               QFileInfo(doc_.path()).completeBaseName(), &ok);
    if (ok) saveAsNamed(name);
}

bool ReportDesigner::saveAsNamed(const QString& name) {
    QString error;
    // The reports directory when one is set, else the current file's directory.
    const QString dir = reportsDir_.isEmpty() ? QFileInfo(doc_.path()).absolutePath() : reportsDir_;
    if (!doc_.saveAsNew(dir, name, &error)) {
        ShowMessageBox(error, QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    // The title follows the new file, since doc_.path() now names it.
    setWindowTitle(QStringLiteral("طراحی - ") + QFileInfo(doc_.path()).completeBaseName());
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent* e) {
    // Only unsaved edits ask. A yes whose save fails keeps the window open. A no closes it and the
    // edits are lost.
    if (!doc_.undoStack()->isClean() &&
        ShowMessageBox(QStringLiteral("تغییرات ذخیره شود؟"), QStringLiteral("هشدار"), true, false, MsgWarning) && !save()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

ReportDesigner* OpenReportDesigner(const QString& templatePath, std::function<printing::DeskPrintState()> desk, QWidget* parent) {
    auto* d = new ReportDesigner(parent);
    // Deleted on close, so the caller must not keep the pointer past that.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowFlag(Qt::Window);
    d->setDeskStateSource(std::move(desk));
    d->setReportsDir(printing::ReportsDir());
    if (!d->openTemplate(templatePath)) {
        // Never shown, so no close event will delete it; it is deleted here and nullptr is
        // returned.
        delete d;
        return nullptr;
    }
    d->show();
    return d;
}

void InstallPrintDialog() {
    // Gives the printing code a way to ask for a printer through the system dialog, parented to
    // the active window. It returns true only when the dialog is accepted.
    printing::SetPrintDialogHook([](QPrinter* printer) {
        QPrintDialog dlg(printer, QApplication::activeWindow());
        return dlg.exec() == QDialog::Accepted;
    });
}

}  // namespace tolka
