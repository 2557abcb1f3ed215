#pragma once
// The system's single-byte ANSI code page: Windows-1256 on every platform, so texts stored or
// sent as bytes by older installations read back the same here.
#include <QByteArray>
#include <QString>

namespace tolka {

// Characters 1256 lacks become '?', except the ones Windows maps to a close byte (Persian yeh
// to the Arabic yeh byte, Persian and Arabic-Indic digits to ASCII digits).
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

}  // namespace tolka
