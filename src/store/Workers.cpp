#include "store/Workers.h"

#include "common/ErrorLog.h"
#include "store/Database.h"

#include <QString>
#include <chrono>
#ifdef __linux__
#include <pthread.h>
#endif

namespace tolka {

struct Workers::Shared {
    QByteArray name;
    int maxThreads = 1;
    mutable std::mutex lock;
    std::condition_variable wake;  // a job waits, or the threads must end
    std::condition_variable idle;  // nothing queued or running
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    int free = 0;     // threads waiting for a job
    int running = 0;  // jobs running now
    bool closed = false;
    bool ending = false;
};

Workers::Workers(QByteArray name, int maxThreads) : s_(std::make_shared<Shared>()) {
    s_->name = name.left(15);
    s_->maxThreads = std::max(1, maxThreads);
}

Workers::~Workers() { shutDown(); }

void Workers::run(std::shared_ptr<Shared> s) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), s->name.constData());
#endif
    std::unique_lock l(s->lock);
    for (;;) {
        ++s->free;
        s->wake.wait(l, [&] { return !s->queue.empty() || s->ending; });
        --s->free;
        if (s->queue.empty()) break;  // ending, and nothing left to run
        std::function<void()> job = std::move(s->queue.front());
        s->queue.pop_front();
        ++s->running;
        l.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            WriteErrorLog(QStringLiteral("%1> %2").arg(QString::fromLatin1(s->name), QString::fromUtf8(e.what())));
        } catch (...) {
            WriteErrorLog(QStringLiteral("%1> unexpected failure").arg(QString::fromLatin1(s->name)));
        }
        job = nullptr;  // what the job holds goes before it counts as done
        l.lock();
        if (--s->running == 0 && s->queue.empty()) s->idle.notify_all();
    }
    l.unlock();
    CloseThreadConnection();
}

bool Workers::post(std::function<void()> job) {
    std::lock_guard l(s_->lock);
    if (s_->closed) return false;
    s_->queue.push_back(std::move(job));
    // A waiting thread counts as free until it wakes: a second job posted before then needs a
    // thread of its own, not the one already woken for the first.
    if (int(s_->queue.size()) > s_->free && int(s_->threads.size()) < s_->maxThreads)
        s_->threads.emplace_back(&Workers::run, s_);
    else
        s_->wake.notify_one();
    return true;
}

bool Workers::waitIdle(int timeoutMs) {
    std::unique_lock l(s_->lock);
    return s_->idle.wait_for(l, std::chrono::milliseconds(timeoutMs),
                             [&] { return s_->queue.empty() && s_->running == 0; });
}

bool Workers::shutDown(int timeoutMs) {
    std::vector<std::thread> threads;
    bool done = true;
    {
        std::unique_lock l(s_->lock);
        s_->closed = true;
        if (timeoutMs >= 0)
            done = s_->idle.wait_for(l, std::chrono::milliseconds(timeoutMs),
                                     [&] { return s_->queue.empty() && s_->running == 0; });
        s_->ending = true;
        s_->wake.notify_all();
        threads.swap(s_->threads);
    }
    for (std::thread& t : threads) {
        if (!done) {
            t.detach();  // stuck in a job: it ends by itself and keeps the shared state alive
            continue;
        }
        if (t.get_id() == std::this_thread::get_id()) t.detach();  // shut down from one of its own jobs
        else t.join();
    }
    return done;
}

std::deque<std::function<void()>> Workers::takeQueued() {
    std::deque<std::function<void()>> out;
    std::lock_guard l(s_->lock);
    out.swap(s_->queue);
    if (s_->running == 0) s_->idle.notify_all();
    return out;
}

void Workers::reopen() {
    std::lock_guard l(s_->lock);
    s_->closed = false;
    s_->ending = false;
}

int Workers::threadCount() const {
    std::lock_guard l(s_->lock);
    return int(s_->threads.size());
}

int Workers::pending() const {
    std::lock_guard l(s_->lock);
    return int(s_->queue.size()) + s_->running;
}

}  // namespace tolka
