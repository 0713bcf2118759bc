// Following a picture on disk: the settle rule on its own (a table of event
// bursts), the real GIO watch on real files (in-place writes, a rename over
// the name), and the first local file of a dropped address list.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/ui_filewatch.h"
#include "platform/ui/ui_window.h"
#include "tests/temp_dir_test.h"

namespace {

using kestrum::ui::ChangeSettle;

TEST(ChangeSettle, WaitsForTheWriterAndASettleTime) {
  struct Note {
    ChangeSettle::Event e;
    int64_t at;
  };
  struct Case {
    const char* what;
    std::vector<Note> notes;
    int64_t now, remaining;
  } cases[] = {
      {"nothing", {}, 0, -1},
      {"a write without its hint waits long", {{ChangeSettle::kWrite, 0}}, 100, 2900},
      {"the hint starts the settle time", {{ChangeSettle::kWrite, 0}, {ChangeSettle::kDone, 50}}, 50, 300},
      {"settling", {{ChangeSettle::kWrite, 0}, {ChangeSettle::kDone, 50}}, 349, 1},
      {"due", {{ChangeSettle::kWrite, 0}, {ChangeSettle::kDone, 50}}, 350, 0},
      {"overdue", {{ChangeSettle::kDone, 0}}, 5000, 0},
      {"a rename settles", {{ChangeSettle::kReplaced, 0}}, 100, 200},
      {"another write waits for its own hint", {{ChangeSettle::kDone, 0}, {ChangeSettle::kWrite, 200}}, 200, 3000},
      {"events restart the wait", {{ChangeSettle::kDone, 0}, {ChangeSettle::kReplaced, 200}}, 400, 100},
      {"a write never closed is taken after the quiet time", {{ChangeSettle::kWrite, 0}}, 3000, 0},
  };
  for (const Case& c : cases) {
    ChangeSettle s(300, 3000);
    for (const Note& n : c.notes) s.Note(n.e, n.at);
    EXPECT_EQ(s.Remaining(c.now), c.remaining) << c.what;
    EXPECT_EQ(s.Pending(), !c.notes.empty()) << c.what;
    s.Clear();
    EXPECT_EQ(s.Remaining(c.now), -1) << c.what;
  }
}

TEST(FileDrop, FirstLocalFileOfTheList) {
  const std::string host = std::string("file://") + g_get_host_name() + "/tmp/b.png";
  struct Case {
    std::vector<std::string> uris;
    std::string expect;
  } cases[] = {
      {{}, ""},
      {{"https://example.invalid/a.png"}, ""},
      {{"https://example.invalid/a.png", "file:///tmp/my%20a.png", "file:///tmp/b.png"}, "/tmp/my a.png"},
      {{"file://localhost/tmp/c.png"}, "/tmp/c.png"},
      {{host}, "/tmp/b.png"},
      {{"file://elsewhere.invalid/tmp/d.png", "file:///tmp/e.png"}, "/tmp/e.png"},
      {{"not an address", "file:///tmp/%C3%A9t%C3%A9.png"}, "/tmp/\xC3\xA9t\xC3\xA9.png"},
  };
  for (const Case& c : cases) {
    std::string list;
    for (const std::string& u : c.uris) list += u + " ";
    EXPECT_EQ(kestrum::ui::FirstLocalFile(c.uris), c.expect) << list;
  }
}

class FileWatchTest : public TempDirTest {
 protected:
  static void Write(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  // Runs the main context until `calls` reaches n or ms pass, then a
  // little longer, so that a second, unwanted call would show.
  void RunUntil(int n, int64_t ms = 2000) {
    const int64_t end = g_get_monotonic_time() + ms * 1000;
    while (calls < n && g_get_monotonic_time() < end) Spin();
    const int64_t extra = g_get_monotonic_time() + 200000;
    while (g_get_monotonic_time() < extra) Spin();
  }
  static void Spin() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(1000);
  }
  int calls = 0;
};

TEST_F(FileWatchTest, OneCallPerSettledWriteOrRename) {
  const std::string pic = File("relief.png");
  Write(pic, "first");
  kestrum::ui::FileWatch watch(
      pic, [this] { ++calls; }, 50);
  EXPECT_EQ(watch.path(), pic);
  RunUntil(0);
  EXPECT_EQ(calls, 0) << "no change, no call";

  Write(pic, "second");  // in place: changed ... changes done
  RunUntil(1);
  EXPECT_EQ(calls, 1);

  Write(File(".relief.tmp"), "third");  // a temporary file renamed over the name
  RunUntil(1);
  EXPECT_EQ(calls, 1) << "another file of the folder is no change";
  std::filesystem::rename(File(".relief.tmp"), pic);
  RunUntil(2);
  EXPECT_EQ(calls, 2);

  Write(pic, "fourth");  // the file renamed in is followed too
  RunUntil(3);
  EXPECT_EQ(calls, 3);

  // A writer still at work (the file open, written, not closed): no call
  // until it closes the file (GIO itself calls two quiet seconds done).
  FILE* f = std::fopen(pic.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("fifth, first half", f);
  std::fflush(f);
  RunUntil(4, 1000);
  EXPECT_EQ(calls, 3) << "called while the writer still had the file open";
  std::fputs(", second half", f);
  std::fclose(f);
  RunUntil(4);
  EXPECT_EQ(calls, 4);
}

}  // namespace
