/*
 * Makes Enter and Shift+Enter move the focus through the window's tab chain, using one event
 * filter installed on the whole application. The filter lets the key through while the focus mark
 * is set. The mark is set while a FocusMarkHold is alive (counted in g_holds), or while the
 * focused widget or one of its ancestors up to its window carries the kKeepsEnter property. The
 * key also passes through on buttons, multi-line editors and open pop-ups. NextFocusTarget walks
 * the focus chain and skips controls that Tab would skip.
 */
#include "common/ui/EnterAsTab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace tolka {
namespace {

const char* const kKeepsEnter = "tolkaKeepsEnter";
// Number of FocusMarkHold objects alive; nested holds each add one, so the mark stays set until
// the last is destroyed.
int g_holds = 0;

// The walk includes the window itself, then stops, so a mark on an outer window does not reach a
// dialog it opens.
bool keepsEnter(const QWidget* w) {
    for (; w; w = w->parentWidget()) {
        if (w->property(kKeepsEnter).toBool()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

class EnterAsTabFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        // The keypad flag is masked off, so keypad Enter acts like main Enter, while Ctrl+Enter or
        // Alt+Enter pass untouched.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier && mods != Qt::ShiftModifier) return false;
        QWidget* focus = QApplication::focusWidget();
        // Only the key as it reaches the focused control (not again as it propagates).
        if (!focus || watched != focus) return false;
        if (QApplication::activePopupWidget()) return false;
        if (FocusMarkSet()) return false;
        if (qobject_cast<QAbstractButton*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
            qobject_cast<QTextEdit*>(focus))
            return false;
        if (QWidget* next = NextFocusTarget(focus, mods != Qt::ShiftModifier))
            next->setFocus(mods == Qt::ShiftModifier ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        // The key is consumed even when no next control exists, so Enter never reaches the
        // window's default button here.
        return true;
    }
};

}  // namespace

void InstallEnterAsTab() {
    // The static pointer makes repeated calls do nothing; the filter is parented to the
    // application object.
    static EnterAsTabFilter* filter = nullptr;
    if (filter || !qApp) return;
    filter = new EnterAsTabFilter(qApp);
    qApp->installEventFilter(filter);
}

void KeepEnterMeaning(QWidget* w) {
    if (w) w->setProperty(kKeepsEnter, true);
}

FocusMarkHold::FocusMarkHold() { ++g_holds; }
FocusMarkHold::~FocusMarkHold() { --g_holds; }

bool FocusMarkSet() { return g_holds > 0 || keepsEnter(QApplication::focusWidget()); }

QWidget* NextFocusTarget(QWidget* w, bool forward) {
    if (!w) return nullptr;
    QWidget* window = w->window();
    QWidget* c = w;
    for (;;) {
        c = forward ? c->nextInFocusChain() : c->previousInFocusChain();
        // Coming back round to w, or reaching the end of the chain, means no other control
        // qualifies; this also ends the loop.
        if (!c || c == w) return nullptr;
        if (c->window() != window) continue;
        if (!(c->focusPolicy() & Qt::TabFocus)) continue;
        if (!c->isEnabled() || !c->isVisibleTo(window)) continue;
        if (c->focusProxy()) continue;
        return c;
    }
}

}  // namespace tolka
