#pragma once
// Routes the logic layer's messages to the windows, and the small main-thread plumbing the
// message windows share.
#include <functional>

namespace tolka {

// Installs the window-backed sink (program-wide, never removed). Call on the main thread.
void InstallUiMessageSink();

// Runs `fn` on the main thread and waits for it. On the main thread it runs at once. From a
// worker it posts a queued call and waits; it gives up (returning false, `fn` maybe not run)
// when the program is closing, so a worker never waits on a main thread that stopped serving.
bool RunOnMainThread(std::function<void()> fn);

// Posts `fn` to the main thread and returns at once, from any thread (on the main thread too:
// it runs at the next turn of the event loop). False, `fn` dropped, once the program is closing.
bool PostToMainThread(std::function<void()> fn);

// Sleeps up to `milliseconds` on a worker; returns false early when the program is closing.
bool SleepUnlessClosing(int milliseconds);

// Registers, once, the hooks that tell waiting workers the program is closing.
// Call on the main thread; RunOnMainThread calls it itself.
void WatchProgramExit();

}  // namespace tolka
