#include "common/ui/ToastFrm.h"

#include "common/WaitResponsive.h"
#include "common/ui/UiMessageSink.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <thread>

namespace tolka {
namespace {
constexpr int kBottomGap = 48;
constexpr int kTopAlpha = 230;
constexpr int kAlphaStep = 10;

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
}

void TToastFrm::setAlpha(int alpha) { setWindowOpacity(alpha / 255.0); }

void TToastFrm::showToast(const QString& text) {
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (s) {
        const QRect area = s->geometry();
        setGeometry(area.left(), area.top() + area.height() - height() - kBottomGap, area.width(), height());
    }
    LabelToast->setText(text);
    setAlpha(0);
    show();
    // The window may be deleted by events processed while fading.
    QPointer<TToastFrm> self(this);
    for (int alpha = 0; alpha <= kTopAlpha && self; alpha += kAlphaStep) {
        setAlpha(alpha);
        WaitResponsive(0.1);
    }
}

void TToastFrm::hideToast() {
    QPointer<TToastFrm> self(this);
    if (isVisible()) {
        for (int alpha = kTopAlpha; alpha >= 0 && self; alpha -= kAlphaStep) {
            setAlpha(alpha);
            WaitResponsive(0.1);
        }
    }
    if (!self) return;
    hide();
    LabelToast->clear();
}

bool TToastFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelToast && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        hide();
        LabelToast->clear();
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
    // The worker never blocks the main thread: it posts each step and waits for it on its own
    // thread, and gives up when the program closes, so the steps never meet a destroyed window.
    std::thread([seconds, text] {
        const bool shown = RunOnMainThread([&text] {
            if (!g_toast) g_toast = new TToastFrm;
            g_toast->showToast(text);
        });
        if (!shown || !SleepUnlessClosing(int(seconds) * 1000)) return;
        RunOnMainThread([] {
            if (g_toast) g_toast->hideToast();
        });
    }).detach();
}

}  // namespace tolka
