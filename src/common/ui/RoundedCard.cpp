#include "common/ui/RoundedCard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace tolka {

RoundedCard::RoundedCard(QWidget* parent) : QWidget(parent) { resize(260, 180); }

void RoundedCard::setColor(const QColor& c) {
    if (c == m_color) return;
    m_color = c;
    update();
}

void RoundedCard::setBorderColor(const QColor& c) {
    if (c == m_borderColor) return;
    m_borderColor = c;
    update();
}

void RoundedCard::setBorderWidth(float w) {
    if (w == m_borderWidth) return;
    m_borderWidth = w;
    update();
}

void RoundedCard::setRadius(float r) {
    if (r == m_radius) return;
    m_radius = r;
    update();
}

void RoundedCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const qreal b = m_borderWidth;
    // The shape sits half a pen inside, so the border stays within the widget.
    const QRectF shape(b / 2, b / 2, width() - b, height() - b);
    const qreal d = std::min({qreal(2) * m_radius, shape.width(), shape.height()});

    QPainterPath path;
    if (d > 0) {
        const qreal x = shape.left(), y = shape.top(), r = shape.right(), btm = shape.bottom();
        // Qt's angles run counter-clockwise, so each quarter sweeps -90° to go round clockwise:
        // top-left, top-right, bottom-right, bottom-left; arcTo joins them with straight edges.
        path.arcMoveTo(QRectF(x, y, d, d), 180);
        path.arcTo(QRectF(x, y, d, d), 180, -90);
        path.arcTo(QRectF(r - d, y, d, d), 90, -90);
        path.arcTo(QRectF(r - d, btm - d, d, d), 0, -90);
        path.arcTo(QRectF(x, btm - d, d, d), 270, -90);
        path.closeSubpath();
    } else {
        path.addRect(shape);
    }

    QColor fill = m_color;
    fill.setAlpha(255);
    p.fillPath(path, fill);
    if (b > 0) {
        QPen pen(m_borderColor, b);
        pen.setJoinStyle(Qt::MiterJoin);  // square corners stay square, not bevelled
        p.strokePath(path, pen);
    }
}

void RoundedCard::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void RoundedCard::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) emit clicked();
}

void RoundedCard::mouseDoubleClickEvent(QMouseEvent* event) {
    m_pressed = false;  // the release after a double click is no single click
    event->accept();
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

}  // namespace tolka
