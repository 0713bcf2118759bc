// Save faults: a missing folder, a read-only folder, a name that is a folder,
// and a file replaced or made by another program while the picture is being
// written. Each save fails with "cannot write <file>: <reason>", leaves what
// was at the name as it was and no temporary file behind. (A full disk:
// codec_bad_input_test.cpp.) Each case runs in a child process, so that the
// read-only case can drop root's rights.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/platform/codec_support.h"

namespace codec_test {
namespace {

// What the name holds: a file's bytes, a folder, or nothing.
struct Held {
  bool exists = false, folder = false;
  std::vector<uint8_t> bytes;
};
Held Look(const std::string& path) {
  Held h;
  std::error_code ec;
  h.exists = fs::exists(path, ec);
  h.folder = fs::is_directory(path, ec);
  if (h.exists && !h.folder) h.bytes = ReadBytes(path);
  return h;
}

// Replaces (or makes) `target` with `bytes` as soon as the save's temporary
// file appears in the folder, the way another program would.
class Meddler {
 public:
  Meddler(const std::string& target, std::vector<uint8_t> bytes) : target_(target), bytes_(std::move(bytes)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Meddler() {
    stop_ = true;
    thread_.join();
  }
  bool done() const { return done_; }

 private:
  void Run() {
    const fs::path t(target_);
    const std::string prefix = "." + t.filename().string() + ".tmp-";
    while (!stop_) {
      for (const auto& e : fs::directory_iterator(t.parent_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) {
          const std::string other = target_ + ".other";
          WriteBytes(other, bytes_);
          fs::rename(other, target_);
          done_ = true;
          return;
        }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  std::string target_;
  std::vector<uint8_t> bytes_;
  std::atomic<bool> stop_{false}, done_{false};
  std::thread thread_;
};

struct Case {
  const char* name;
  // Prepares the folder; returns the name to save to.
  std::function<std::string(const fs::path& dir)> prepare;
  const char* reason;
  bool as_other_user = false;  // drop root's rights (permissions bind root otherwise)
  bool meddle = false;         // another program replaces or makes the file meanwhile
};

// The save and its checks in the child; returns what went wrong ("" if nothing).
std::string SaveAndCheck(const Case& c, const fs::path& dir) {
  const std::string target = c.prepare(dir);
  const Held before = Look(target);
  if (c.as_other_user && geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
    return "cannot drop root's rights";
  // Noise: large enough as PNG that the meddler acts long before the end.
  const uint32_t side = c.meddle ? 2048 : 64;
  std::vector<uint8_t> noise(size_t(side) * side * 4);
  uint32_t seed = 99;
  for (auto& b : noise) b = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  std::unique_ptr<Meddler> meddler(c.meddle ? new Meddler(target, theirs) : nullptr);
  std::string problem;
  try {
    kestrum::codecs::WritePicture(target, FileFormat::Png, {noise.data(), side, side, size_t(side) * 4});
    problem = "no error";
  } catch (const PictureError& e) {
    const std::string want = "cannot write " + target + ": " + c.reason;
    if (e.what() != want) problem = std::string("message '") + e.what() + "', expected '" + want + "'";
  }
  if (meddler) {
    if (!meddler->done()) return problem + "; the meddler never saw the temporary file";
    meddler.reset();
    if (ReadBytes(target) != theirs) problem += "; the other program's file was overwritten";
  } else {
    const Held after = Look(target);
    if (after.exists != before.exists || after.folder != before.folder || after.bytes != before.bytes)
      problem += "; what was at the name changed";
  }
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it)
    if (it->path().filename().string().find(".tmp-") != std::string::npos)
      problem += "; left behind " + it->path().string();
  return problem;
}

TEST(CodecSaveFaults, EachFailsNamingTheFileAndLeavesTheNameAsItWas) {
  const auto old_png = [](const std::string& path) {
    const auto p = Pattern(8, 8);
    kestrum::codecs::WritePicture(path, FileFormat::Png, View(p, 8, 8));
    return path;
  };
  const Case cases[] = {
      {"missing folder", [](const fs::path& d) { return (d / "no/such/normal.png").string(); },
       "No such file or directory"},
      {"read-only folder",
       [&](const fs::path& d) {
         fs::create_directory(d / "ro");
         const std::string path = old_png((d / "ro/normal.png").string());
         fs::permissions(d / "ro", fs::perms(0555));
         return path;
       },
       "Permission denied", true},
      {"name is a folder",
       [](const fs::path& d) {
         fs::create_directories(d / "normal.png/inside");
         return (d / "normal.png").string();
       },
       "Is a directory"},
      {"file replaced while saving", [&](const fs::path& d) { return old_png((d / "normal.png").string()); },
       "the file was changed by another program while saving", false, true},
      {"file made while saving", [](const fs::path& d) { return (d / "normal.png").string(); },
       "the file was changed by another program while saving", false, true},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    fs::permissions(dir.path(), fs::perms(0755));  // the other user may enter
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      const std::string problem = SaveAndCheck(c, dir.path());
      const ssize_t n = write(fds[1], problem.data(), problem.size());
      _exit(n == ssize_t(problem.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string problem;
    char buf[512];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) problem.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": child failed";
    EXPECT_EQ(problem, "") << c.name;
    std::error_code ec;
    fs::permissions(dir.path() / "ro", fs::perms(0755), ec);  // so that it can be removed
  }
}

}  // namespace
}  // namespace codec_test
