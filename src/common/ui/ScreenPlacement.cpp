#include "common/ui/ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tolka {

namespace {
// The screen a window opens on: its own, or its parent's (a dialog opens over the desk).
const QScreen* screenOf(const QWidget* window) {
    const QScreen* screen = window->screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}
}  // namespace

void OpenMaximised(QWidget* window) {
    if (!window) return;
    if (const QScreen* screen = screenOf(window)) window->setGeometry(screen->availableGeometry());
    window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void FitOnScreen(QWidget* window) {
    if (!window) return;
    if (const QScreen* screen = screenOf(window)) window->resize(window->size().boundedTo(screen->availableGeometry().size()));
}

}  // namespace tolka
