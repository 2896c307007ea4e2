// 64-bit numbers as Windows' calls give and take them, in two 32-bit halves
// (a file's size, index and times, a position to read or write at): plain
// arithmetic, built on every system so that its rule is tried everywhere.
#pragma once

#include <cstdint>

namespace orvantis {

struct Halves {
  std::uint32_t high;
  std::uint32_t low;
};

// The number whose high and low 32 bits are `high` and `low`.
constexpr std::uint64_t joined_halves(std::uint32_t high, std::uint32_t low) {
  return static_cast<std::uint64_t>(high) << 32 | low;
}

// The high and low 32 bits of `value`.
constexpr Halves split_halves(std::uint64_t value) {
  return Halves{static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value & 0xFFFFFFFFu)};
}

}  // namespace orvantis
