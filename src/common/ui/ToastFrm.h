#pragma once
// The short notice that rises along the bottom of the screen and fades away.
#include <QString>
#include <QWidget>

class QLabel;

namespace tolka {

class TToastFrm : public QWidget {
    Q_OBJECT
public:
    explicit TToastFrm(QWidget* parent = nullptr);

    QLabel* LabelToast = nullptr;

    // Main thread: stretch along the screen bottom, put the text, show and fade in.
    void showToast(const QString& text);
    // Main thread: fade out, hide and clear the text.
    void hideToast();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAlpha(int alpha);
};

// The program-wide toast window. The program creates it once at start; without one, the first
// toast creates it. Not owned by these functions.
TToastFrm* ToastInstance();
void SetToastInstance(TToastFrm* toast);

// Callable from any thread; returns at once. A worker shows the toast on the main thread,
// waits `seconds`, then hides it. A later toast replaces the text; the first hide hides both.
void ShowMyToastUi(quint8 seconds, const QString& text);

}  // namespace tolka
