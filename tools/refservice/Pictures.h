#pragma once
// Pictures the service hands out, drawn with QPainter on a QImage. No fonts are used, so they
// can be drawn without a window system (the digits of the captcha are drawn as strokes).
#include <QByteArray>
#include <QString>

namespace tolka::refservice {

// A PNG showing `digits` (0-9 only) over a little noise, readable by a person.
QByteArray CaptchaPng(const QString& digits);
// A JPEG for a goods item (colour and shape follow the id); PNG when JPEG cannot be written.
QByteArray GoodsPicture(qint64 id);
QByteArray LogoPng(qint64 tolkaId);
QByteArray SplashPicture();

}  // namespace tolka::refservice
