// The scan for "MThd": 64 windows at a time, without branching, in a form
// that the compiler turns into vector instructions of the processor built
// for (SSE2, NEON, AltiVec, WebAssembly's SIMD where it is enabled), with a
// second build of the same loop for AVX2 where the compiler can make one.
#include "extraction/mthd_scan.hpp"

#include <array>

namespace orvantis {

namespace {

constexpr std::size_t WINDOW = 4;
constexpr std::size_t STRIDE = 64;

// Whether the window at `p` holds "MThd", as 0 or 1 in a byte: bytes, not
// wider lanes or bools, are what both GCC and Clang vectorize at full width.
[[gnu::always_inline]] inline unsigned char mthd_at(const unsigned char* p) {
  return static_cast<unsigned char>(static_cast<unsigned char>(p[0] == 'M') & static_cast<unsigned char>(p[1] == 'T') &
                                    static_cast<unsigned char>(p[2] == 'h') & static_cast<unsigned char>(p[3] == 'd'));
}

// The loop itself, built once for each kind of processor that a scanner
// below is for.
[[gnu::always_inline]] inline std::size_t first_mthd(std::span<const unsigned char> bytes) {
  if (bytes.size() < WINDOW) return bytes.size();
  const std::size_t windows = bytes.size() - (WINDOW - 1);
  const unsigned char* p = bytes.data();
  std::size_t i = 0;
  for (; i + STRIDE <= windows; i += STRIDE) {
    unsigned char any = 0;
    for (std::size_t j = 0; j < STRIDE; ++j) any = static_cast<unsigned char>(any | mthd_at(p + i + j));
    if (any != 0) break;
  }
  for (; i < windows; ++i) {
    if (mthd_at(p + i) != 0) return i;
  }
  return bytes.size();
}

std::size_t scan_as_built(std::span<const unsigned char> bytes) { return first_mthd(bytes); }

#if ORVANTIS_AVX2_SCAN
// The same loop with 32-byte vectors; only called where the processor and
// the system both run AVX2.
[[gnu::target("avx2")]] std::size_t scan_with_avx2(std::span<const unsigned char> bytes) { return first_mthd(bytes); }
#endif

}  // namespace

std::span<const MthdScanner> mthd_scanners() {
  // The fastest first.
  static const std::array scanners = [] {
#if ORVANTIS_AVX2_SCAN
    __builtin_cpu_init();
#endif
    return std::array{
#if ORVANTIS_AVX2_SCAN
        MthdScanner{"avx2", __builtin_cpu_supports("avx2") != 0, scan_with_avx2},
#endif
        MthdScanner{"as built", true, scan_as_built},
    };
  }();
  return scanners;
}

std::size_t index_of_mthd(std::span<const unsigned char> bytes) {
  static const auto fastest = [] {
    for (const MthdScanner& scanner : mthd_scanners()) {
      if (scanner.runs_here) return scanner.scan;
    }
    return scan_as_built;
  }();
  return fastest(bytes);
}

}  // namespace orvantis
