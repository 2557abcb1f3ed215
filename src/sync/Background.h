#pragma once
// The background work of the online service (uploads, downloads, answers delivered later): jobs
// queue for a few threads that live until the program stops them, so the program can stop their
// transfers and wait for every one of them before the objects they use are gone.
#include <functional>

namespace tolka {

// Queues `job` for the background threads; counted until it returns. After StopBackgroundWork began,
// nothing new starts (the job is dropped).
void RunInBackground(std::function<void()> job);

// True once the program asked its background work to end: transfers stop at their next check.
bool BackgroundStopping();

// Asks every transfer to stop and waits until every counted job has ended, then ends the threads. False when some
// are still running after `timeoutMs`.
bool StopBackgroundWork(int timeoutMs);

// Jobs queued or running now (for tests).
int BackgroundThreadCount();

// Lets background work start again (for tests that stop it).
void ResumeBackgroundWork();

}  // namespace tolka
