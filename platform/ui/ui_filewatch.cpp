#include "platform/ui/ui_filewatch.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <stdexcept>

#include "platform/ui/ui_internal.h"
#include "platform/ui/ui_window.h"

namespace kestrum::ui {

void ChangeSettle::Note(Event e, int64_t now_ms) {
  if (e == kWrite) {
    writing_ = true;
  } else {
    writing_ = false;  // closed, or a whole file in place at once
  }
  pending_ = true;
  last_ms_ = now_ms;
}

int64_t ChangeSettle::Remaining(int64_t now_ms) const {
  if (!pending_) return -1;
  const int64_t due = last_ms_ + (writing_ ? quiet_ms_ : settle_ms_);
  return std::max<int64_t>(0, due - now_ms);
}

namespace {

int64_t NowMs() { return g_get_monotonic_time() / 1000; }

}  // namespace

struct FileWatch::Impl {
  std::string path;
  std::function<void()> on_settled;
  ChangeSettle settle;
  GFile* file = nullptr;
  GFileMonitor* monitor = nullptr;
  guint timer = 0;

  Impl(const std::string& p, std::function<void()> cb, int64_t settle_ms)
      : path(p), on_settled(std::move(cb)), settle(settle_ms) {}

  ~Impl() {
    if (timer) g_source_remove(timer);
    Disarm(monitor);
    if (file) g_object_unref(file);
  }

  void Disarm(GFileMonitor* m) {
    if (!m) return;
    g_signal_handlers_disconnect_by_data(m, this);
    g_file_monitor_cancel(m);
    g_object_unref(m);
  }

  // (Re)creates the monitor: a backend that follows the file rather than
  // its name would otherwise keep watching a file renamed away. The new
  // monitor starts before the old one stops, so no change falls between.
  void Arm() {
    GError* error = nullptr;
    GFileMonitor* m = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
    if (!m) {
      const std::string reason = error ? error->message : "unknown error";
      g_clear_error(&error);
      throw std::runtime_error("cannot watch " + path + ": " + reason);
    }
    g_signal_connect(m, "changed", G_CALLBACK(OnChanged), this);
    Disarm(monitor);
    monitor = m;
  }

  static void OnChanged(GFileMonitor*, GFile* child, GFile* other, GFileMonitorEvent event, gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    ChangeSettle::Event kind;
    switch (event) {
      case G_FILE_MONITOR_EVENT_CHANGED:
      case G_FILE_MONITOR_EVENT_CREATED: kind = ChangeSettle::kWrite; break;
      case G_FILE_MONITOR_EVENT_CHANGES_DONE_HINT: kind = ChangeSettle::kDone; break;
      case G_FILE_MONITOR_EVENT_RENAMED:
      case G_FILE_MONITOR_EVENT_MOVED_IN:
      case G_FILE_MONITOR_EVENT_MOVED_OUT:
      case G_FILE_MONITOR_EVENT_DELETED:
      case G_FILE_MONITOR_EVENT_MOVED: kind = ChangeSettle::kReplaced; break;
      default: return;  // attributes, mounts
    }
    // A rename in the folder concerns us when it ends on or starts from our name.
    if (event == G_FILE_MONITOR_EVENT_RENAMED && !g_file_equal(child, d->file) &&
        !(other && g_file_equal(other, d->file)))
      return;
    d->settle.Note(kind, NowMs());
    d->Schedule();
  }

  void Schedule() {
    if (timer) g_source_remove(timer);
    timer = 0;
    const int64_t wait = settle.Remaining(NowMs());
    if (wait < 0) return;
    timer = g_timeout_add(guint(wait), OnTimer, this);
  }

  static gboolean OnTimer(gpointer data) {
    Impl* d = static_cast<Impl*>(data);
    d->timer = 0;
    if (d->settle.Remaining(NowMs()) > 0) {
      d->Schedule();
    } else if (UiBusy()) {  // not under a dialog or a menu: later
      d->settle.Note(ChangeSettle::kDone, NowMs());
      d->Schedule();
    } else {
      d->settle.Clear();
      try {
        d->Arm();
      } catch (const std::exception&) {  // the old monitor goes on
      }
      // The callback may end the watch: nothing of d is used after it.
      const std::function<void()> settled = d->on_settled;
      if (settled) GuardEvent(settled);
    }
    return G_SOURCE_REMOVE;
  }
};

FileWatch::FileWatch(const std::string& path, std::function<void()> on_settled, int64_t settle_ms)
    : impl_(std::make_unique<Impl>(path, std::move(on_settled), settle_ms)) {
  impl_->file = g_file_new_for_path(path.c_str());
  impl_->Arm();
}

FileWatch::~FileWatch() = default;

const std::string& FileWatch::path() const { return impl_->path; }

}  // namespace kestrum::ui
