#pragma once
// The short notice that fades in as a compact box at the top centre of the window in use (of
// the screen when none is), over its title band: never over the amounts, the save and list
// buttons or the lines a cashier reads at the bottom of the desk.
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;
class QVariantAnimation;

namespace tolka {

class Toast : public QWidget {
    Q_OBJECT
public:
    explicit Toast(QWidget* parent = nullptr);

    QLabel* textLabel = nullptr;

    // Main thread: put the text, take its place over the active window, show and fade in.
    void showToast(const QString& text);
    // Main thread: as showToast, then fades out after `seconds`; a later toast replaces the
    // text and starts the wait again.
    void showToastFor(const QString& text, int seconds);
    // Main thread: fade out, hide and clear the text.
    void hideToast();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setAlpha(int alpha);
    void place();
    void finishHide();

    QTimer* hideTimer_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
    bool fadingOut_ = false;
};

// The program-wide toast window. The program creates it once at start; without one, the first
// toast creates it. Not owned by these functions.
Toast* ToastInstance();
void SetToastInstance(Toast* toast);

// Callable from any thread; returns at once. The toast shows on the main thread at its next
// turn and hides `seconds` later; no thread waits for it.
void ShowMyToastUi(quint8 seconds, const QString& text);

}  // namespace tolka
