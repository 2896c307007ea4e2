// The scan for "MThd": 256 windows at a time, without branching, in a form
// that the compiler turns into vector instructions of the processor built
// for (SSE2 on 64-bit x86, NEON on 64-bit ARM, WebAssembly's SIMD where it is
// enabled; none where the processor built for has no vectors), with further
// builds of the same loop for x86's AVX2 and SSE2 where the compiler can make
// them, taken where the processor runs them.
#include "extraction/mthd_scan.hpp"

#include <array>

namespace orvantis {

namespace {

constexpr std::size_t WINDOW = MTHD_TAG.size();
constexpr std::size_t STRIDE = 256;

// Zero where the window at `p` holds "MThd", and not zero elsewhere, in a
// byte: the least of a stride's says whether any of them holds it. (Bytes,
// not wider lanes or bools, are what GCC and Clang both vectorize at full
// width, and the least of them takes one instruction.)
[[gnu::always_inline]] inline unsigned char mismatch_at(const unsigned char* p) {
  return static_cast<unsigned char>((p[0] ^ MTHD_TAG[0]) | (p[1] ^ MTHD_TAG[1]) | (p[2] ^ MTHD_TAG[2]) |
                                    (p[3] ^ MTHD_TAG[3]));
}

// The loop itself, built once for each kind of processor that a scanner
// below is for.
[[gnu::always_inline]] inline std::size_t first_mthd(std::span<const unsigned char> bytes) {
  if (bytes.size() < WINDOW) return bytes.size();
  const std::size_t windows = bytes.size() - (WINDOW - 1);
  const unsigned char* p = bytes.data();
  std::size_t i = 0;
  for (; i + STRIDE <= windows; i += STRIDE) {
    unsigned char least = 0xff;
    for (std::size_t j = 0; j < STRIDE; ++j) {
      const unsigned char mismatch = mismatch_at(p + i + j);
      least = mismatch < least ? mismatch : least;
    }
    if (least == 0) break;
  }
  for (; i < windows; ++i) {
    if (mismatch_at(p + i) == 0) return i;
  }
  return bytes.size();
}

std::size_t scan_as_built(std::span<const unsigned char> bytes) { return first_mthd(bytes); }

#if ORVANTIS_AVX2_SCAN
// The same loop with 32-byte vectors; only called where the processor and
// the system both run AVX2.
[[gnu::target("avx2")]] std::size_t scan_with_avx2(std::span<const unsigned char> bytes) { return first_mthd(bytes); }
#endif

#if ORVANTIS_SSE2_SCAN
// The same loop with 16-byte vectors, for 32-bit x86, whose code as built
// runs on processors without them.
[[gnu::target("sse2")]] std::size_t scan_with_sse2(std::span<const unsigned char> bytes) { return first_mthd(bytes); }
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
#if ORVANTIS_SSE2_SCAN
        MthdScanner{"sse2", __builtin_cpu_supports("sse2") != 0, scan_with_sse2},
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
