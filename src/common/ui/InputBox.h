#pragma once
// A one-line question in the system's words: Persian buttons whether or not Qt's own Persian
// texts are installed, and wide enough that the title bar shows the whole title.
#include <QString>

class QWidget;

namespace tolka {

// The least width at which w's window title is not cut in the title bar.
int WidthForTitle(const QWidget* w);

// Modal; the typed text, with *ok false when the cashier cancelled.
QString AskText(QWidget* parent, const QString& title, const QString& label, bool* ok,
                const QString& text = QString());

}  // namespace tolka
