/*
 * Shows one frameless, non-activating notice that fades in at the top centre of the active window,
 * or of a screen when none is active. It fades out after a delay, or closes at once when its text
 * is clicked. showToast sizes and places the box, then animates the window opacity up to 230.
 * hideToast animates it down to zero, and when that fade finishes, finishHide hides the box and
 * clears the text. ShowMyToastUi posts to the main thread, where a single program-wide instance
 * held in a QPointer is reused or created.
 */
#include "common/ui/Toast.h"
#include "common/StoredName.h"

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
// Opacity on a 0–255 scale; 230 leaves the box slightly see-through.
constexpr int kTopAlpha = 230;
constexpr int kFadeMs = 120;

// Touched on the main thread only.
QPointer<Toast> g_toast;
}  // namespace

Toast::Toast(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("Toast"));
    SetStoredName(this, QStringLiteral("ToastFrm"));
    setWindowTitle(QStringLiteral("پیام"));
    // With WindowDoesNotAcceptFocus, showing the toast leaves keyboard focus in the cashier's
    // window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    resize(kMinWidth, kHeight);

    textLabel = new QLabel(this);
    textLabel->setObjectName(QStringLiteral("textLabel"));
    textLabel->setAlignment(Qt::AlignCenter);
    textLabel->setWordWrap(true);
    QFont f(QStringLiteral("IRANYekanXFaNum"));
    f.setPixelSize(16);
    textLabel->setFont(f);
    QPalette lp = textLabel->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    textLabel->setPalette(lp);
    // The label fills the whole box, so clicks land on it; this filter is what dismisses the
    // toast.
    textLabel->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textLabel);

    hideTimer_ = new QTimer(this);
    hideTimer_->setSingleShot(true);
    connect(hideTimer_, &QTimer::timeout, this, &Toast::hideToast);
    // Fading runs on the event loop: no nested loop, nothing for the caller to wait for.
    fade_ = new QVariantAnimation(this);
    fade_->setDuration(kFadeMs);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAlpha(v.toInt()); });
    connect(fade_, &QVariantAnimation::finished, this, [this] {
        if (fadingOut_) finishHide();
    });
}

void Toast::setAlpha(int alpha) { setWindowOpacity(alpha / 255.0); }

void Toast::place() {
    QWidget* over = QApplication::activeWindow();
    // The toast itself never counts as the window to sit over.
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
    const int textWidth = QFontMetrics(textLabel->font()).horizontalAdvance(textLabel->text());
    // Example: over a 1024-wide window the box is at most 976 wide. A text 150 pixels wide gives
    // 214, which is raised to 260; one 1000 wide is held at 976 and wraps.
    const int w = std::clamp(textWidth + 2 * kPadding, kMinWidth, widest);
    // A text wider than the box wraps; the box grows down by its lines.
    const int h = std::max(kHeight, textLabel->heightForWidth(w - kPadding) + 16);
    setGeometry(area.left() + (area.width() - w) / 2, area.top() + kTopGap, w, h);
}

void Toast::showToast(const QString& text) {
    textLabel->setText(text);
    place();
    fade_->stop();
    // Cancels any fade-out under way, so its finished signal cannot hide the new text.
    fadingOut_ = false;
    const bool wasVisible = isVisible();
    // A hidden toast starts transparent, so it never flashes fully opaque. A visible one fades on
    // from its current opacity, so a repeat toast does not dip.
    if (!wasVisible) setAlpha(0);
    show();
    fade_->setStartValue(wasVisible ? int(windowOpacity() * 255) : 0);
    fade_->setEndValue(kTopAlpha);
    fade_->start();
}

void Toast::showToastFor(const QString& text, int seconds) {
    showToast(text);
    // Restarting the single-shot timer drops any earlier wait; zero or a negative count fires at
    // the next event-loop turn.
    hideTimer_->start(std::max(0, seconds) * 1000);
}

void Toast::hideToast() {
    hideTimer_->stop();
    // A toast that is already hidden skips the fade and is only cleared.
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

void Toast::finishHide() {
    fadingOut_ = false;
    hide();
    textLabel->clear();
}

bool Toast::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        hideTimer_->stop();
        fade_->stop();
        // A click closes the toast at once, with no fade.
        finishHide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

Toast* ToastInstance() { return g_toast.data(); }

void SetToastInstance(Toast* toast) {
    g_toast = toast;
    WatchProgramExit();
}

void ShowMyToastUi(quint8 seconds, const QString& text) {
    WatchProgramExit();  // a no-op off the main thread
    PostToMainThread([seconds, text] {
        // Runs on the main thread, so g_toast is touched only there. If the toast was deleted, the
        // QPointer reads null and a new one is made. seconds and text are captured by value.
        if (!g_toast) g_toast = new Toast;
        g_toast->showToastFor(text, seconds);
    });
}

}  // namespace tolka
