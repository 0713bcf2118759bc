// Memory, threads, reserve maths, setters and name buffers.
#include "core/zt_base.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

void* ZT_MAlloc(uint64_t size) {
  if (size == 0 || size > std::numeric_limits<size_t>::max()) return nullptr;
  return std::malloc(static_cast<size_t>(size));
}

void* ZT_CAlloc(uint64_t count, uint64_t size) {
  if (count == 0 || size == 0) return nullptr;
  // Testing count against max / size avoids forming a product that could wrap, and the size check
  // above keeps this from dividing by zero. For example, with a 32-bit size_t, count 0x10000 and
  // size 0x10000 meet max / size = 0xFFFF, so the call returns null.
  if (count > std::numeric_limits<size_t>::max() / size) return nullptr;
  return std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
}

void* ZT_MReAlloc(void* block, uint64_t size) {
  if (size == 0 || size > std::numeric_limits<size_t>::max()) return nullptr;
  return std::realloc(block, static_cast<size_t>(size));
}

void ZT_MFree(void* block) { std::free(block); }

// The handle is the heap-allocated std::thread itself.
static std::thread* AsThread(ZT_THREAD h) { return reinterpret_cast<std::thread*>(h); }

ZT_THREAD ZT_Thread_Create(ZT_THREAD_FN fn, void* arg) {
  // fn and arg are captured by value, so the caller's own variables may go away once this returns.
  auto* t = new std::thread([fn, arg] { fn(arg); });
  return reinterpret_cast<ZT_THREAD>(t);
}

uint32_t ZT_Thread_HardwareConcurrency() { return std::thread::hardware_concurrency(); }

int32_t ZT_Thread_Joinable(ZT_THREAD handle) { return handle && AsThread(handle)->joinable() ? 1 : 0; }

void ZT_Thread_Join(ZT_THREAD handle) {
  if (handle && AsThread(handle)->joinable()) AsThread(handle)->join();
}

void ZT_Thread_Detach(ZT_THREAD handle) {
  if (handle && AsThread(handle)->joinable()) AsThread(handle)->detach();
}

// Deleting a std::thread that is still joinable calls std::terminate, which is why Join or Detach
// must come first.
void ZT_Thread_Release(ZT_THREAD handle) { delete AsThread(handle); }

// ACosH needs x >= 1, and x = 1 gives ln 1 = 0. ATanH gives minus or plus infinity at x = -1 or 1
// and NaN for larger magnitudes.
double ZT_ReserveMath_ACosH_f64(double x) { return std::log(std::sqrt(x * x - 1.0) + x); }
double ZT_ReserveMath_ASinH_f64(double x) { return std::log(std::sqrt(x * x + 1.0) + x); }
double ZT_ReserveMath_ATanH_f64(double x) { return 0.5 * std::log((x + 1.0) / (1.0 - x)); }

int32_t ZT_GUID_IsEqual(const _ZT_GUID* a, const _ZT_GUID* b) {
  uint64_t ha[2], hb[2];
  // The memcpy into words needs no uint64_t alignment of the byte arrays. Both sides are copied
  // the same way, so equal words mean equal bytes on any byte order.
  std::memcpy(ha, a->bytes, 16);
  std::memcpy(hb, b->bytes, 16);
  return ha[0] == hb[0] && ha[1] == hb[1] ? 1 : 0;
}

// Copies up to and including the terminating zero, at most N characters,
// then terminates at N - 1.
template <size_t N, class C> static C* CopyName(C (&dst)[N], const C* src) {
  size_t i = 0;
  // The loop stops after copying the source's zero, so the source is read no further than its
  // terminator or N characters. For N = 32 and a 40-character source, 32 are copied and element 31
  // is then zeroed, leaving 31.
  for (; i < N; ++i) {
    dst[i] = src[i];
    if (src[i] == 0) break;
  }
  dst[N - 1] = 0;
  return dst;
}

// CopyName deduces N from the array type of dst->text, so each size gets its own bound.
#define ZT_DEFINE_NAMES(N)                                                  \
  _ZT_ANAME##N* ZT_AName##N##_Set(_ZT_ANAME##N* dst, const char* src) {     \
    CopyName(dst->text, src);                                               \
    return dst;                                                             \
  }                                                                         \
  _ZT_WNAME##N* ZT_WName##N##_Set(_ZT_WNAME##N* dst, const char16_t* src) { \
    CopyName(dst->text, src);                                               \
    return dst;                                                             \
  }
ZT_NAME_SIZES(ZT_DEFINE_NAMES)
#undef ZT_DEFINE_NAMES
