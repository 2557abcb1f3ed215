#pragma once
// The background threads of the online work (uploads, downloads, answers delivered later): each
// is counted while it runs, so the program can stop their transfers and wait for every one of
// them before the objects they use are gone.
#include <functional>

namespace tolka {

// Runs `job` on a thread of its own, counted until it returns. After StopBackgroundWork began,
// nothing new starts (the job is dropped).
void RunInBackground(std::function<void()> job);

// True once the program asked its background work to end: transfers stop at their next check.
bool BackgroundStopping();

// Asks every transfer to stop and waits until every counted thread has ended. False when some
// are still running after `timeoutMs`.
bool StopBackgroundWork(int timeoutMs);

// Threads counted now (for tests).
int BackgroundThreadCount();

// Lets background work start again (for tests that stop it).
void ResumeBackgroundWork();

}  // namespace tolka
