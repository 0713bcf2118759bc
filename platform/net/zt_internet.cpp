/*
 * Fetches the start of a web resource through libcurl's multi interface, driven synchronously on
 * the calling thread. Create makes a session around one multi handle. OpenURL accepts only https,
 * or http to a loopback host, starts the transfer and steps the engine until the final response's
 * headers arrive, keeping the transfer only on a 2xx status. ReadFile then lets the paused body
 * flow into the caller's buffer, once per transfer, and Release frees the transfer before the
 * multi handle. A per-thread cancel flag ends every wait loop early; UTF-8 and number helpers
 * follow.
 */
#include "platform/net/zt_internet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/zt_base.h"
#include "core/zt_text.h"

namespace {

constexpr long kConnectTimeoutMs = 3000;
constexpr long kTotalTimeoutMs = 5000;
constexpr long kMaxRedirects = 3;
constexpr int kPollMs = 50;

// Each thread has its own flag pointer; null means the thread is never cancelled.
thread_local const std::atomic<bool>* t_cancel = nullptr;

bool Cancelled() { return t_cancel && t_cancel->load(std::memory_order_relaxed); }

bool GlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  // curl_global_init runs once across all threads; if it fails, every later Create fails too.
  std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ok;
}

// The parts of an address that decide whether it may be fetched.
struct ParsedAddress {
  CURLU* handle = nullptr;
  bool https = false;
  bool http_loopback = false;
  ParsedAddress() = default;
  ParsedAddress(const ParsedAddress&) = delete;
  ParsedAddress& operator=(const ParsedAddress&) = delete;
  ~ParsedAddress() { curl_url_cleanup(handle); }
  // Hands the handle to the caller so this object's destructor no longer frees it.
  CURLU* Take() {
    CURLU* h = handle;
    handle = nullptr;
    return h;
  }
};

std::string UrlPart(CURLU* h, CURLUPart part) {
  char* s = nullptr;
  // A missing part or an error gives an empty string, so an address without a host is not
  // loopback.
  if (curl_url_get(h, part, &s, 0) != CURLUE_OK || !s) return {};
  std::string out(s);
  curl_free(s);
  return out;
}

// On any failure both flags stay false, so callers refuse the address; the handle, if made, is
// still freed by the destructor.
void Parse(const std::string& url, ParsedAddress& out) {
  out.handle = curl_url();
  if (!out.handle) return;
  // Only absolute addresses with a scheme; no guessing.
  if (curl_url_set(out.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return;
  std::string scheme = UrlPart(out.handle, CURLUPART_SCHEME);
  for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "https") {
    out.https = true;
  } else if (scheme == "http") {
    // Any other scheme leaves both flags false.
    out.http_loopback = ZTAppInternet__IsLoopbackHost(UrlPart(out.handle, CURLUPART_HOST));
  }
}

}  // namespace

struct ZTAppInternet__Session {
  CURLM* multi = nullptr;
};

struct ZTAppInternet__Transfer {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  CURLU* address = nullptr;
  curl_slist* headers = nullptr;
  bool added = false;
  bool headers_done = false;  // the final response's headers arrived
  bool finished = false;      // libcurl ended the transfer
  CURLcode result = CURLE_OK;
  // ReadFile allows exactly one read per opened transfer.
  bool read_done = false;  // the one read was made
  // The read in progress: body bytes go to dst until cap are stored.
  bool reading = false;
  uint8_t* dst = nullptr;
  size_t cap = 0, got = 0;

  ~ZTAppInternet__Transfer() {
    if (added) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_url_cleanup(address);
  }

  // Stops the read loop once cap bytes are stored.
  bool Full() const { return reading && got >= cap; }

  // One step of the engine: runs what can run now, then waits up to kPollMs
  // for the network.
  void Step() {
    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->easy_handle == easy) {
        finished = true;
        result = m->data.result;
      }
    }
    // Skips the wait when nothing more is needed, so the loop ends without up to kPollMs of idle
    // delay.
    if (!finished && !Full()) curl_multi_poll(multi, nullptr, 0, kPollMs, nullptr);
  }

  static size_t OnHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<ZTAppInternet__Transfer*>(user);
    const size_t len = size * n;
    // A blank line ends a header block. A 1xx block, or a 3xx that carries a redirect target, is
    // followed by another response, so only a final block sets headers_done.
    if (len <= 2 && (len == 0 || data[0] == '\r' || data[0] == '\n')) {  // end of one header block
      long code = 0;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      char* location = nullptr;
      curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location);
      const bool interim = (code >= 100 && code < 200) || (code >= 300 && code < 400 && location);
      if (!interim) t->headers_done = true;
    }
    return len;
  }

  static size_t OnBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<ZTAppInternet__Transfer*>(user);
    const size_t len = size * n;
    // Pausing makes libcurl hold this data and stop the transfer, so the header wait in OpenURL
    // keeps no body bytes.
    if (!t->reading) return CURL_WRITEFUNC_PAUSE;  // kept by libcurl for the read
    // With cap 100, got 90 and a 30-byte chunk, 10 bytes are stored; returning the full length
    // keeps libcurl from treating the write as failed.
    const size_t take = std::min(len, t->cap - t->got);
    if (take) std::memcpy(t->dst + t->got, data, take);
    t->got += take;
    return len;  // bytes past the read's count are dropped
  }
};

bool ZTAppInternet__IsLoopbackHost(const std::string& host_in) {
  std::string host = host_in;
  for (char& c : host) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (host == "localhost" || host == "[::1]") return true;
  // Exactly four decimal parts of 0..255, the first 127.
  int parts[4];
  size_t i = 0;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (i >= host.size() || host[i] != '.') return false;
      ++i;
    }
    const size_t start = i;
    int v = 0;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9' && i - start < 3) v = v * 10 + (host[i++] - '0');
    if (i == start || v > 255) return false;
    parts[k] = v;
  }
  // Trailing characters, as in "127.0.0.1.5", refuse the host.
  return i == host.size() && parts[0] == 127;
}

bool ZTAppInternet__IsFetchable(const std::string& url) {
  ParsedAddress a;
  Parse(url, a);
  return a.https || a.http_loopback;
}

void ZTAppInternet_SetCancelFlag(const std::atomic<bool>* flag) { t_cancel = flag; }

int32_t ZTAppInternet_Create(_ZTAPP_INTERNET** out) {
  if (!out || !GlobalInit()) return -1;
  auto* session = new ZTAppInternet__Session();
  session->multi = curl_multi_init();
  auto* rec = static_cast<_ZTAPP_INTERNET*>(ZT_CAlloc(1, sizeof(_ZTAPP_INTERNET)));
  // Any failure frees both the session and the record.
  if (!session->multi || !rec) {
    if (session->multi) curl_multi_cleanup(session->multi);
    delete session;
    ZT_MFree(rec);
    return -1;
  }
  rec->inet_handle = session;
  *out = rec;
  return 0;
}

int32_t ZTAppInternet_OpenURL(_ZTAPP_INTERNET* inet, const wchar_t* url) {
  if (!inet || !inet->inet_handle) return -1;
  // A previous transfer is dropped first, so after a failed open none remains; -1 means a bad
  // session, -2 a refused or failed address.
  delete inet->url_handle;
  inet->url_handle = nullptr;
  if (!url) return -2;

  ParsedAddress a;
  Parse(ZT_WideToUtf8(url), a);
  if (!a.https && !a.http_loopback) return -2;

  auto* t = new ZTAppInternet__Transfer();
  t->multi = inet->inet_handle->multi;
  t->address = a.Take();
  t->easy = curl_easy_init();
  if (!t->easy) {
    delete t;
    return -2;
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_CURLU, t->address);
  // Only the checked scheme is spoken, and redirects may only lead to https, so a redirect to any
  // plain http address ends the transfer.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, a.https ? "https" : "http");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, kTotalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, "zt");
#if LIBCURL_VERSION_NUM >= 0x075700
  curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);  // never wait for a name lookup on the way out
#endif
  // A loopback request bypasses any configured proxy.
  if (a.http_loopback) curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
  // Always the server's current copy, never a cached one.
  t->headers = curl_slist_append(t->headers, "Cache-Control: no-cache");
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &ZTAppInternet__Transfer::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &ZTAppInternet__Transfer::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
  if (curl_multi_add_handle(t->multi, e) != CURLM_OK) {
    delete t;
    return -2;
  }
  t->added = true;

  while (!t->headers_done && !t->finished && !Cancelled()) t->Step();
  long code = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
  // A 404 or a cancel gives -2; a transfer that already ended without error still counts if its
  // status is 2xx.
  const bool ok = !Cancelled() && !(t->finished && t->result != CURLE_OK) && code >= 200 && code < 300;
  if (!ok) {
    delete t;
    return -2;
  }
  inet->url_handle = t;
  return 0;
}

uint32_t ZTAppInternet_ReadFile(_ZTAPP_INTERNET* inet, void* buffer, uint32_t count) {
  if (!inet || !inet->url_handle || !buffer || count == 0) return 0;
  ZTAppInternet__Transfer* t = inet->url_handle;
  if (t->read_done) return 0;
  t->read_done = true;
  t->dst = static_cast<uint8_t*>(buffer);
  t->cap = count;
  t->got = 0;
  t->reading = true;
  // libcurl delivers the held data first, through OnBody.
  curl_easy_pause(t->easy, CURLPAUSE_CONT);  // hands over what arrived with the headers
  while (!t->Full() && !t->finished && !Cancelled()) t->Step();
  t->reading = false;
  t->dst = nullptr;
  return uint32_t(t->got);
}

int32_t ZTAppInternet_Release(_ZTAPP_INTERNET* inet) {
  if (!inet) return -1;
  if (inet->inet_handle) {
    // The transfer goes first, since its destructor removes its easy handle from this multi
    // handle.
    delete inet->url_handle;
    curl_multi_cleanup(inet->inet_handle->multi);
    delete inet->inet_handle;
  }
  ZT_MFree(inet);
  return 0;
}

int32_t ZTAppInternet_LoadFileToMem(const wchar_t* url, void* buffer, uint32_t count, uint64_t* read_count) {
  _ZTAPP_INTERNET* inet = nullptr;
  if (ZTAppInternet_Create(&inet) < 0) return -1;
  if (ZTAppInternet_OpenURL(inet, url) < 0) {
    ZTAppInternet_Release(inet);
    return -2;
  }
  const uint32_t n = ZTAppInternet_ReadFile(inet, buffer, count);
  if (read_count) *read_count = n;
  ZTAppInternet_Release(inet);
  // Returns 0 even when no bytes were read; read_count tells how many.
  return 0;
}

// Decodes one character at p, reading p[0] unconditionally, so avail must be at least 1. E2 82 AC
// gives 0x2000 | 0x080 | 0x2C = 0x20AC with length 3; a stray or cut-off sequence gives
// 0xFFFFFFFF, and a lead byte of 0xF8 or more gives code 0 and length 0.
uint32_t ZTAppInternet__Utf8ToWChar(const uint8_t* p, size_t avail, uint32_t* out_length) {
  auto is_cont = [&](size_t i) { return i < avail && (p[i] & 0xC0) == 0x80; };
  const uint32_t b0 = p[0];
  uint32_t code = 0, len = 0;
  if (b0 < 0x80) {
    code = b0;
    len = 1;
  } else if (b0 < 0xC0) {  // a continuation byte where a character should start
    code = 0xFFFFFFFFu;
    // The whole run of up to four continuation bytes is skipped: 80 80 41 gives length 2.
    len = !is_cont(1) ? 1 : !is_cont(2) ? 2 : !is_cont(3) ? 3 : 4;
  } else if (b0 < 0xF8) {
    len = b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
    if (len > avail) {  // cut off by the end of the bytes
      code = 0xFFFFFFFFu;
      len = uint32_t(avail);
    } else if (len == 2) {
      code = ((b0 << 6) & 0x7FF) | (p[1] & 0x3F);
    } else if (len == 3) {
      code = ((b0 << 12) & 0xFFFF) | ((uint32_t(p[1]) << 6) & 0xFFF) | (p[2] & 0x3F);
    } else {
      code = ((b0 << 18) & 0x1FFFFF) | ((uint32_t(p[1]) << 12) & 0x3FFFF) | ((uint32_t(p[2]) << 6) & 0xFFF) |
             (p[3] & 0x3F);
    }
  }
  if (out_length) *out_length = len;
  return code;
}

// With dst null it only counts. Codes of 0x10000 or more, including the 0xFFFFFFFF marker, are
// written as spaces; a code 0 is written and counted, then ends the loop.
uint32_t ZTAppInternet__Utf8ToWStr(wchar_t* dst, uint32_t capacity, const uint8_t* src, uint32_t count) {
  uint32_t produced = 0, pos = 0;
  while (pos < count) {
    uint32_t len = 0;
    const uint32_t code = ZTAppInternet__Utf8ToWChar(src + pos, count - pos, &len);
    if (dst) {
      if (produced >= capacity) break;
      dst[produced] = code >= 0x10000 ? L' ' : wchar_t(code);
    }
    ++produced;
    if (code == 0) break;
    pos += len;
  }
  return produced;
}

// Skips to the first run of digits in a NUL-terminated text: L"ab 42x" from 0 returns 42 with
// out_index 5; with no digits it returns 0 and the index of the terminator.
uint32_t ZTAppInternet__ReadULongFromWStr(const wchar_t* text, uint32_t start, uint32_t* out_index) {
  uint32_t i = start;
  auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  while (text[i] != 0 && !digit(text[i])) ++i;
  if (text[i] == 0) {
    if (out_index) *out_index = i;
    return 0;
  }
  uint32_t v = 0;
  while (digit(text[i])) v = v * 10u + uint32_t(text[i++] - L'0');
  if (out_index) *out_index = i;
  return v;
}
