#include "sync/Background.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tolka {

namespace {
std::mutex g_lock;
std::condition_variable g_idle;
int g_count = 0;
std::atomic<bool> g_stopping{false};
}  // namespace

void RunInBackground(std::function<void()> job) {
    {
        std::lock_guard l(g_lock);
        if (g_stopping) return;
        ++g_count;
    }
    std::thread([job = std::move(job)]() mutable {
        job();
        job = nullptr;  // what the job holds goes before the program may go on
        std::lock_guard l(g_lock);
        if (--g_count == 0) g_idle.notify_all();
    }).detach();
}

bool BackgroundStopping() { return g_stopping.load(); }

bool StopBackgroundWork(int timeoutMs) {
    std::unique_lock l(g_lock);
    g_stopping = true;
    return g_idle.wait_for(l, std::chrono::milliseconds(timeoutMs), [] { return g_count == 0; });
}

int BackgroundThreadCount() {
    std::lock_guard l(g_lock);
    return g_count;
}

void ResumeBackgroundWork() { g_stopping = false; }

}  // namespace tolka
