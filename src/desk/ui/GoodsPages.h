#pragma once
// The goods group pages at the right of the desk: one page per top-level group, one button per
// goods. A page's buttons are made when the page is first shown, so a store of thousands of
// goods costs only the page in view.
#include "desk/Goods.h"

#include <QAbstractButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <functional>

namespace tolka {

// A square goods button: the name word-wrapped and bold, the price under it in blue.
class GoodsButton : public QAbstractButton {
    Q_OBJECT
public:
    GoodsButton(const desk::GoodsButtonData& goods, const desk::GoodsButtonGrid& grid, QWidget* parent);
    qint64 key() const { return key_; }
    QString note() const { return note_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    qint64 key_;
    QString note_;
    desk::GoodsButtonGrid grid_;
};

class GoodsPages : public QTabWidget {
    Q_OBJECT
public:
    explicit GoodsPages(QWidget* parent = nullptr);

    // fetchScrollBoxBtns: drops every page and makes one per group; buttons come per page.
    void fetchScrollBoxBtns(const QSqlDatabase& db);
    // Makes the buttons of every page now (measuring the whole cost).
    void buildAllPages();
    // Buttons made so far on page `index` (nullptr entries for pages not yet built).
    QList<GoodsButton*> buttonsOf(int index) const;

    // FastFoodBtnClick: the goods button pressed, by its key.
    std::function<void(qint64 goodsId)> onGoodsPressed;

private:
    void buildPage(int index);

    QSqlDatabase db_;
    QList<desk::GoodsGroup> groups_;
    QList<bool> built_;
};

}  // namespace tolka
