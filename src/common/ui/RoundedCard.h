#pragma once
// A white card with rounded corners and a thin border, used as a container on dashboards.
#include <QColor>
#include <QWidget>

namespace tolka {

// Corners outside the rounded outline show whatever the parent painted: the card leaves
// WA_OpaquePaintEvent off and fills no background of its own, so Qt paints the parent beneath.
class RoundedCard : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(QColor BorderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(float BorderWidth READ borderWidth WRITE setBorderWidth)
    Q_PROPERTY(float Radius READ radius WRITE setRadius)
public:
    explicit RoundedCard(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    QColor borderColor() const { return m_borderColor; }
    float borderWidth() const { return m_borderWidth; }
    float radius() const { return m_radius; }

    void setColor(const QColor& c);
    void setBorderColor(const QColor& c);
    void setBorderWidth(float w);
    void setRadius(float r);

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QColor m_color{0xFF, 0xFF, 0xFF};
    QColor m_borderColor{0xF0, 0xE8, 0xE2};
    float m_borderWidth = 1.5f;
    float m_radius = 16.0f;
    bool m_pressed = false;
};

}  // namespace tolka
