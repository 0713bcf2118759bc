/*
 * Reads the maker's site for an application's latest version and links, turns the answers into the
 * Updates rollout's texts and messages, and runs the button's check on a detached worker. A click
 * creates a shared ZTD2N_UpdateCheck and hands a heap copy of its shared_ptr to the worker. The
 * worker downloads the version and a link, publishes them under the check's mutex, then posts
 * UpdateUI_From_Site to the main thread. ZTD2N__AbandonUpdateCheck and the worker meet through the
 * check's cancel flag, condition variable and finished field. The posted call does nothing once
 * owner is null.
 */
#include "app/zt_update.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/zt_d2n_ui.h"
#include "core/zt_base.h"
#include "core/zt_text.h"
#include "platform/net/zt_internet.h"
#include "platform/ui/ui_dialogs.h"
#include "platform/ui/ui_post.h"
#include "rui/rui_controls.h"
#include "rui/win/ruiwin.h"

#ifndef KESTRUM_SITE_HOST
#define KESTRUM_SITE_HOST "kestrum-site.invalid"
#endif
#ifndef KESTRUM_STOREFRONT_URL
#define KESTRUM_STOREFRONT_URL "https://storefront.invalid/kestrum"
#endif

namespace {

// Caps on how many bytes of each site file are read: the version file, the download link and the
// help link. Anything past a cap is not seen.
constexpr uint32_t kVersionBytes = 128;
constexpr uint32_t kLinkBytes = 16384;
constexpr uint32_t kHelpBytes = 4096;

std::wstring Widen(const char* s) { return ZT_Utf8ToWide(s); }

// The UTF-8 text of one site file (at most max_bytes of it), up to its first
// NUL; false when the file could not be read.
bool ReadSiteText(const std::wstring& url, uint32_t max_bytes, std::wstring& out) {
  std::vector<uint8_t> bytes(max_bytes, 0);
  if (ZTAppInternet_LoadFileToMem(url.c_str(), bytes.data(), max_bytes, nullptr) < 0) return false;
  // The text buffer has one wchar_t more than the bytes and starts zeroed, so even a file filling
  // every byte leaves a final NUL for the copy into out.
  std::vector<wchar_t> text(size_t(max_bytes) + 1, 0);
  ZTAppInternet__Utf8ToWStr(text.data(), max_bytes, bytes.data(), max_bytes);
  out = text.data();
  return true;
}

std::wstring SiteFile(const std::wstring& app, const wchar_t* file) {
  return ZTD2N__SiteBase() + app + L"/Update_Info/" + file;
}

}  // namespace

// A nonempty KESTRUM_SITE_BASE wins over the built-in host. Either way a final slash is added when
// missing, so a base ending in Apps becomes Apps/ and SiteFile can append the app name directly.
std::wstring ZTD2N__SiteBase() {
  const char* env = std::getenv("KESTRUM_SITE_BASE");
  std::wstring base = env && *env ? Widen(env) : L"https://" + Widen(KESTRUM_SITE_HOST) + L"/Downloads/Apps/";
  if (base.back() != L'/') base += L'/';
  return base;
}

std::wstring ZTD2N__SiteHomePage() {
  const std::wstring base = ZTD2N__SiteBase();
  // The host starts after "://", or at the start when there is none, and runs to the first /, ? or
  // #. The scheme is always replaced by https, so a plain http base still gives an https home
  // page.
  const size_t scheme_end = base.find(L"://");
  const size_t host_start = scheme_end == std::wstring::npos ? 0 : scheme_end + 3;
  const size_t host_end = base.find_first_of(L"/?#", host_start);
  return L"https://" +
         base.substr(host_start, host_end == std::wstring::npos ? std::wstring::npos : host_end - host_start);
}

std::wstring ZTD2N__StorefrontAddress() { return Widen(KESTRUM_STOREFRONT_URL); }

namespace VelmoraWeb::Apps::__Global__ {

uint64_t Latest::Version(const std::wstring& app) {
  uint8_t bytes[kVersionBytes] = {};
  if (ZTAppInternet_LoadFileToMem(SiteFile(app, L"Latest_Version.txt").c_str(), bytes, kVersionBytes, nullptr) < 0)
    return 0;
  wchar_t text[kVersionBytes + 1] = {};  // always ends in a NUL for the number reader
  ZTAppInternet__Utf8ToWStr(text, kVersionBytes, bytes, kVersionBytes);
  uint64_t field[4];
  uint32_t at = 0;
  // Each read starts where the previous one stopped, since the third argument returns the next
  // position.
  for (uint64_t& f : field) f = ZTAppInternet__ReadULongFromWStr(text, at, &at);
  return (field[0] << 48) | ((field[1] & 0xFFFF) << 32) | ((field[2] & 0xFFFF) << 16) | (field[3] & 0xFFFF);
}

std::wstring Latest::Link(const std::wstring& app) {
  std::wstring link;
  if (!ReadSiteText(SiteFile(app, L"Latest_Version_Link.txt"), kLinkBytes, link)) return {};
  return link;
}

std::wstring Help::Link(const std::wstring& app) {
  std::wstring link;
  // Unlike Latest::Link, a failure falls back to the home page, so the Help command always has an
  // address to open.
  if (!ReadSiteText(SiteFile(app, L"Help_Link.txt"), kHelpBytes, link)) return ZTD2N__SiteHomePage();
  return link;
}

}  // namespace VelmoraWeb::Apps::__Global__

namespace Site = VelmoraWeb::Apps::__Global__;

std::wstring ZTD2N__VersionText(uint64_t v) {
  return std::to_wstring(v >> 48) + L"." + std::to_wstring((v >> 32) & 0xFFFF) + L"." +
         std::to_wstring((v >> 16) & 0xFFFF) + L"." + std::to_wstring(v & 0xFFFF);
}

// Starts from the no-connection texts and replaces them only when a version was read. The button
// offers the download when the site's version is above this program's. Padding never shortens: a
// 20-character text padded to 30 gains 10 spaces, while one padded to 10 stays as it is.
ZTD2N_UpdateTexts ZTD2N__UpdateTexts(uint64_t v, size_t pad_to) {
  ZTD2N_UpdateTexts t{L"Latest  Version : Can't connect!", L"Retry ..."};
  if (v != 0) {
    t.latest = L"Latest  Version : " + ZTD2N__VersionText(v);
    t.button = v > kZTD2N_Version64 ? L"The new version is available..." : L"Visit our other apps...";
  }
  if (t.latest.size() < pad_to) t.latest.append(pad_to - t.latest.size(), L' ');
  return t;
}

std::wstring ZTD2N__CheckForUpdateMessage(uint64_t v) {
  if (v == 0) return L"Failed Connection!";
  // Same as v <= kZTD2N_Version64: an equal or older site version counts as up to date.
  if (v < kZTD2N_Version64 + 1) return L"You are updated :)";
  return L"Kestrum  v " + ZTD2N__VersionText(v) + L"\r\n\r\n    Now Avalable!";
}

bool ZTD2N__OpenAddress(const std::wstring& url) {
  const std::string u = ZT_WideToUtf8(url.c_str(), url.size());
  if (!kestrum::ui::IsOpenableUrl(u)) {
    kestrum::ui::Dialogs().Message("Kestrum", "Refused to open \"" + u + "\": only https addresses are opened.",
                                   kestrum::ui::kMessageError);
    return false;
  }
  kestrum::ui::Dialogs().OpenUrl(u);
  return true;
}

int32_t __ZTD2N_UpdateUI_From_Site_ThreadFn__(void* arg) {
  // The holder deletes the heap shared_ptr the click made. The copy in check keeps the shared
  // state alive after that, even if the controller has already dropped its own reference.
  const std::unique_ptr<std::shared_ptr<ZTD2N_UpdateCheck>> holder(
      static_cast<std::shared_ptr<ZTD2N_UpdateCheck>*>(arg));
  const std::shared_ptr<ZTD2N_UpdateCheck> check = *holder;
  // Lets ZTD2N__AbandonUpdateCheck cut the transfers short by setting cancel. The flag is cleared
  // again before the answers are published.
  ZTAppInternet_SetCancelFlag(&check->cancel);
  const uint64_t v = Site::Latest::Version(L"Kestrum");
  if (v == 0) {  // a short pause before "Retry ..." shows, so a retry click is seen to run
    std::unique_lock<std::mutex> lock(check->m);
    check->cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return check->cancel.load(); });
  }
  // The download page when newer; otherwise (unreachable site included) the
  // maker's page of all its applications.
  std::wstring link;
  // A cancelled check skips the second download and leaves link empty.
  if (!check->cancel) link = Site::Latest::Link(v > kZTD2N_Version64 ? L"Kestrum" : L"__AllApps__");
  ZTAppInternet_SetCancelFlag(nullptr);
  {
    std::lock_guard<std::mutex> lock(check->m);
    check->version = v;
    check->link = std::move(link);
    check->finished = true;
  }
  check->cv.notify_all();
  // The lambda holds its own shared_ptr, so the check lives until the main thread runs it. owner
  // is read there, on the main thread, and is null once the controller has abandoned the check.
  kestrum::ui::PostToMainThread([check] {
    if (check->owner) check->owner->UpdateUI_From_Site(*check);
  });
  return 0;
}

void ZTD2N__AbandonUpdateCheck(ZTD2N_UpdateCheck* check) {
  if (!check) return;
  // owner is cleared first, on the main thread, so a call the worker has already posted finds null
  // and writes nothing.
  check->owner = nullptr;
  {
    std::lock_guard<std::mutex> lock(check->m);
    // Setting cancel under m means the worker cannot test the flag and then sleep past this
    // notify.
    check->cancel = true;
  }
  check->cv.notify_all();
  std::unique_lock<std::mutex> lock(check->m);
  // Returns after at most one second even when the worker is still inside a download. The worker
  // keeps its own reference to the check.
  check->cv.wait_for(lock, std::chrono::seconds(1), [&] { return check->finished; });
}

// ---------------------------------------------------------------- controller

uint32_t T_ZTD2NUserInterfaces::UpdateUI_From_Site(ZTD2N_UpdateCheck& check) {
  uint64_t v;
  std::wstring link;
  {
    std::lock_guard<std::mutex> lock(check.m);
    v = check.version;
    link = check.link;
  }
  // Pads the latest-version text to at least the current version text's length. Without that
  // control, no padding is done.
  const size_t pad_to = current_version_text ? current_version_text->GetName().size() : 0;
  const ZTD2N_UpdateTexts texts = ZTD2N__UpdateTexts(v, pad_to);
  latest_version = v;
  if (latest_version_text) latest_version_text->SetName(texts.latest);
  if (update_button) update_button->SetName(texts.button);
  update_link = link;
  RedrawUpdates();
  update_busy = 0;
  if (update_check.get() == &check) update_check.reset();
  return 1;
}

void T_ZTD2NUserInterfaces::__rui_event_OnUpdateClick__(void* controller, TRUI_Control*) {
  auto* self = static_cast<T_ZTD2NUserInterfaces*>(controller);
  if (!self) return;
  // A link from an earlier check is opened instead of checking again. An empty link, from a failed
  // or cancelled check, makes the click start a new check.
  if (!self->update_link.empty()) {
    ZTD2N__OpenAddress(self->update_link);
    return;
  }
  if (self->update_busy) return;  // a check is running
  self->update_busy = 1;
  if (self->update_button) self->update_button->SetName(L"...");
  self->RedrawUpdates();
  auto check = std::make_shared<ZTD2N_UpdateCheck>();
  check->owner = self;
  self->update_check = check;
  // The worker takes this heap shared_ptr over and deletes it. It is deleted here only when the
  // thread cannot be created.
  auto* arg = new std::shared_ptr<ZTD2N_UpdateCheck>(check);
  try {
    ZT_THREAD worker = ZT_Thread_Create(__ZTD2N_UpdateUI_From_Site_ThreadFn__, arg);
    ZT_Thread_Detach(worker);
    ZT_Thread_Release(worker);
  } catch (const std::exception&) {  // no thread to be had: the button offers a retry
    delete arg;
    self->update_check.reset();
    self->update_busy = 0;
    if (self->update_button) self->update_button->SetName(L"Retry ...");
    self->RedrawUpdates();
  }
}

void T_ZTD2NUserInterfaces::OnlineCommand(uint32_t item) {
  switch (item) {
    case ZTD2N_UI_MENU_ITEM_ONLINE_DOCUMENT: ZTD2N__OpenAddress(Site::Help::Link(L"Kestrum")); break;
    case ZTD2N_UI_MENU_ITEM_STOREFRONT: ZTD2N__OpenAddress(ZTD2N__StorefrontAddress()); break;
    case ZTD2N_UI_MENU_ITEM_CHECK_FOR_UPDATE: {
      // Runs the version download on the calling main thread, so the message box waits for it.
      const std::wstring text = ZTD2N__CheckForUpdateMessage(Site::Latest::Version(L"Kestrum"));
      kestrum::ui::Dialogs().Message("ZT", ZT_WideToUtf8(text.c_str(), text.size()), kestrum::ui::kMessageInfo);
      break;
    }
    default: break;
  }
}

void T_ZTD2NUserInterfaces::RedrawUpdates() {
  if (rui_host) rui_host->Redraw();
}
