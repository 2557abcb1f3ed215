#include "sync/Background.h"

#include "store/Workers.h"

#include <atomic>

namespace tolka {

namespace {
// Uploads, downloads, captcha pictures and answers delivered later: a handful at once at most,
// however many sales ask for an upload.
constexpr int kBackgroundThreads = 6;

std::atomic<bool> g_stopping{false};

// Never destroyed: a transfer that ignored the stop must not meet a destroyed queue at exit.
Workers& pool() {
    static auto* p = new Workers("tolka-bg", kBackgroundThreads);
    return *p;
}
}  // namespace

void RunInBackground(std::function<void()> job) {
    if (g_stopping) return;
    pool().post(std::move(job));
}

bool BackgroundStopping() { return g_stopping.load(); }

bool StopBackgroundWork(int timeoutMs) {
    g_stopping = true;
    return pool().shutDown(timeoutMs);
}

int BackgroundThreadCount() { return pool().pending(); }

void ResumeBackgroundWork() {
    pool().reopen();
    g_stopping = false;
}

}  // namespace tolka
