/*
 * Shows one frameless notice window that does not take focus, at the top centre of the active
 * window or else of a screen. It fades in, then fades out after a delay or disappears at once when
 * its label is clicked. showToast places the box and animates the opacity from its current level
 * to 230. hideToast animates to zero, and the animation's finished signal calls finishHide to hide
 * the box and clear it. ShowMyToastUi defers to the main thread, where one shared instance in a
 * QPointer is reused or created.
 */
#include "common/ui/ToastFrm.h"

#include "common/ui/UiMessageSink.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

namespace tolka {
namespace {
constexpr int kTopGap = 6;       // below the window's top edge
constexpr int kSideMargin = 24;  // the box never reaches the window's sides
constexpr int kPadding = 32;     // around the text
constexpr int kMinWidth = 260;
constexpr int kHeight = 52;
// Peak opacity on a 0–255 scale; 230 keeps the box a little translucent.
constexpr int kTopAlpha = 230;
constexpr int kFadeMs = 120;

// Touched on the main thread only.
QPointer<TToastFrm> g_toast;
}  // namespace

TToastFrm::TToastFrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToastFrm"));
    setWindowTitle(QStringLiteral("پیام"));
    // Together with WindowDoesNotAcceptFocus, the cashier's window keeps keyboard focus when the
    // toast appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    resize(kMinWidth, kHeight);

    LabelToast = new QLabel(this);
    LabelToast->setObjectName(QStringLiteral("LabelToast"));
    LabelToast->setAlignment(Qt::AlignCenter);
    LabelToast->setWordWrap(true);
    QFont f(QStringLiteral("IRANYekanXFaNum"));
    f.setPixelSize(16);
    LabelToast->setFont(f);
    QPalette lp = LabelToast->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    LabelToast->setPalette(lp);
    // The label covers the box, so filtering its mouse events is how a click dismisses the toast.
    LabelToast->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LabelToast);

    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &TToastFrm::hideToast);
    // Fading runs on the event loop: no nested loop, nothing for the caller to wait for.
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAlpha(v.toInt()); });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (fadingOut_) finishHide();
    });
}

void TToastFrm::setAlpha(int alpha) { setWindowOpacity(alpha / 255.0); }

void TToastFrm::place() {
    QWidget* over = QApplication::activeWindow();
    // The toast never positions itself over itself.
    if (over == this) over = nullptr;
    QRect area;
    if (over) {
        area = over->geometry();
    } else if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        area = s->availableGeometry();
    } else {
        return;
    }
    const int widest = std::max(kMinWidth, area.width() - 2 * kSideMargin);
    const int textWidth = QFontMetrics(LabelToast->font()).horizontalAdvance(LabelToast->text());
    // Example: over an 800-wide window the limit is 752. A 300-pixel text needs 364 and gets it; a
    // 100-pixel text needs 164 and is raised to 260.
    const int w = std::clamp(textWidth + 2 * kPadding, kMinWidth, widest);
    // A text wider than the box wraps; the box grows down by its lines.
    const int h = std::max(kHeight, LabelToast->heightForWidth(w - kPadding) + 16);
    setGeometry(area.left() + (area.width() - w) / 2, area.top() + kTopGap, w, h);
}

void TToastFrm::showToast(const QString& text) {
    LabelToast->setText(text);
    place();
    fade_->stop();
    // A pending fade-out is cancelled first, so its finished signal cannot hide the fresh text.
    fadingOut_ = false;
    const bool wasVisible = isVisible();
    // Starting from transparent avoids a full-opacity flash; when already shown, the fade resumes
    // from the current opacity instead of dropping to zero.
    if (!wasVisible) setAlpha(0);
    show();
    fade_->setStartValue(wasVisible ? int(windowOpacity() * 255) : 0);
    fade_->setEndValue(kTopAlpha);
    fade_->start();
}

void TToastFrm::showToastFor(const QString& text, int seconds) {
    showToast(text);
    // Each call restarts the single-shot timer, replacing any earlier wait; zero or negative
    // seconds hide at the next turn of the event loop.
    hideTimer_->start(std::max(0, seconds) * 1000);
}

void TToastFrm::hideToast() {
    hideTimer_->stop();
    // When nothing is showing there is nothing to fade, so the text is only cleared.
    if (!isVisible()) {
        finishHide();
        return;
    }
    fade_->stop();
    fadingOut_ = true;
    fade_->setStartValue(int(windowOpacity() * 255));
    fade_->setEndValue(0);
    fade_->start();
}

void TToastFrm::finishHide() {
    fadingOut_ = false;
    hide();
    LabelToast->clear();
}

bool TToastFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelToast && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        hideTimer_->stop();
        fade_->stop();
        // A click closes immediately, without the fade-out.
        finishHide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

TToastFrm* ToastInstance() { return g_toast.data(); }

void SetToastInstance(TToastFrm* toast) {
    g_toast = toast;
    WatchProgramExit();
}

void ShowMyToastUi(quint8 seconds, const QString& text) {
    WatchProgramExit();  // a no-op off the main thread
    PostToMainThread([seconds, text] {
        // Executed on the main thread, the only place g_toast is read or set. A deleted toast
        // leaves the QPointer null, so a new one is built. The lambda holds its own copies of
        // seconds and text.
        if (!g_toast) g_toast = new TToastFrm;
        g_toast->showToastFor(text, seconds);
    });
}

}  // namespace tolka
