// The scan for "MThd" in memory, for each way of scanning that the build
// holds: the first "MThd" at every place in bytes of many lengths from every
// alignment, no "MThd" where a bit of one is wrong, and the answer of a plain
// search on bytes made of the tag's letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "extraction/mthd_scan.hpp"

namespace orvantis {

// A scanner by its name in test names and messages.
void PrintTo(const MthdScanner& scanner, std::ostream* out) { *out << scanner.name; }

namespace {

constexpr std::string_view TAG = "MThd";

std::size_t searched(std::span<const unsigned char> bytes) {
  return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), TAG.begin(), TAG.end()) - bytes.begin());
}

class MthdScan : public testing::TestWithParam<MthdScanner> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here) GTEST_SKIP() << "this processor does not run the scan built for " << GetParam().name;
  }
  std::size_t scan(std::span<const unsigned char> bytes) const { return GetParam().scan(bytes); }
};

// Every length up to 70, and those around the end of the first and the
// second stride of 256 windows that the scan tests at once.
std::vector<std::size_t> lengths_to_try() {
  std::vector<std::size_t> lengths;
  for (std::size_t length = 0; length <= 70; ++length) lengths.push_back(length);
  for (std::size_t length = 256; length <= 262; ++length) lengths.push_back(length);
  for (std::size_t length = 510; length <= 518; ++length) lengths.push_back(length);
  return lengths;
}

TEST_P(MthdScan, FindsTheTagAtEveryPlaceInEveryLengthFromEveryAlignment) {
  // Filler of the tag's letters out of order, so that every window nearly matches.
  std::vector<unsigned char> memory(32 + 520);
  for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<unsigned char>("dhTM"[i % 4]);
  for (std::size_t alignment = 0; alignment < 32; ++alignment) {
    for (std::size_t length : lengths_to_try()) {
      std::span<unsigned char> bytes(memory.data() + alignment, length);
      std::vector<unsigned char> kept(bytes.begin(), bytes.end());
      ASSERT_EQ(scan(bytes), length) << "no tag, length " << length << ", alignment " << alignment;
      for (std::size_t at = 0; at + TAG.size() <= length; ++at) {
        std::copy(TAG.begin(), TAG.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(scan(bytes), at) << "length " << length << ", alignment " << alignment;
        std::copy(kept.begin(), kept.end(), bytes.begin());
      }
      // The tag's first three bytes at the very end are no tag.
      if (length >= 3) {
        std::copy_n(TAG.begin(), 3, bytes.end() - 3);
        ASSERT_EQ(scan(bytes), length) << "MTh at the end, length " << length << ", alignment " << alignment;
        std::copy(kept.begin(), kept.end(), bytes.begin());
      }
    }
  }
}

TEST_P(MthdScan, TakesNoTagWithOneBitWrongAndTheFirstOfTwo) {
  for (std::size_t at : {0u, 5u, 255u, 256u, 400u}) {
    for (std::size_t byte = 0; byte < TAG.size(); ++byte) {
      for (int bit = 0; bit < 8; ++bit) {
        std::vector<unsigned char> bytes(600, 0);
        std::copy(TAG.begin(), TAG.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        bytes[at + byte] = static_cast<unsigned char>(bytes[at + byte] ^ (1u << bit));
        EXPECT_EQ(scan(bytes), bytes.size()) << "at " << at << ", byte " << byte << ", bit " << bit;
      }
    }
  }
  std::vector<unsigned char> bytes(1200, 'x');
  std::copy(TAG.begin(), TAG.end(), bytes.begin() + 900);
  std::copy(TAG.begin(), TAG.end(), bytes.begin() + 600);
  EXPECT_EQ(scan(bytes), 600u);
}

TEST_P(MthdScan, GivesWhatAPlainSearchGivesOnBytesOfTheTagsLetters) {
  std::mt19937 random(4);
  const std::string letters = "MThd\xcd";
  for (int round = 0; round < 20000; ++round) {
    std::vector<unsigned char> bytes(random() % 1200);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(letters[random() % letters.size()]);
    ASSERT_EQ(scan(bytes), searched(bytes)) << "round " << round;
  }
}

// The scan as built runs on every processor, last of those the build holds:
// the search falls back on it, and its tests above are never skipped.
TEST(MthdScanners, TheScanAsBuiltComesLastAndRunsEverywhere) {
  const std::span<const MthdScanner> scanners = mthd_scanners();
  ASSERT_FALSE(scanners.empty());
  EXPECT_EQ(scanners.back().name, "as built");
  EXPECT_TRUE(scanners.back().runs_here);
}

#if defined(__x86_64__) || defined(__i386__)
struct CpuidAnswer {
  unsigned a = 0, b = 0, c = 0, d = 0;
};

CpuidAnswer cpuid(unsigned leaf) {
  CpuidAnswer answer;
  asm("cpuid" : "=a"(answer.a), "=b"(answer.b), "=c"(answer.c), "=d"(answer.d) : "a"(leaf), "c"(0u));
  return answer;
}

// What the processor itself says it runs, asked with its own instruction:
// SSE2 is bit 26 of leaf 1's EDX; AVX2 is bit 5 of leaf 7's EBX, and needs
// the system to keep the vector registers' upper halves too (OSXSAVE and
// AVX, bits 27 and 28 of leaf 1's ECX, then XGETBV's XMM and YMM state).
bool processor_runs(std::string_view scanner) {
  const unsigned highest_leaf = cpuid(0).a;
  const CpuidAnswer features = cpuid(1);
  if (scanner == "sse2") return (features.d & (1u << 26)) != 0;
  if ((features.c & (1u << 27)) == 0 || (features.c & (1u << 28)) == 0 || highest_leaf < 7) return false;
  unsigned state = 0, state_high = 0;
  asm("xgetbv" : "=a"(state), "=d"(state_high) : "c"(0u));
  if ((state & 6u) != 6u) return false;
  return (cpuid(7).b & (1u << 5)) != 0;
}
#endif

// A scanner for wider vectors is taken exactly where the processor runs it:
// one taken where it does not would end the run on an older processor (the
// suite runs this again in an emulated processor without AVX2).
TEST(MthdScanners, EachRunsWhereTheProcessorSaysItRuns) {
#if defined(__x86_64__) || defined(__i386__)
  for (const MthdScanner& scanner : mthd_scanners()) {
    if (scanner.name == "as built") continue;
    EXPECT_EQ(scanner.runs_here, processor_runs(scanner.name)) << scanner.name;
  }
#else
  GTEST_SKIP() << "the scanners for wider vectors are built for x86 processors only";
#endif
}

INSTANTIATE_TEST_SUITE_P(EachScanner, MthdScan, testing::ValuesIn(mthd_scanners().begin(), mthd_scanners().end()),
                         [](const testing::TestParamInfo<MthdScanner>& scanner) {
                           std::string name(scanner.param.name);
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace orvantis
