#pragma once
// Threads that live as long as their owner and take jobs from one queue, so background work
// never costs a thread per item. Each thread keeps one store connection and closes it before it
// ends.
#include <QByteArray>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tolka {

class Workers {
public:
    // `name` names the threads (as /proc/<pid>/task/*/comm shows them, at most 15 bytes).
    // Threads start when jobs wait and none is free, up to `maxThreads`.
    Workers(QByteArray name, int maxThreads);
    // Runs what was queued, then ends and awaits the threads.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Queues `job`; jobs start in the order they were posted. False (the job dropped) once
    // shutDown began. A job's exception is caught and logged.
    bool post(std::function<void()> job);

    // Waits until nothing is queued or running. False at the time-out.
    bool waitIdle(int timeoutMs);

    // No new jobs; runs the queued ones, then ends the threads and awaits them. With a time-out,
    // threads still busy when it passes are left to end by themselves (returns false).
    bool shutDown(int timeoutMs = -1);
    // Takes the jobs still queued (none started) out of the queue, in order, for the caller to
    // run or answer otherwise; the running ones go on.
    std::deque<std::function<void()>> takeQueued();
    // Takes jobs again after shutDown (for tests).
    void reopen();

    int threadCount() const;
    int pending() const;  // queued and running

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> s);

    // Shared with the threads: a thread left running after a timed-out shutDown keeps it alive.
    std::shared_ptr<Shared> s_;
};

}  // namespace tolka
