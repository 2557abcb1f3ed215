#include "desk/ui/GoodsPages.h"

#include "common/Amounts.h"

#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace tolka {

GoodsButton::GoodsButton(const desk::GoodsButtonData& goods, const desk::GoodsButtonGrid& grid, QWidget* parent)
    : QAbstractButton(parent), key_(goods.ID), note_(GroupThousands(QString::number(goods.STF_SalePrice))), grid_(grid) {
    setText(goods.STF_Name);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

QSize GoodsButton::sizeHint() const { return {grid_.size, grid_.size}; }

void GoodsButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    p.drawControl(QStyle::CE_PushButtonBevel, opt);

    QFont caption(QStringLiteral("IRANYekanXFaNum"));
    caption.setBold(true);
    caption.setPointSize(std::max(1, grid_.captionPointSize));
    QFont noteFont = caption;
    noteFont.setPointSize(std::max(1, grid_.notePointSize));
    const QRect area = rect().adjusted(4, 4, -4, -4);
    const int noteHeight = QFontMetrics(noteFont).height();
    p.setFont(caption);
    p.drawText(area.adjusted(0, 0, 0, -noteHeight), Qt::AlignCenter | Qt::TextWordWrap, text());
    p.setFont(noteFont);
    p.setPen(QColor(0x17, 0x67, 0xB0));
    p.drawText(QRect(area.left(), area.bottom() - noteHeight, area.width(), noteHeight), Qt::AlignCenter, note_);
}

GoodsPages::GoodsPages(QWidget* parent) : QTabWidget(parent) {
    setObjectName(QStringLiteral("GoodsPages"));
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { buildPage(index); });
}

void GoodsPages::fetchScrollBoxBtns(const QSqlDatabase& db) {
    db_ = db;
    const QSignalBlocker block(this);
    while (count() > 0) {
        QWidget* page = widget(0);
        removeTab(0);
        delete page;
    }
    groups_ = desk::LoadGoodsGroups(db_);
    built_ = QList<bool>(groups_.size(), false);
    for (const desk::GoodsGroup& g : groups_) {
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(false);
        scroll->setFrameShape(QFrame::NoFrame);
        addTab(scroll, g.STFD_Name);
    }
    if (count() > 0) {
        setCurrentIndex(0);
        buildPage(0);
    }
}

void GoodsPages::buildAllPages() {
    for (int i = 0; i < count(); ++i) buildPage(i);
}

void GoodsPages::buildPage(int index) {
    if (index < 0 || index >= built_.size() || built_[index]) return;
    built_[index] = true;
    auto* scroll = static_cast<QScrollArea*>(widget(index));
    // The page's client width is that of the page control, whichever page is in view.
    const int clientWidth = std::max(0, contentsRect().width() - 4);
    const desk::GoodsButtonGrid grid = desk::GoodsButtonLayout(clientWidth);
    const auto goods = desk::LoadGroupGoods(db_, groups_[index].ID);
    auto* box = new QWidget;
    box->setLayoutDirection(Qt::LeftToRight);  // buttons fill a row from the left
    int right = 0, bottom = 0;
    for (int i = 0; i < goods.size(); ++i) {
        auto* b = new GoodsButton(goods[i], grid, box);
        b->setGeometry(grid.left(i), grid.top(i), grid.size, grid.size);
        right = std::max(right, grid.left(i) + grid.size);
        bottom = std::max(bottom, grid.top(i) + grid.size);
        const qint64 key = b->key();
        connect(b, &QAbstractButton::clicked, this, [this, key] {
            if (onGoodsPressed) onGoodsPressed(key);
        });
    }
    box->resize(right, bottom);
    scroll->setWidget(box);
}

QList<GoodsButton*> GoodsPages::buttonsOf(int index) const {
    auto* scroll = qobject_cast<QScrollArea*>(widget(index));
    if (!scroll || !scroll->widget()) return {};
    return scroll->widget()->findChildren<GoodsButton*>(Qt::FindDirectChildrenOnly);
}

}  // namespace tolka
