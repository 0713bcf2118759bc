// Watching one picture file for changes made by other programs (GIO file
// monitor, no polling), reported once the writer has finished.
//
// A writer shows up as a burst of events: writes in place give "changed"
// events and a "changes done" hint when the file is closed; a save that
// writes a temporary file and renames it over the original gives one rename
// onto the watched name. ChangeSettle turns such a burst into one moment to
// act: a settle time after the burst's last event, and after a write only
// once its "changes done" hint came (or the file stayed quiet for a long
// while, for monitors that never send the hint). FileWatch runs it on the
// GIO monitor and calls its callback then.
//
// The watch follows the name, not the file: a file renamed over it, or one
// deleted and written anew under it, is watched from then on.
//
// Threads: main (GTK) thread only; callbacks run from the main loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kestrum::ui {

class ChangeSettle {
 public:
  enum Event {
    kWrite,     // contents written (or the file created): more may follow
    kDone,      // the writer closed the file
    kReplaced,  // another file renamed onto the name, or the file went away
  };
  static constexpr int64_t kSettleMs = 300;
  // A write never followed by its hint (GIO sends one of its own after two
  // quiet seconds; this covers monitors that do not).
  static constexpr int64_t kQuietMs = 3000;

  explicit ChangeSettle(int64_t settle_ms = kSettleMs, int64_t quiet_ms = kQuietMs)
      : settle_ms_(settle_ms), quiet_ms_(quiet_ms) {}

  // An event at now_ms restarts the wait.
  void Note(Event e, int64_t now_ms);
  bool Pending() const { return pending_; }
  // Milliseconds until the burst is due (0 when due now); -1 when nothing
  // is pending.
  int64_t Remaining(int64_t now_ms) const;
  // Forgets the burst (it was handled).
  void Clear() { pending_ = writing_ = false; }

 private:
  int64_t settle_ms_, quiet_ms_;
  bool pending_ = false;
  bool writing_ = false;  // a write came after the last hint or rename
  int64_t last_ms_ = 0;
};

class FileWatch {
 public:
  // Watches `path` (need not exist yet). on_settled runs once per settled
  // burst of changes, never inside a modal dialog, an open menu or while
  // the main form is disabled: then it waits another settle time. Throws
  // std::runtime_error naming the file when no monitor can be set up.
  FileWatch(const std::string& path, std::function<void()> on_settled, int64_t settle_ms = ChangeSettle::kSettleMs);
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  const std::string& path() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestrum::ui
