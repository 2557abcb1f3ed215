#include "common/ui/ToastFrm.h"

#include "common/ui/UiMessageSink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tolka {
namespace {
constexpr int kBottomGap = 48;
constexpr int kTopAlpha = 230;
constexpr int kFadeMs = 120;

// Touched on the main thread only.
QPointer<TToastFrm> g_toast;
}  // namespace

TToastFrm::TToastFrm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("ToastFrm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    setPalette(pal);
    resize(344, 102);

    LabelToast = new QLabel(this);
    LabelToast->setObjectName(QStringLiteral("LabelToast"));
    LabelToast->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("IRANYekanXFaNum"));
    f.setPixelSize(16);
    LabelToast->setFont(f);
    QPalette lp = LabelToast->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    LabelToast->setPalette(lp);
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

void TToastFrm::showToast(const QString& text) {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect area = s->geometry();
        setGeometry(area.left(), area.top() + area.height() - height() - kBottomGap, area.width(), height());
    }
    LabelToast->setText(text);
    fade_->stop();
    fadingOut_ = false;
    const bool wasVisible = isVisible();
    if (!wasVisible) setAlpha(0);
    show();
    fade_->setStartValue(wasVisible ? int(windowOpacity() * 255) : 0);
    fade_->setEndValue(kTopAlpha);
    fade_->start();
}

void TToastFrm::showToastFor(const QString& text, int seconds) {
    showToast(text);
    hideTimer_->start(std::max(0, seconds) * 1000);
}

void TToastFrm::hideToast() {
    hideTimer_->stop();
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
        if (!g_toast) g_toast = new TToastFrm;
        g_toast->showToastFor(text, seconds);
    });
}

}  // namespace tolka
