// The update check and the online links: the maker's site functions (the
// latest version of an application, its download link, its documentation
// link), the texts the Updates rollout shows, the three Help commands, and
// the hand-over between the check's worker thread and the main thread.
//
// The site's base address is "https://" + the host configured at build time
// (KESTRUM_SITE_HOST) + "/Downloads/Apps/"; the environment variable
// KESTRUM_SITE_BASE replaces the whole base address (plain http is fetched
// only from a loopback host). Addresses read from the site are opened in the
// browser only when they are https; anything else is refused with a message
// box naming it.
//
// Threads: the site functions and ZTD2N__SiteBase may run on any thread (they
// block for at most a few seconds per file); everything else on the main
// thread. The check's worker never touches the controller: it hands its
// answers to the main thread, which writes the rollout and the link.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/kestrum_version.h"

class T_ZTD2NUserInterfaces;

// This program's version packed as four 16-bit fields.
constexpr uint64_t kZTD2N_Version64 = kestrum::kVersion64;

std::wstring ZTD2N__SiteBase();
// "https://" + the host (and port) of the base address.
std::wstring ZTD2N__SiteHomePage();
// The storefront address of the hidden Help entry.
std::wstring ZTD2N__StorefrontAddress();

namespace VelmoraWeb::Apps::__Global__ {
namespace Latest {
// The packed latest version of app (major in the top 16 bits), 0 when it
// could not be read.
uint64_t Version(const std::wstring& app);
// The download address of app, empty when it could not be read.
std::wstring Link(const std::wstring& app);
}  // namespace Latest
namespace Help {
// The documentation address of app; the maker's home page when it could not
// be read.
std::wstring Link(const std::wstring& app);
}  // namespace Help
}  // namespace VelmoraWeb::Apps::__Global__

// "major.minor.build.revision" of a packed version.
std::wstring ZTD2N__VersionText(uint64_t version);

// What the Updates rollout shows after a check that read version (0: none):
// the latest-version text padded with spaces to pad_to characters, and the
// button's text.
struct ZTD2N_UpdateTexts {
  std::wstring latest;
  std::wstring button;
};
ZTD2N_UpdateTexts ZTD2N__UpdateTexts(uint64_t version, size_t pad_to);

// The text of the "Check For Update ..." answer for a packed version.
std::wstring ZTD2N__CheckForUpdateMessage(uint64_t version);

// Opens an https address in the browser; anything else is refused with a
// message box naming it. True when the browser was asked.
bool ZTD2N__OpenAddress(const std::wstring& url);

// One update check in progress, shared by the controller and its worker.
struct ZTD2N_UpdateCheck {
  T_ZTD2NUserInterfaces* owner = nullptr;  // main thread only; null once the controller is gone
  std::atomic<bool> cancel{false};         // set when the controller goes: the worker gives up
  std::mutex m;
  std::condition_variable cv;
  // Written by the worker under m.
  bool finished = false;
  uint64_t version = 0;
  std::wstring link;
};

// The worker's entry: arg is a heap std::shared_ptr<ZTD2N_UpdateCheck> it
// takes over. Reads the site, then posts the answers to the main thread.
int32_t __ZTD2N_UpdateUI_From_Site_ThreadFn__(void* arg);

// Called when the controller goes: the check's answers are dropped, its
// transfers end, and the caller waits at most a moment for the worker.
void ZTD2N__AbandonUpdateCheck(ZTD2N_UpdateCheck* check);
