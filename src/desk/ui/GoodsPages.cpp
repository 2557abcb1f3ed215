/*
 * Shows the goods groups as tabs of touch buttons and reports the goods picked. GoodsPages makes
 * one GoodsGrid per group, but a grid reads its goods only when its tab first comes into view (or
 * through buildAllPages), and it lays them out again when the width changes. Each grid's
 * GoodsGridModel places the goods row by row, perRow to a row, and reads them from the database in
 * parts as the view scrolls. GoodsButtonDelegate draws each cell as a push button with the name
 * and the grouped sale price. The grid tracks presses and releases itself and emits goodsPicked,
 * which the pages pass to onGoodsPressed.
 */
#include "desk/ui/GoodsPages.h"

#include "common/Amounts.h"
#include "common/ErrorLog.h"
#include "store/Database.h"
#include "common/ui/EnterAsTab.h"
#include "common/ui/TouchSize.h"
#include "desk/DeskFit.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QStyleOptionButton>

namespace tolka {

// ---- Model

QList<desk::GoodsButtonData> GoodsGridModel::readPart(qint64 belowId) {
    try {
        // The next part starts from belowId; the first read passes 0.
        QList<desk::GoodsButtonData> part = desk::LoadGroupGoods(db_, groupId_, belowId, kPart);
        // A part shorter than kPart means the group has nothing more to read, so complete_ is set.
        complete_ = part.size() < kPart;
        return part;
    } catch (const DbError& e) {
        // The page keeps what it has; it is read again when the pages are built again.
        WriteErrorLog(QStringLiteral("GoodsPages> ") + e.text());
        complete_ = true;
        return {};
    }
}

void GoodsGridModel::setGroup(const QSqlDatabase& db, qint64 groupId, int perRow) {
    beginResetModel();
    db_ = db;
    groupId_ = groupId;
    // Clamped to at least 1 because rowCount, goodsAt and fetchMore divide by or multiply with
    // perRow_.
    perRow_ = std::max(1, perRow);
    goods_ = readPart(0);
    endResetModel();
}

void GoodsGridModel::setPerRow(int perRow) {
    perRow = std::max(1, perRow);
    // An unchanged count keeps the view as it is, with no reset and no loss of scroll position.
    if (perRow == perRow_) return;
    beginResetModel();
    perRow_ = perRow;
    endResetModel();
}

void GoodsGridModel::fetchMore(const QModelIndex& parent) {
    // The next part follows the last goods read, so an empty list has nothing to continue from.
    if (!canFetchMore(parent) || goods_.isEmpty()) return;
    const QList<desk::GoodsButtonData> more = readPart(goods_.last().ID);
    if (more.isEmpty()) return;
    const int oldCount = count(), oldRows = rowCount();
    // Rounds the new count up to whole rows: 10 goods plus 7 more at 4 a row gives (17 + 3) / 4 =
    // 5 rows, against 3 before.
    const int newRows = int((oldCount + more.size() + perRow_ - 1) / perRow_);
    // Rows are inserted only when the count passes a row boundary. With 10 goods plus 2 more at 4
    // a row there are still 3 rows, and only the dataChanged below reports the new goods.
    if (newRows > oldRows) beginInsertRows({}, oldRows, newRows - 1);
    goods_ += more;
    if (newRows > oldRows) endInsertRows();
    // The empty end of the former last row now holds goods.
    if (oldCount % perRow_ != 0) emit dataChanged(index(oldRows - 1, 0), index(oldRows - 1, perRow_ - 1));
}

// The cell's note: the sale price with its thousands grouped, drawn under the name.
QString GoodsGridModel::noteAt(int i) const { return GroupThousands(QString::number(goods_[i].STF_SalePrice)); }

int GoodsGridModel::goodsAt(const QModelIndex& cell) const {
    if (!cell.isValid() || cell.model() != this) return -1;
    // Cells are numbered row by row. At 4 a row, row 2, column 1 is goods 9; a cell in the last
    // row's empty end gets -1.
    const int i = cell.row() * perRow_ + cell.column();
    return i < count() ? i : -1;
}

int GoodsGridModel::rowCount(const QModelIndex& parent) const {
    // Rounds up, so 9 goods at 4 a row need 3 rows.
    return parent.isValid() ? 0 : (count() + perRow_ - 1) / perRow_;
}

int GoodsGridModel::columnCount(const QModelIndex& parent) const {
    // An empty group has no columns, so the view shows no cells at all.
    return parent.isValid() || goods_.isEmpty() ? 0 : perRow_;
}

QVariant GoodsGridModel::data(const QModelIndex& index, int role) const {
    const int i = goodsAt(index);
    if (i < 0) return {};
    switch (role) {
    case Qt::DisplayRole: return goods_[i].STF_Name;
    case KeyRole: return goods_[i].ID;
    case NoteRole: return noteAt(i);
    default: return {};
    }
}

Qt::ItemFlags GoodsGridModel::flags(const QModelIndex& index) const {
    // The last row's empty end gets no flags, and paint skips such cells.
    return goodsAt(index) < 0 ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---- Painting

GoodsButtonDelegate::GoodsButtonDelegate(const desk::GoodsButtonGrid& grid, QObject* parent)
    : QStyledItemDelegate(parent), grid_(grid), caption_(QStringLiteral("IRANYekanXFaNum")) {
    caption_.setBold(true);
    // Point sizes are kept at 1 or more, since a font takes no size below 1.
    caption_.setPointSize(std::max(1, grid_.captionPointSize));
    note_ = caption_;
    note_.setPointSize(std::max(1, grid_.notePointSize));
    // This height is kept free at the bottom of each button for the price line.
    noteHeight_ = QFontMetrics(note_).height();
}

QString GoodsButtonDelegate::fitCaption(const QString& name, const QRect& area) const {
    // A name longer than the button shows its first words and an ellipsis, never half a line.
    const QFontMetrics fm(caption_);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    // A text fits only when its word-wrapped bounds stay within the area in both height and width.
    auto fits = [&](const QString& t) { return fm.boundingRect(area, flags, t).height() <= area.height() &&
                                               fm.boundingRect(area, flags, t).width() <= area.width(); };
    if (fits(name)) return name;
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Drops one word at a time from the end. "a b c" is tried as "a b…", then as "a…".
    while (words.size() > 1) {
        words.removeLast();
        const QString shorter = words.join(QLatin1Char(' ')) + QStringLiteral("…");
        if (fits(shorter)) return shorter;
    }
    // When no shortened form fits, even with one word, the name is cut letter by letter to the
    // width.
    return fm.elidedText(name, Qt::ElideRight, area.width());
}

void GoodsButtonDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!(index.flags() & Qt::ItemIsEnabled)) return;  // the empty end of the last row
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : nullptr;
    if (!style) return;
    QStyleOptionButton button;
    button.rect = option.rect;
    button.palette = option.palette;
    button.direction = option.direction;
    button.fontMetrics = option.fontMetrics;
    // The cell held down (set by GoodsGrid's mouse handlers) is drawn sunken until release.
    button.state = QStyle::State_Enabled | (index == pressed ? QStyle::State_Sunken : QStyle::State_Raised);
    if (option.state & QStyle::State_MouseOver) button.state |= QStyle::State_MouseOver;
    style->drawControl(QStyle::CE_PushButtonBevel, &button, p, view);
    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies the shared style fields from the button option before narrowing the focus
        // rectangle.
        focus.QStyleOption::operator=(button);
        focus.rect = option.rect.adjusted(3, 3, -3, -3);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, view);
    }

    p->save();
    const QRect area = option.rect.adjusted(4, 4, -4, -4);
    p->setPen(option.palette.color(QPalette::ButtonText));
    p->setFont(caption_);
    // The name gets the area above the price line.
    const QRect captionArea = area.adjusted(0, 0, 0, -noteHeight_);
    p->drawText(captionArea, Qt::AlignCenter | Qt::TextWordWrap, fitCaption(index.data().toString(), captionArea));
    p->setFont(note_);
    p->setPen(QColor(0x17, 0x67, 0xB0));
    p->drawText(QRect(area.left(), area.bottom() - noteHeight_, area.width(), noteHeight_), Qt::AlignCenter,
                index.data(GoodsGridModel::NoteRole).toString());
    p->restore();
}

// ---- One page's grid

GoodsGrid::GoodsGrid(QWidget* parent) : QTableView(parent), model_(new GoodsGridModel(this)) {
    setObjectName(QStringLiteral("goodsGrid"));
    setModel(model_);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Every cell the same square: the headers never measure the cells.
    for (QHeaderView* h : {horizontalHeader(), verticalHeader()}) {
        h->setSectionResizeMode(QHeaderView::Fixed);
        h->setMinimumSectionSize(1);
    }
    setShowGrid(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    setCursor(Qt::PointingHandCursor);
    KeepEnterMeaning(this);  // Enter picks the current goods here, as Space does
}

void GoodsGrid::useButtons(const desk::GoodsButtonGrid& grid) {
    // The old delegate is deleted only after the view holds the new one.
    auto* old = delegate_;
    delegate_ = new GoodsButtonDelegate(grid, this);
    setItemDelegate(delegate_);
    delete old;
    // The same size in both directions keeps every cell square.
    horizontalHeader()->setDefaultSectionSize(grid.size);
    verticalHeader()->setDefaultSectionSize(grid.size);
}

void GoodsGrid::setGroup(const QSqlDatabase& db, qint64 groupId, const desk::GoodsButtonGrid& grid) {
    useButtons(grid);
    // The delegate and cell sizes are set before the model reset, so the first paint already uses
    // them.
    model_->setGroup(db, groupId, grid.perRow);
}

void GoodsGrid::setButtons(const desk::GoodsButtonGrid& grid) {
    useButtons(grid);
    model_->setPerRow(grid.perRow);
}

void GoodsGrid::pick(const QModelIndex& cell) {
    const int i = model_->goodsAt(cell);
    if (i >= 0) emit goodsPicked(model_->keyAt(i));
}

void GoodsGrid::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With any modifier other than the keypad's, the key goes to the table as usual.
        if (e->modifiers() & ~Qt::KeypadModifier) break;
        pick(currentIndex());
        e->accept();
        return;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

void GoodsGrid::mousePressEvent(QMouseEvent* e) {
    QTableView::mousePressEvent(e);
    // The base handler runs first so the current cell follows the press.
    if (e->button() != Qt::LeftButton || !delegate_) return;
    const QModelIndex cell = indexAt(e->position().toPoint());
    if (model_->goodsAt(cell) < 0) return;
    // Kept in the delegate so paint draws this cell sunken while it is held.
    delegate_->pressed = cell;
    viewport()->update(visualRect(cell));
}

void GoodsGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    // A second quick press (two taps of a finger) is a press of its own: one goods more.
    mousePressEvent(e);
}

void GoodsGrid::mouseReleaseEvent(QMouseEvent* e) {
    QTableView::mouseReleaseEvent(e);
    // A release with no tracked press, such as one that started outside any goods, does nothing.
    if (e->button() != Qt::LeftButton || !delegate_ || !delegate_->pressed.isValid()) return;
    const QModelIndex pressed = delegate_->pressed;
    // Cleared before the repaint so the cell is drawn raised again.
    delegate_->pressed = QPersistentModelIndex();
    viewport()->update(visualRect(pressed));
    // A press counts where it was let go, as a button's does.
    if (indexAt(e->position().toPoint()) == pressed) pick(pressed);
}

// ---- The pages

namespace {

// Group tabs a fingertip high and wide, and so are the arrows that bring the hidden ones.
class GroupTabBar : public QTabBar {
public:
    explicit GroupTabBar(QWidget* parent) : QTabBar(parent) {
        setObjectName(QStringLiteral("groupTabs"));
        auto* style = new TouchTabStyle;
        style->setParent(this);
        setStyle(style);
    }

protected:
    QSize tabSizeHint(int index) const override {
        const QSize s = QTabBar::tabSizeHint(index);
        // A tab is at least kTouchPixels high and kTouchPixels + 16 wide, even with a short group
        // name.
        return {std::max(s.width(), kTouchPixels + 16), std::max(s.height(), kTouchPixels)};
    }

private:
    class TouchTabStyle : public QProxyStyle {
    public:
        int pixelMetric(PixelMetric m, const QStyleOption* o, const QWidget* w) const override {
            // The scroll arrows are as wide as a fingertip.
            if (m == PM_TabBarScrollButtonWidth) return kTouchPixels;
            return QProxyStyle::pixelMetric(m, o, w);
        }
    };
};

}  // namespace

GoodsPages::GoodsPages(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("goodsPages"));
    setTabBar(new GroupTabBar(this));
    // Building on every tab change is what makes pages load on first view; buildPage returns at
    // once for built pages.
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { buildPage(index); });
}

void GoodsPages::fetchScrollBoxBtns(const QSqlDatabase& db) {
    db_ = db;
    // Signals are blocked while tabs are removed and added, so currentChanged cannot build a page
    // against the old group list.
    const QSignalBlocker block(this);
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        // removeTab leaves the page alive, so it is deleted here.
        delete page;
    }
    groups_ = desk::LoadGoodsGroups(db_);
    // One flag per group, by tab index; every page starts unbuilt.
    built_ = QList<bool>(groups_.size(), false);
    for (const desk::GoodsGroup& g : groups_) {
        auto* grid = new GoodsGrid;
        connect(grid, &GoodsGrid::goodsPicked, this, [this](qint64 key) {
            if (onGoodsPressed) onGoodsPressed(key);
        });
        addTab(grid, g.STFD_Name);
    }
    if (count() > 0) {
        setCurrentIndex(0);
        // Called directly because the blocked signals mean currentChanged did not build it.
        buildPage(0);
    }
}

void GoodsPages::buildAllPages() {
    for (int i = 0; i < count(); ++i) buildPage(i);
}

desk::GoodsButtonGrid GoodsPages::buttonLayout() const {
    // The page's client width is that of the page control, whichever page is in view; its list
    // keeps room for a scroll bar so no row is cut.
    const int clientWidth = std::max(0, contentsRect().width() - 4);
    return desk::FitGoodsButtons(clientWidth, style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void GoodsPages::buildPage(int index) {
    if (!isBuilt(index) && index >= 0 && index < built_.size()) {
        built_[index] = true;
        // Recording the width lets resizeEvent work; until a page is built, laidOutWidth_ stays
        // negative and resizes are ignored.
        laidOutWidth_ = width();
        gridOf(index)->setGroup(db_, groups_[index].ID, buttonLayout());
    }
}

void GoodsPages::resizeEvent(QResizeEvent* e) {
    QTabWidget::resizeEvent(e);
    // The pages already made keep their goods and take rows that fit the new width.
    if (laidOutWidth_ < 0 || width() == laidOutWidth_) return;
    laidOutWidth_ = width();
    // One layout is computed for every page, since all pages share the tab widget's width.
    const desk::GoodsButtonGrid grid = buttonLayout();
    for (int i = 0; i < count(); ++i)
        if (isBuilt(i)) gridOf(i)->setButtons(grid);
}

}  // namespace tolka
