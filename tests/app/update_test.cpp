// The update check, the online links and the Help commands against a real
// HTTP server on 127.0.0.1 (KESTRUM_SITE_BASE points the program at it); the
// browser launch and the message boxes are recorded by the fake dialogs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "app/zt_d2n_ui.h"
#include "app/zt_update.h"
#include "platform/ui/ui_post.h"
#include "rui/rui_controls.h"
#include "tests/app/app_fakes.h"
#include "tests/platform/loopback_http.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace Site = VelmoraWeb::Apps::__Global__;

// Path that every served file sits under. PointAt appends it to the server's base, so the
// program's reads land on the routes that Serve registers.
const std::string kDir = "/Downloads/Apps/";
const std::string kCurrentText = "Current Version : 1.0.0.2                ";  // 16 spaces: 41 characters

// Widens byte by byte, so it matches the controls' wide text only for ASCII input.
std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Uses the steady clock, so wall-clock adjustments cannot distort the timeouts measured in these
// tests.
double SecondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

class UpdateTest : public ::testing::Test {
 protected:
  // The fakes and the site base must be set before the controller is built, because construction
  // starts a check at once. Waiting for it leaves every test starting from the "Retry ..." state
  // with no check running.
  void SetUp() override {
    kestrum::ui::SetServices(&services_);
    kestrum::ui::SetDialogs(&dialogs_);
    PointAt(server_.Base() + kDir);
    controller_.reset(T_ZTD2NUserInterfaces::CreateNew(nullptr, nullptr, nullptr, nullptr));
    // Construction starts the first check: the panel shows it running.
    EXPECT_EQ(controller_->update_busy, 1u);
    EXPECT_EQ(Latest(), L"Connecting to site ...");
    EXPECT_EQ(Button(), L"...");
    WaitForCheck();  // nothing is served yet: "Can't connect!"
    EXPECT_EQ(Button(), L"Retry ...");
  }
  // The controller goes first, then posted tasks are drained while the fakes are still installed.
  // Only after that are the environment and the fakes cleared.
  void TearDown() override {
    controller_.reset();
    kestrum::ui::RunPostedTasks();
    unsetenv("KESTRUM_SITE_BASE");
    kestrum::ui::SetServices(nullptr);
    kestrum::ui::SetDialogs(nullptr);
  }

  // The overwrite flag of 1 replaces any earlier value, so a test can re-point the program in the
  // middle of a run.
  static void PointAt(const std::string& base) { setenv("KESTRUM_SITE_BASE", base.c_str(), 1); }

  // Builds kDir + app + "/Update_Info/" + file. For example, app "__AllApps__" and file
  // "Latest_Version_Link.txt" give
  // "/Downloads/Apps/__AllApps__/Update_Info/Latest_Version_Link.txt".
  void Serve(const std::string& app, const std::string& file, const std::string& body) {
    server_.Set(kDir + app + "/Update_Info/" + file, body);
  }
  // Serves the version text and both links: the app's download link, opened when the version is
  // newer, and the all-apps link, opened otherwise.
  void ServeSite(const std::string& version) {
    Serve("Kestrum", "Latest_Version.txt", version);
    Serve("Kestrum", "Latest_Version_Link.txt", "https://site.example/kestrum/download");
    Serve("__AllApps__", "Latest_Version_Link.txt", "https://site.example/apps");
  }

  // Calls the static click handler directly with the controller and its button, as the UI would.
  void Click() { T_ZTD2NUserInterfaces::__rui_event_OnUpdateClick__(controller_.get(), controller_->update_button); }
  std::wstring Latest() const { return controller_->latest_version_text->GetName(); }
  std::wstring Button() const { return controller_->update_button->GetName(); }

  // Runs the main thread's side until the check's answers are written.
  void WaitForCheck(double limit_s = 15) {
    const auto t0 = Clock::now();
    // The worker's answers are applied only when the main thread runs posted tasks, so update_busy
    // falls to 0 only inside this loop. The 5 ms sleep avoids a busy spin.
    while (controller_->update_busy && SecondsSince(t0) < limit_s) {
      kestrum::ui::RunPostedTasks();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_EQ(controller_->update_busy, 0u) << "the check did not end";
  }

  // Declared first, so it exists before SetUp reads its Base and is destroyed after the controller
  // and the fakes.
  LoopbackHttpServer server_;
  FakeServices services_;
  FakeDialogs dialogs_;
  std::unique_ptr<T_ZTD2NUserInterfaces> controller_;
};

// Packed versions hold four 16-bit fields, major first. "1.70000.0.0" keeps 70000 mod 65536 = 4464
// = 0x1170, so it packs to 0x0001117000000000 and is shown as 1.4464.0.0. "v2, build 7" reads as
// 2.7.0.0.
TEST_F(UpdateTest, VersionFilesAndWhatTheButtonOpens) {
  struct Case {
    std::string file;
    uint64_t packed;
    std::string shown;
    const wchar_t* button;
    std::string opens;
  };
  const Case cases[] = {
      {"1.0.0.3", 0x0001000000000003ull, "1.0.0.3", L"The new version is available...",
       "https://site.example/kestrum/download"},
      {"1.0.0.2\r\n", 0x0001000000000002ull, "1.0.0.2", L"Visit our other apps...", "https://site.example/apps"},
      {"1.0.0.1", 0x0001000000000001ull, "1.0.0.1", L"Visit our other apps...", "https://site.example/apps"},
      {"v2, build 7", 0x0002000700000000ull, "2.7.0.0", L"The new version is available...",
       "https://site.example/kestrum/download"},
      {"1.70000.0.0", 0x0001117000000000ull, "1.4464.0.0", L"The new version is available...",
       "https://site.example/kestrum/download"},
      // Bytes that are not UTF-8 become spaces and separate nothing new.
      {"\x80"
       "1\xC3\xA9.0.0\xF0\x9F\x98\x80.3",
       0x0001000000000003ull, "1.0.0.3", L"The new version is available...", "https://site.example/kestrum/download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ServeSite(c.file);
    // Clearing both before each case makes the link and URL checks see only this case's values.
    controller_->update_link.clear();
    dialogs_.urls.clear();
    Click();
    EXPECT_EQ(controller_->update_busy, 1u);
    EXPECT_EQ(Button(), L"...");
    WaitForCheck();
    EXPECT_EQ(controller_->latest_version, c.packed);
    std::wstring latest = W("Latest  Version : " + c.shown);
    // Pads shorter texts to 41 characters and never cuts longer ones.
    latest.resize(std::max<size_t>(latest.size(), kCurrentText.size()), L' ');
    EXPECT_EQ(Latest(), latest);
    EXPECT_EQ(Button(), c.button);
    EXPECT_EQ(controller_->update_link, W(c.opens));
    Click();  // a link was read: the button opens it
    ASSERT_EQ(dialogs_.urls.size(), 1u);
    EXPECT_EQ(dialogs_.urls[0], c.opens);
    // Opening the link does not start another check.
    EXPECT_EQ(controller_->update_busy, 0u);
  }
}

TEST_F(UpdateTest, NoServerOffersARetryThatChecksAgain) {
  // A server started and then stopped leaves a port where nothing listens, so the connection fails
  // quickly instead of hanging.
  LoopbackHttpServer closed;
  PointAt(closed.Base() + kDir);
  closed.Stop();
  Click();
  WaitForCheck();
  EXPECT_EQ(controller_->latest_version, 0u);
  EXPECT_EQ(Latest(), W("Latest  Version : Can't connect!         "));
  EXPECT_EQ(Latest().size(), 41u);
  EXPECT_EQ(Button(), L"Retry ...");
  EXPECT_TRUE(controller_->update_link.empty());

  // The site comes back: the click runs the check again.
  ServeSite("1.0.0.3");
  // Re-points at the live server before the click, because the base is read when the check runs.
  PointAt(server_.Base() + kDir);
  Click();
  EXPECT_EQ(controller_->update_busy, 1u);
  WaitForCheck();
  EXPECT_EQ(Button(), L"The new version is available...");
  // The retry click only checks again; no browser is launched.
  EXPECT_TRUE(dialogs_.urls.empty());
}

TEST_F(UpdateTest, AServerThatNeverAnswersKeepsTheWindowFreeAndTimesOut) {
  LoopbackHttpServer::Route hang;
  hang.never_answer = true;
  server_.Set(kDir + "Kestrum/Update_Info/Latest_Version.txt", hang);
  Serve("__AllApps__", "Latest_Version_Link.txt", "https://site.example/apps");
  const auto t0 = Clock::now();
  Click();
  // Returning in under 0.5 s shows that the transfer runs off the main thread.
  EXPECT_LT(SecondsSince(t0), 0.5) << "the click waited for the network";
  Click();  // a click while the check runs does nothing
  EXPECT_EQ(Button(), L"...");
  // Zero posted tasks shows that neither click produced an answer while the check was still
  // pending.
  EXPECT_EQ(kestrum::ui::RunPostedTasks(), 0);
  WaitForCheck();
  // The check must give up well before WaitForCheck's 15-second limit.
  EXPECT_LT(SecondsSince(t0), 8.0);
  EXPECT_EQ(Latest().substr(0, 32), L"Latest  Version : Can't connect!");
  // Nothing was read from the version file, but the all-apps link was.
  EXPECT_EQ(Button(), L"Retry ...");
  EXPECT_EQ(controller_->update_link, L"https://site.example/apps");
}

TEST_F(UpdateTest, OnlyTheFirst128BytesOfAHugeVersionFileCount) {
  // 124 letters, then 1.0.0.3: only "1.0." is inside the first 128 bytes.
  std::string big = std::string(124, 'x') + "1.0.0.3";
  // Pads to 1 MiB with '7's, so any read past 128 bytes would change the version's digits.
  big.resize(1 << 20, '7');
  ServeSite(big);
  // Reads the site directly, without the controller; 0x0001000000000000 is 1.0.0.0.
  EXPECT_EQ(Site::Latest::Version(L"Kestrum"), 0x0001000000000000ull);
  Click();
  WaitForCheck();
  EXPECT_EQ(Latest().substr(0, 25), L"Latest  Version : 1.0.0.0");
  EXPECT_EQ(Button(), L"Visit our other apps...");
}

TEST_F(UpdateTest, ALinkThatIsNotHttpsIsRefusedByName) {
  ServeSite("1.0.0.3");
  const char* links[] = {"http://site.example/download", "file:///etc/passwd", "https://site.example/d\x80l"};
  for (const char* link : links) {
    SCOPED_TRACE(link);
    Serve("Kestrum", "Latest_Version_Link.txt", link);
    controller_->update_link.clear();
    dialogs_.messages.clear();
    Click();
    WaitForCheck();
    Click();
    EXPECT_TRUE(dialogs_.urls.empty());
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    // The byte that is not UTF-8 is shown as a space in the quoted link, as it is in the version
    // files.
    const std::string shown = std::string(link) == "https://site.example/d\x80l" ? "https://site.example/d l" : link;
    EXPECT_NE(dialogs_.messages[0].find("\"" + shown + "\""), std::string::npos) << dialogs_.messages[0];
  }
}

// The menu command answers before it returns, so the single message can be checked right after the
// call.
TEST_F(UpdateTest, CheckForUpdateAnswersWithThreeMessages) {
  LoopbackHttpServer closed;
  // The base is taken before Stop, while the port is still known.
  const std::string closed_base = closed.Base() + kDir;
  closed.Stop();
  struct Case {
    const char* file;  // null: no server
    std::string message;
  };
  const Case cases[] = {
      {nullptr, "Failed Connection!"},
      {"no digits", "Failed Connection!"},
      {"1.0.0.2", "You are updated :)"},
      {"1.0.0.1", "You are updated :)"},
      {"1.2.3.4", "Kestrum  v 1.2.3.4\r\n\r\n    Now Avalable!"},
  };
  for (const Case& c : cases) {
    dialogs_.messages.clear();
    dialogs_.captions.clear();
    if (c.file) {
      PointAt(server_.Base() + kDir);
      ServeSite(c.file);
    } else {
      PointAt(closed_base);
    }
    controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_CHECK_FOR_UPDATE);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0], c.message);
    EXPECT_EQ(dialogs_.captions[0], "ZT");
  }
}

TEST_F(UpdateTest, OnlineDocumentAndStorefront) {
  Serve("Kestrum", "Help_Link.txt", "https://site.example/kestrum/manual");
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT);
  // The documentation file missing: the maker's home page.
  server_.Set(kDir + "Kestrum/Update_Info/Help_Link.txt", LoopbackHttpServer::Route{404, "", "", 0, false});
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT);
  controller_->MenuItems_OnClick(ZTD2N_UI_MENU_ITEM_STOREFRONT);
  ASSERT_EQ(dialogs_.urls.size(), 3u);
  EXPECT_EQ(dialogs_.urls[0], "https://site.example/kestrum/manual");
  // With the help file answering 404, the fallback home page is https plus the base's host and
  // port, without the path, even though the loopback server itself speaks plain http.
  EXPECT_EQ(dialogs_.urls[1], "https://127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(W(dialogs_.urls[2]), ZTD2N__StorefrontAddress());
  // rfind(prefix, 0) == 0 is a starts-with test.
  EXPECT_EQ(dialogs_.urls[2].rfind("https://", 0), 0u);
  EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(UpdateTest, ClosingDuringACheckDoesNotWaitForTheNetwork) {
  LoopbackHttpServer::Route hang;
  hang.never_answer = true;
  server_.Set(kDir + "Kestrum/Update_Info/Latest_Version.txt", hang);
  Click();
  // 300 ms gives the worker time to be blocked inside the transfer that never answers.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the worker is inside the transfer
  TRUI_Button* latest = controller_->latest_version_text;
  TRUI_Button* button = controller_->update_button;
  const std::wstring latest_before = latest->GetName();
  const auto t0 = Clock::now();
  controller_.reset();
  // Destroying the controller must not wait for the hanging transfer.
  EXPECT_LT(SecondsSince(t0), 1.0);
  // The worker's late answer finds no controller; the controls, which
  // outlive it, keep their texts.
  kestrum::ui::RunPostedTasks();
  EXPECT_EQ(latest->GetName(), latest_before);
  EXPECT_EQ(button->GetName(), L"...");
}

TEST(UpdateSite, BaseAddressAndHomePage) {
  unsetenv("KESTRUM_SITE_BASE");
  const std::wstring base = ZTD2N__SiteBase();
  EXPECT_EQ(base.rfind(L"https://", 0), 0u);
  // 16 is the length of "/Downloads/Apps/".
  EXPECT_EQ(base.substr(base.size() - 16), L"/Downloads/Apps/");
  EXPECT_EQ(ZTD2N__SiteHomePage(), base.substr(0, base.size() - 16));
  setenv("KESTRUM_SITE_BASE", "http://127.0.0.1:8765/Downloads/Apps", 1);
  // A base without a trailing slash gains one, and loopback http is accepted.
  EXPECT_EQ(ZTD2N__SiteBase(), L"http://127.0.0.1:8765/Downloads/Apps/");
  // The home page uses https even though the base is http.
  EXPECT_EQ(ZTD2N__SiteHomePage(), L"https://127.0.0.1:8765");
  // A base that is neither https nor loopback reads nothing.
  setenv("KESTRUM_SITE_BASE", "http://site.example/Downloads/Apps/", 1);
  EXPECT_EQ(Site::Latest::Version(L"Kestrum"), 0u);
  EXPECT_EQ(Site::Latest::Link(L"Kestrum"), L"");
  unsetenv("KESTRUM_SITE_BASE");
}

TEST(UpdateSite, RolloutTexts) {
  // The second argument is the pad width: 41 pads "Can't connect!" to 41 characters, 0 adds
  // nothing, and 10 is shorter than the text and cuts nothing.
  const ZTD2N_UpdateTexts none = ZTD2N__UpdateTexts(0, 41);
  EXPECT_EQ(none.latest, L"Latest  Version : Can't connect!         ");
  EXPECT_EQ(none.button, L"Retry ...");
  const ZTD2N_UpdateTexts same = ZTD2N__UpdateTexts(0x0001000000000002ull, 0);
  EXPECT_EQ(same.latest, L"Latest  Version : 1.0.0.2");
  EXPECT_EQ(same.button, L"Visit our other apps...");
  const ZTD2N_UpdateTexts newer = ZTD2N__UpdateTexts(0xFFFF000000000001ull, 10);
  // 0xFFFF in the top field is the largest major number and prints as 65535.
  EXPECT_EQ(newer.latest, L"Latest  Version : 65535.0.0.1");
  EXPECT_EQ(newer.button, L"The new version is available...");
}

}  // namespace
