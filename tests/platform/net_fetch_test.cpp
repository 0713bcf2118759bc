// The web download module against a real HTTP server on 127.0.0.1, and its
// UTF-8 decoding and number parsing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/zt_internet.h"
#include "tests/platform/loopback_http.h"

namespace {

using Clock = std::chrono::steady_clock;

// Widens one byte per character, which only suits ASCII text such as these URLs.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Elapsed time on the steady clock, in seconds.
double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Each case gives the expected code and the count of bytes consumed. The table expects 0xFFFFFFFF
// for a malformed sequence, with the count of bytes it took, and 0 with count 0 for bytes that end
// text.
TEST(NetDecode, Utf8ToWCharTable) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint32_t code, length;
  };
  const Case cases[] = {
      {{0x00, 0x41}, 0, 1},
      {{0x41}, 0x41, 1},
      {{0xC3, 0xA9}, 0xE9, 2},
      {{0xE2, 0x82, 0xAC}, 0x20AC, 3},
      {{0xF0, 0x9F, 0x98, 0x80}, 0x1F600, 4},
      {{0x80, 0x41}, 0xFFFFFFFFu, 1},
      {{0x80, 0x80, 0x41}, 0xFFFFFFFFu, 2},
      {{0xBF, 0x80, 0x80, 0x80, 0x80}, 0xFFFFFFFFu, 4},
      {{0x80, 0x80}, 0xFFFFFFFFu, 2},  // stops at the end of the bytes
      {{0xF8, 0x41}, 0, 0},
      {{0xFF}, 0, 0},
      {{0xC3, 0x41}, (0xC3u << 6 & 0x7FF) | 0x01, 2},  // continuation not checked
      {{0xE2, 0x82}, 0xFFFFFFFFu, 2},                  // cut off: takes what is left
      {{0xF0, 0x9F, 0x98}, 0xFFFFFFFFu, 3},
      {{0xC3}, 0xFFFFFFFFu, 1},
  };
  for (const Case& c : cases) {
    // Starting at 99 catches a call that leaves the count unwritten.
    uint32_t len = 99;
    // The unary plus prints the first byte as a number in failure messages; each case also runs
    // with a null count pointer.
    EXPECT_EQ(ZTAppInternet__Utf8ToWChar(c.bytes.data(), c.bytes.size(), &len), c.code) << std::hex << +c.bytes[0];
    EXPECT_EQ(len, c.length) << std::hex << +c.bytes[0];
    EXPECT_EQ(ZTAppInternet__Utf8ToWChar(c.bytes.data(), c.bytes.size(), nullptr), c.code);
  }
}

TEST(NetDecode, Utf8ToWStr) {
  struct Case {
    std::string bytes;
    uint32_t capacity;
    std::wstring text;  // what lands in the destination
    uint32_t produced;
  };
  const Case cases[] = {
      {std::string("1.0\0xy", 6), 16, std::wstring(L"1.0\0", 4), 4},
      {"v\xE2\x82\xAC!", 16, L"v\x20AC!", 3},
      {"a\xF0\x9F\x98\x80z", 16, L"a z", 3},         // beyond 0xFFFF: a space
      {"a\x80z", 16, L"a z", 3},                     // stray continuation byte: a space
      {"a\xC3", 16, L"a ", 2},                       // cut off at the end
      {"ab\xF8z", 16, std::wstring(L"ab\0", 3), 3},  // F8..FF end the text
      {"abcdef", 4, L"abcd", 4},
      {"", 4, L"", 0},
  };
  for (const Case& c : cases) {
    wchar_t dst[17];
    // Filling with '#' exposes any write past the count the call returns.
    std::fill(std::begin(dst), std::end(dst), L'#');
    const auto* src = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const uint32_t n = ZTAppInternet__Utf8ToWStr(dst, c.capacity, src, uint32_t(c.bytes.size()));
    EXPECT_EQ(n, c.produced) << c.bytes;
    EXPECT_EQ(std::wstring(dst, std::min(n, c.capacity)), c.text) << c.bytes;
    // dst has 17 slots and capacity is at most 16, so the slot after the counted characters always
    // exists.
    EXPECT_EQ(dst[std::min(n, c.capacity)], L'#') << "wrote past the characters it counted";
    // Counting with a null destination is compared only when capacity does not cut the text, e.g.
    // "abcdef" into 4 is skipped.
    if (c.capacity >= c.bytes.size()) {  // counting only gives the same number
      EXPECT_EQ(ZTAppInternet__Utf8ToWStr(nullptr, 0, src, uint32_t(c.bytes.size())), n);
    }
  }
}

// The call skips from the start index to the first digit, reads the run and reports the index just
// after it: "ab12cd" from 0 gives 12 with at 4, and from 4 it finds no digit and gives 0 with at
// 6.
TEST(NetDecode, ReadULongFromWStr) {
  uint32_t at = 99;
  EXPECT_EQ(ZTAppInternet__ReadULongFromWStr(L"ab12cd", 0, &at), 12u);
  EXPECT_EQ(at, 4u);
  EXPECT_EQ(ZTAppInternet__ReadULongFromWStr(L"ab12cd", 4, &at), 0u);
  EXPECT_EQ(at, 6u);
  // From index 2 the '2' is already behind, so the 7 at index 10 is read and at becomes 11.
  EXPECT_EQ(ZTAppInternet__ReadULongFromWStr(L"v2, build 7", 2, &at), 7u);
  EXPECT_EQ(at, 11u);
  // 4294967297 is 2^32 + 1, so it wraps to 1.
  EXPECT_EQ(ZTAppInternet__ReadULongFromWStr(L"x4294967297", 0, nullptr), 1u);  // wraps modulo 2^32
  EXPECT_EQ(ZTAppInternet__ReadULongFromWStr(L"", 0, &at), 0u);
  EXPECT_EQ(at, 0u);
}

// Only https to any host, or http to a loopback host, may be fetched. The host must be parsed
// properly: a dotted-quad prefix of a longer name, or one used as user info before @, must not
// count as loopback.
TEST(NetPolicy, FetchableAddresses) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://site.example/Downloads/Apps/x.txt", true},
      {"HTTPS://site.example/", true},
      {"http://127.0.0.1:8765/Downloads/Apps/", true},
      {"http://127.45.6.7/", true},
      {"http://localhost:80/a", true},
      {"http://[::1]:8080/a", true},
      {"http://site.example/", false},
      {"http://127.0.0.1.site.example/", false},
      {"http://127.0.0.1@site.example/", false},
      {"http://128.0.0.1/", false},
      {"http://127.0.0.256/", false},
      {"ftp://127.0.0.1/a", false},
      {"file:///etc/passwd", false},
      {"127.0.0.1/a", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ZTAppInternet__IsFetchable(c.url), c.ok) << c.url;
}

// Each test gets its own server on a fresh port, stopped when the fixture is destroyed.
class NetFetch : public ::testing::Test {
 protected:
  LoopbackHttpServer server_;
  std::wstring Url(const std::string& path) { return Wide(server_.Base() + path); }
};

TEST_F(NetFetch, LoadsTheFileInOneRead) {
  server_.Set("/a.txt", "1.0.0.3");
  char buf[128] = {};
  uint64_t n = 99;
  // 0 is success, and n receives the byte count, 7.
  ASSERT_EQ(ZTAppInternet_LoadFileToMem(Url("/a.txt").c_str(), buf, sizeof buf, &n), 0);
  EXPECT_EQ(n, 7u);
  EXPECT_STREQ(buf, "1.0.0.3");
}

TEST_F(NetFetch, KeepsOnlyTheCountOfALargeFile) {
  std::string big(1 << 20, 'x');
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('0' + i % 10);
  server_.Set("/big.txt", big);
  char buf[129];
  std::memset(buf, 0x55, sizeof buf);
  uint64_t n = 0;
  const auto t0 = Clock::now();
  // 1 MiB of repeating digits, of which only 128 bytes fit; the call must report 128, leave
  // buf[128] at 0x55 and finish within 3 s.
  ASSERT_EQ(ZTAppInternet_LoadFileToMem(Url("/big.txt").c_str(), buf, 128, &n), 0);
  EXPECT_EQ(n, 128u);
  EXPECT_EQ(std::string(buf, 128), big.substr(0, 128));
  EXPECT_EQ(buf[128], 0x55);
  EXPECT_LT(SecondsSince(t0), 3.0);
}

TEST_F(NetFetch, FailuresGiveMinusTwo) {
  LoopbackHttpServer closed;
  const std::wstring closed_url = Wide(closed.Base() + "/a.txt");
  // The stopped server's address is known, but nothing listens there any more.
  closed.Stop();
  LoopbackHttpServer::Route moved;
  moved.status = 302;
  // The target is plain-http loopback, which is fetchable by itself, so the loop at the end shows
  // that the redirect was refused, not that its target was blocked.
  moved.location = "http://127.0.0.1:" + std::to_string(server_.port()) + "/a.txt";  // plain http: not followed
  server_.Set("/moved.txt", moved);
  server_.Set("/a.txt", "1.0.0.3");
  LoopbackHttpServer::Route error;
  error.status = 500;
  error.body = "1.0.0.9";
  server_.Set("/error.txt", error);
  const std::wstring urls[] = {
      Url("/missing.txt"),
      Url("/error.txt"),
      Url("/moved.txt"),
      closed_url,
      L"http://site.invalid/a.txt",  // plain http to another host is never fetched
      L"not an address",
  };
  for (const std::wstring& u : urls) {
    char buf[16] = {};
    uint64_t n = 77;
    // Every failure must return -2 and leave both n and buf untouched.
    EXPECT_EQ(ZTAppInternet_LoadFileToMem(u.c_str(), buf, sizeof buf, &n), -2) << std::string(u.begin(), u.end());
    EXPECT_EQ(n, 77u);
    EXPECT_EQ(buf[0], 0);
  }
  for (const std::string& r : server_.Requests()) EXPECT_NE(r, "/a.txt") << "followed a redirect to plain http";
}

TEST_F(NetFetch, AServerThatNeverAnswersTimesOut) {
  LoopbackHttpServer::Route hang;
  hang.never_answer = true;
  server_.Set("/hang.txt", hang);
  char buf[16] = {};
  const auto t0 = Clock::now();
  EXPECT_EQ(ZTAppInternet_LoadFileToMem(Url("/hang.txt").c_str(), buf, sizeof buf, nullptr), -2);
  const double s = SecondsSince(t0);
  // The fetch's own timeout has to end the wait, somewhere between 4 and 7 s; the server holds the
  // connection until the fixture stops it.
  EXPECT_GE(s, 4.0);
  EXPECT_LT(s, 7.0);
}

TEST_F(NetFetch, ACancelFlagEndsTheTransferAtOnce) {
  LoopbackHttpServer::Route hang;
  hang.never_answer = true;
  server_.Set("/hang.txt", hang);
  std::atomic<bool> cancel{false};
  int32_t result = 0;
  double seconds = 0;
  std::thread worker([&] {
    // The flag is registered and cleared inside the worker, around its single fetch.
    ZTAppInternet_SetCancelFlag(&cancel);
    const auto t0 = Clock::now();
    char buf[16];
    result = ZTAppInternet_LoadFileToMem(Url("/hang.txt").c_str(), buf, sizeof buf, nullptr);
    seconds = SecondsSince(t0);
    ZTAppInternet_SetCancelFlag(nullptr);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Raised after 200 ms, the flag must end the fetch with -2 in under a second, well before the
  // timeout.
  cancel = true;
  worker.join();
  EXPECT_EQ(result, -2);
  EXPECT_LT(seconds, 1.0);
}

// Null handles give -1 from OpenURL and Release and 0 from ReadFile.
TEST_F(NetFetch, RecordStepsOneReadPerAddress) {
  server_.Set("/link.txt", "https://site.example/download");
  EXPECT_EQ(ZTAppInternet_OpenURL(nullptr, L"x"), -1);
  EXPECT_EQ(ZTAppInternet_ReadFile(nullptr, nullptr, 4), 0u);
  EXPECT_EQ(ZTAppInternet_Release(nullptr), -1);

  _ZTAPP_INTERNET* inet = nullptr;
  ASSERT_EQ(ZTAppInternet_Create(&inet), 0);
  ASSERT_NE(inet, nullptr);
  EXPECT_EQ(inet->reserved, 0u);
  char buf[64] = {};
  // ReadFile returns 0 until an address has been opened.
  EXPECT_EQ(ZTAppInternet_ReadFile(inet, buf, sizeof buf), 0u);  // nothing open yet
  ASSERT_EQ(ZTAppInternet_OpenURL(inet, Url("/link.txt").c_str()), 0);
  EXPECT_EQ(ZTAppInternet_ReadFile(inet, buf, 5), 5u);
  EXPECT_EQ(std::string(buf, 5), "https");
  // Each opened address allows one read; that read may take less than the whole body, as 5 bytes
  // of the link here, and the next read returns 0.
  EXPECT_EQ(ZTAppInternet_ReadFile(inet, buf, sizeof buf), 0u);  // one read per opened address
  EXPECT_EQ(ZTAppInternet_OpenURL(inet, Url("/none.txt").c_str()), -2);
  // A failed open returns -2 and leaves url_handle null.
  EXPECT_EQ(inet->url_handle, nullptr);
  EXPECT_EQ(ZTAppInternet_Release(inet), 0);
}

}  // namespace
