#pragma once
// The goods group pages at the right of the desk: one page per top-level group, a grid of goods
// buttons on each. The buttons are painted cells of one view per page, not widgets, so a group
// of tens of thousands of goods shows as fast as a few dozen; a page's goods are read when the
// page is first shown.
#include "desk/Goods.h"

#include <QAbstractTableModel>
#include <QPersistentModelIndex>
#include <QSqlDatabase>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <functional>

namespace tolka {

// The goods of one group laid out in rows of `perRow` cells; the last row may end early. The
// goods are read a part at a time, the next part when the grid is scrolled to the end of what
// it has: a group of 25,000 shows as fast as one of a few dozen.
class GoodsGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, NoteRole };
    static constexpr int kPart = 2000;

    explicit GoodsGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // Reads the group's first part.
    void setGroup(const QSqlDatabase& db, qint64 groupId, int perRow);
    // The same goods in rows of another length.
    void setPerRow(int perRow);
    bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && !complete_; }
    void fetchMore(const QModelIndex& parent) override;

    int count() const { return int(goods_.size()); }
    qint64 keyAt(int i) const { return goods_[i].ID; }
    QString nameAt(int i) const { return goods_[i].STF_Name; }
    QString noteAt(int i) const;  // the price grouped by thousands
    QModelIndex cellOf(int i) const { return i >= 0 && i < count() ? index(i / perRow_, i % perRow_) : QModelIndex(); }
    int goodsAt(const QModelIndex& cell) const;  // -1 for an empty cell

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<desk::GoodsButtonData> readPart(qint64 belowId);

    QSqlDatabase db_;
    qint64 groupId_ = 0;
    bool complete_ = true;
    QList<desk::GoodsButtonData> goods_;
    int perRow_ = 1;
};

// Paints a cell as the goods button: raised bevel (sunken while pressed), the name bold and
// word-wrapped, the price under it in blue.
class GoodsButtonDelegate : public QStyledItemDelegate {
public:
    GoodsButtonDelegate(const desk::GoodsButtonGrid& grid, QObject* parent);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {grid_.size, grid_.size}; }
    QPersistentModelIndex pressed;

private:
    QString fitCaption(const QString& name, const QRect& area) const;
    desk::GoodsButtonGrid grid_;
    QFont caption_;
    QFont note_;
    int noteHeight_ = 0;
};

// One page's grid: a click on a goods, or Enter/Space on the current one, picks it.
class GoodsGrid : public QTableView {
    Q_OBJECT
public:
    explicit GoodsGrid(QWidget* parent = nullptr);
    void setGroup(const QSqlDatabase& db, qint64 groupId, const desk::GoodsButtonGrid& grid);
    // Lays the goods it has out again (the page's width changed).
    void setButtons(const desk::GoodsButtonGrid& grid);
    GoodsGridModel* goods() const { return model_; }
    // The on-screen square of the i-th goods (in the viewport's coordinates).
    QRect goodsRect(int i) const { return visualRect(model_->cellOf(i)); }

signals:
    void goodsPicked(qint64 goodsId);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void pick(const QModelIndex& cell);
    void useButtons(const desk::GoodsButtonGrid& grid);
    GoodsGridModel* model_;
    GoodsButtonDelegate* delegate_ = nullptr;
};

class GoodsPages : public QTabWidget {
    Q_OBJECT
public:
    explicit GoodsPages(QWidget* parent = nullptr);

    // fetchScrollBoxBtns: drops every page and makes one per group; goods come per page.
    void fetchScrollBoxBtns(const QSqlDatabase& db);
    // Fills every page now (measuring the whole cost).
    void buildAllPages();
    // The grid of page `index`; it holds no goods until the page was first shown.
    GoodsGrid* gridOf(int index) const { return qobject_cast<GoodsGrid*>(widget(index)); }
    bool isBuilt(int index) const { return index >= 0 && index < built_.size() && built_[index]; }
    // The goods buttons of a page as wide as this control is now.
    desk::GoodsButtonGrid buttonLayout() const;

    // FastFoodBtnClick: the goods button pressed, by its key.
    std::function<void(qint64 goodsId)> onGoodsPressed;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildPage(int index);
    int laidOutWidth_ = -1;

    QSqlDatabase db_;
    QList<desk::GoodsGroup> groups_;
    QList<bool> built_;
};

}  // namespace tolka
