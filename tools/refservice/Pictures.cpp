/*
 * Draws the service's pictures in memory with QPainter and returns them as encoded image bytes: a
 * captcha built from stroked seven-segment digits, a goods picture whose colours follow the item
 * id, a fixed logo and a splash background. Each public function paints one QImage and passes it
 * to Encode, which falls back to PNG when the asked format cannot be written. Only the captcha
 * draws anything random; the goods picture depends on nothing but its id.
 */
#include "Pictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>

namespace tolka::refservice {

namespace {

// Writes the image into an in-memory buffer; if the asked encoder fails, the partial output is
// dropped and the buffer rewound, so the result holds only the PNG bytes.
QByteArray Encode(const QImage& img, const char* format) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, format)) {
        out.clear();
        buf.seek(0);
        img.save(&buf, "PNG");
    }
    return out;
}

// Segments a..g of a seven-segment digit, as bits 0..6.
constexpr unsigned char kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Draws the lit segments of one digit as lines along the box edges and its middle; digit must be
// 0..9, because it indexes kSegments unchecked.
void DrawDigit(QPainter& p, int digit, const QRectF& box) {
    const qreal l = box.left(), r = box.right(), t = box.top(), b = box.bottom();
    const qreal m = (t + b) / 2;
    // The entries follow the table's bit order: top, upper right, lower right, bottom, lower left,
    // upper left, middle.
    const QLineF seg[7] = {
        {l, t, r, t}, {r, t, r, m}, {r, m, r, b}, {l, b, r, b}, {l, m, l, b}, {l, t, l, m}, {l, m, r, m},
    };
    for (int i = 0; i < 7; ++i)
        if (kSegments[digit] & (1 << i)) p.drawLine(seg[i]);
}

}  // namespace

QByteArray CaptchaPng(const QString& digits) {
    QImage img(150, 50, QImage::Format_RGB32);
    img.fill(QColor(0xF4, 0xF1, 0xE8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto* rnd = QRandomGenerator::global();
    // Seven random thin lines in muted colours form the noise under the digits.
    for (int i = 0; i < 7; ++i) {
        p.setPen(QPen(QColor::fromHsv(rnd->bounded(360), 60, 200), 1));
        p.drawLine(rnd->bounded(150), rnd->bounded(50), rnd->bounded(150), rnd->bounded(50));
    }
    for (int i = 0; i < digits.size(); ++i) {
        const int d = digits[i].unicode() - '0';
        // Non-digit characters are skipped but keep their slot, so later digits do not shift left.
        if (d < 0 || d > 9) continue;
        p.save();
        // Digit i is centred at x = 20 + 26·i, so five digits end near x = 131 inside the
        // 150-pixel width; a sixth would start at 150, off the image.
        p.translate(20 + i * 26, 25);
        // bounded(-12, 13) excludes the upper bound, so each digit tilts by -12..12 degrees.
        p.rotate(rnd->bounded(-12, 13));
        p.setPen(QPen(QColor::fromHsv(rnd->bounded(200, 260), 200, 110), 3.2, Qt::SolidLine, Qt::RoundCap));
        DrawDigit(p, d, QRectF(-7, -13, 14, 26));
        p.restore();
    }
    p.end();
    return Encode(img, "PNG");
}

QByteArray GoodsPicture(qint64 id) {
    QImage img(240, 240, QImage::Format_RGB32);
    // The hue cycles with the id: id 3 gives 141 degrees, and the cup below uses the opposite hue,
    // 321.
    const QColor base = QColor::fromHsv(static_cast<int>((id * 47) % 360), 90, 235);
    QLinearGradient g(0, 0, 240, 240);
    g.setColorAt(0, base.lighter(115));
    g.setColorAt(1, base.darker(110));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), g);
    // A cup on a saucer: the shop sells drinks and cakes, and every picture says so.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawEllipse(QRectF(40, 160, 160, 34));
    p.setBrush(QColor::fromHsv(static_cast<int>((id * 47 + 180) % 360), 120, 150));
    QPainterPath cup;
    cup.moveTo(70, 90);
    cup.lineTo(170, 90);
    cup.quadTo(165, 170, 120, 172);
    cup.quadTo(75, 170, 70, 90);
    p.drawPath(cup);
    p.setPen(QPen(QColor::fromHsv(static_cast<int>((id * 47 + 180) % 360), 120, 150), 9));
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree from three o'clock, counter-clockwise: starting
    // at six o'clock and sweeping 180 degrees draws the right half, the cup's handle.
    p.drawArc(QRectF(155, 105, 40, 38), -90 * 16, 180 * 16);
    p.end();
    return Encode(img, "JPG");
}

QByteArray LogoPng(qint64 tolkaId) {
    QImage img(128, 128, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6F, 0x4E, 0x37));
    p.drawEllipse(QRectF(4, 4, 120, 120));
    p.setBrush(QColor(0xF5, 0xE6, 0xCA));
    p.drawEllipse(QRectF(34, 30, 60, 68));
    p.setPen(QPen(QColor(0x6F, 0x4E, 0x37), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(64, 36), QPointF(64, 92));
    Q_UNUSED(tolkaId);
    p.end();
    return Encode(img, "PNG");
}

QByteArray SplashPicture() {
    QImage img(800, 450, QImage::Format_RGB32);
    QLinearGradient g(0, 0, 800, 450);
    g.setColorAt(0, QColor(0x3E, 0x27, 0x23));
    g.setColorAt(1, QColor(0xA1, 0x88, 0x7F));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(img.rect(), g);
    p.setPen(Qt::NoPen);
    // Five translucent circles step left and down, each smaller (radius 140 to 60) and more opaque
    // (alpha 18 to 50) than the one before.
    for (int i = 0; i < 5; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + i * 8));
        p.drawEllipse(QPointF(600 - i * 90, 120 + i * 50), 140 - i * 20, 140 - i * 20);
    }
    p.end();
    return Encode(img, "JPG");
}

}  // namespace tolka::refservice
