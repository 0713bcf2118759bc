// Hands work from any thread to the main thread: PostToMainThread queues a
// task, and the main loop runs the queued tasks in order when it is idle.
// Tests (and anything without a running main loop) run them with
// RunPostedTasks.
//
// Threads: PostToMainThread from any thread; RunPostedTasks on the main
// thread only. The queue lives until the process ends, so a late post from a
// worker is harmless.
#pragma once

#include <functional>

namespace kestrum::ui {

void PostToMainThread(std::function<void()> task);
// Runs every task queued so far on the calling thread; returns how many ran.
int RunPostedTasks();

}  // namespace kestrum::ui
