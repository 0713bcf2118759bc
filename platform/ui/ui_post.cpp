/*
 * Keeps one mutex-guarded queue of tasks. A post appends a task and schedules at most one GLib
 * idle callback until that callback runs. The callback clears the flag and then drains the queue
 * in posting order.
 */
#include "platform/ui/ui_post.h"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace kestrum::ui {

namespace {

struct PostQueue {
  std::mutex m;
  std::deque<std::function<void()>> tasks;
  bool wake_pending = false;  // an idle callback is on its way
};

PostQueue& Queue() {
  static auto* q = new PostQueue();  // never destroyed: workers may post during exit
  return *q;
}

gboolean OnIdle(gpointer) {
  {
    std::lock_guard<std::mutex> lock(Queue().m);
    Queue().wake_pending = false;
  }
  RunPostedTasks();
  return G_SOURCE_REMOVE;
}

}  // namespace

void PostToMainThread(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(Queue().m);
    Queue().tasks.push_back(std::move(task));
    // Only a post that finds no wake pending adds an idle source, so three quick posts share one
    // callback that runs all three.
    wake = !Queue().wake_pending;
    Queue().wake_pending = true;
  }
  if (wake) g_idle_add(OnIdle, nullptr);
}

int RunPostedTasks() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard<std::mutex> lock(Queue().m);
    // Swapping lets the tasks run outside the lock, so a task may post again; such a task waits
    // for the next batch.
    batch.swap(Queue().tasks);
  }
  for (auto& t : batch) t();
  return int(batch.size());
}

}  // namespace kestrum::ui
