// Small web download module: reads at most a given number of bytes of the
// resource at a web address, plus the UTF-8 decoding and number parsing the
// program applies to the downloaded text.
//
// Transfers run over libcurl with certificate verification on, a connect
// time-out of 3 s, a total time-out of 5 s per address and at most 3
// redirects. Only https addresses are fetched; plain http only to a loopback
// host (127.0.0.0/8, localhost, [::1]), and redirects only to https. An
// address answering with an HTTP status outside 200..299 counts as not opened.
// Each opened address gives one read: the bytes past that read's count are
// never fetched.
//
// The caller owns a record from ZTAppInternet_Create and gives it back with
// ZTAppInternet_Release. A record is used by one thread at a time; different
// threads may run transfers at the same time. The decoding functions are pure.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

struct ZTAppInternet__Session;
struct ZTAppInternet__Transfer;

// Zero-filled when created.
struct _ZTAPP_INTERNET {
  uint32_t reserved;                    // stays 0
  ZTAppInternet__Session* inet_handle;  // the transfer engine of this record
  ZTAppInternet__Transfer* url_handle;  // the opened address, or null
};

// Status results: 0 success, negative failure.
// Makes a record and stores it through out: 0, or -1 when no engine can start.
int32_t ZTAppInternet_Create(_ZTAPP_INTERNET** out);
// Opens the address (fetching up to the end of the response headers): 0 when
// it answered, -1 for a null record, -2 when the address is refused, cannot
// be reached, times out or answers with an error status.
int32_t ZTAppInternet_OpenURL(_ZTAPP_INTERNET* inet, const wchar_t* url);
// One read of up to count bytes of the opened resource (waits until count
// bytes arrived, the resource ended, or the time-out); returns the number of
// bytes stored. 0 for a null record or when no address is open.
uint32_t ZTAppInternet_ReadFile(_ZTAPP_INTERNET* inet, void* buffer, uint32_t count);
// Closes the opened address and the engine and frees the record: 0, or -1
// for null.
int32_t ZTAppInternet_Release(_ZTAPP_INTERNET* inet);
// Create, OpenURL, one ReadFile into buffer (the count read stored through
// read_count when given), Release: 0, -1 when no engine could start, -2 when
// opening the address failed.
int32_t ZTAppInternet_LoadFileToMem(const wchar_t* url, void* buffer, uint32_t count, uint64_t* read_count);

// Gives up every transfer the calling thread runs (within about 50 ms, as a
// failed connection) while *flag is true; null clears it. The flag must live
// until it is cleared or the thread ends.
void ZTAppInternet_SetCancelFlag(const std::atomic<bool>* flag);

// True when an address may be fetched: https, or http to a loopback host.
bool ZTAppInternet__IsFetchable(const std::string& url);
// True for a loopback host name as it appears in an address: 127.x.y.z,
// localhost, [::1].
bool ZTAppInternet__IsLoopbackHost(const std::string& host);

// Decodes one character of UTF-8 from the avail bytes at p (avail >= 1).
// The lead byte decides: 00 gives 0 (length 1); 01..7F itself; C0..DF,
// E0..EF, F0..F7 two, three and four bytes (continuation bytes not checked);
// a continuation byte 80..BF gives 0xFFFFFFFF and swallows up to three more
// continuation bytes; F8..FF gives 0 with length 0. A sequence cut off by the
// end of the bytes gives 0xFFFFFFFF and takes the remaining bytes. The length
// is stored through out_length when given.
uint32_t ZTAppInternet__Utf8ToWChar(const uint8_t* p, size_t avail, uint32_t* out_length);
// Decodes count bytes into dst (null: only counts), one wide character per
// decoded character, codes of 0x10000 and above (and errors) as spaces; stops
// after a decoded 0, at the end of the bytes, or when capacity characters are
// stored. Returns the number of characters produced, a decoded 0 included.
uint32_t ZTAppInternet__Utf8ToWStr(wchar_t* dst, uint32_t capacity, const uint8_t* src, uint32_t count);
// From text[start] skips to the next run of digits 0..9 and returns its value
// (wrapping modulo 2^32), storing the index after the run through out_index;
// when a 0 character comes first, stores its index and returns 0.
uint32_t ZTAppInternet__ReadULongFromWStr(const wchar_t* text, uint32_t start, uint32_t* out_index);
