// Helpers shared by the math tests.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

// The bytes of a record, for exact (NaN-safe, sign-of-zero-aware) comparison.
template <class R> std::array<uint8_t, sizeof(R)> Bits(const R& r) {
  return std::bit_cast<std::array<uint8_t, sizeof(R)>>(r);
}
