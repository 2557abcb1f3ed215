#include "common/ui/UiMessageSink.h"

#include "common/Messages.h"
#include "common/ui/MessageBox.h"
#include "common/ui/Toast.h"

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tolka {
namespace {

// Deliberately never freed: detached toast workers may still touch it while statics are torn down.
struct ExitWatch {
    std::mutex mutex;
    std::condition_variable wake;
    bool closing = false;
    bool hooked = false;
};
ExitWatch& exitWatch() {
    static auto* w = new ExitWatch;
    return *w;
}

void markClosing() {
    auto& w = exitWatch();
    {
        std::lock_guard lock(w.mutex);
        w.closing = true;
    }
    w.wake.notify_all();
}

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// One cross-thread call. The worker may give up only while the call has not started, so `fn`
// (which may refer to the worker's stack) never runs after the worker left.
struct CrossCall {
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool abandoned = false;
    bool done = false;
};
// Marks the call done when the last copy of the posted functor goes away, whether it ran or was
// dropped with the application's pending events.
struct DoneOnDestroy {
    std::shared_ptr<CrossCall> call;
    ~DoneOnDestroy() {
        if (!call) return;
        {
            std::lock_guard lock(call->mutex);
            call->done = true;
        }
        call->cv.notify_all();
    }
};

class UiMessageSink final : public MessageSink {
public:
    bool messageBox(const QString& text, const QString& caption, bool question, bool defaultNo,
                    int kind) override {
        bool answer = false;
        RunOnMainThread([&] { answer = ShowMessageBoxUi(text, caption, question, defaultNo, kind); });
        return answer;
    }
    int standardMessage(int kind, const QString& text) override {
        int result = MrNone;
        RunOnMainThread([&] { result = ShowStandardMessageUi(kind, text); });
        return result;
    }
    void toast(quint8 seconds, const QString& text) override { ShowMyToastUi(seconds, text); }
};

}  // namespace

void WatchProgramExit() {
    auto* app = QCoreApplication::instance();
    if (!app || !onMainThread()) return;
    auto& w = exitWatch();
    std::lock_guard lock(w.mutex);
    if (w.hooked) return;
    w.hooked = true;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, &markClosing);
    qAddPostRoutine(&markClosing);  // runs inside ~QCoreApplication, also when exec() never ran
}

bool RunOnMainThread(std::function<void()> fn) {
    if (onMainThread()) {
        WatchProgramExit();
        fn();
        return true;
    }
    auto call = std::make_shared<CrossCall>();
    auto& w = exitWatch();
    {
        // Posting under the lock: the application cannot be marked closing (and then destroyed)
        // between the check and the post.
        std::lock_guard lock(w.mutex);
        auto* app = QCoreApplication::instance();
        if (w.closing || !app) return false;
        auto guard = std::make_shared<DoneOnDestroy>();
        guard->call = call;
        QMetaObject::invokeMethod(
            app,
            [fn = std::move(fn), guard, call] {
                {
                    std::lock_guard lock(call->mutex);
                    if (call->abandoned) return;
                    call->started = true;
                }
                WatchProgramExit();
                fn();
            },
            Qt::QueuedConnection);
    }
    // Not a BlockingQueuedConnection: that cannot be abandoned when the main thread stops
    // serving events at exit.
    for (;;) {
        bool closing;
        {
            std::lock_guard lock(w.mutex);
            closing = w.closing;
        }
        std::unique_lock lock(call->mutex);
        if (call->done) return call->started;
        if (closing && !call->started) {
            call->abandoned = true;
            return false;
        }
        call->cv.wait_for(lock, std::chrono::milliseconds(20));
    }
}

bool PostToMainThread(std::function<void()> fn) {
    auto& w = exitWatch();
    std::lock_guard lock(w.mutex);
    auto* app = QCoreApplication::instance();
    if (w.closing || !app) return false;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    return true;
}

bool SleepUnlessClosing(int milliseconds) {
    auto& w = exitWatch();
    std::unique_lock lock(w.mutex);
    return !w.wake.wait_for(lock, std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds),
                            [&] { return w.closing; });
}

void InstallUiMessageSink() {
    static UiMessageSink sink;
    WatchProgramExit();
    SetMessageSink(&sink);
}

}  // namespace tolka
