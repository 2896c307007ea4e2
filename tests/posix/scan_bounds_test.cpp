// Each scan reads only the bytes it is given: they are laid against pages
// that cannot be read, before and after, where a read past either end ends
// the test with a fault.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

#include "extraction/mthd_scan.hpp"

namespace orvantis::testing {
namespace {

TEST(MthdScanBounds, EachScanReadsNothingPastEitherEndOfItsBytes) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* area = ::mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(area);
  ASSERT_EQ(::mprotect(base, page, PROT_NONE), 0);
  ASSERT_EQ(::mprotect(base + 2 * page, page, PROT_NONE), 0);
  unsigned char* readable = base + page;  // between two pages that fault
  // No tag anywhere; the last three bytes at the end start one, which the
  // byte past them would finish.
  std::fill_n(readable, page, 'x');
  std::copy_n("MTh", 3, readable + page - 3);
  int scanned = 0;
  for (const MthdScanner& scanner : mthd_scanners()) {
    if (!scanner.runs_here) continue;
    for (std::size_t length = 0; length <= 700; ++length) {
      const std::span<const unsigned char> at_the_end(readable + page - length, length);
      ASSERT_EQ(scanner.scan(at_the_end), length) << scanner.name << ", " << length << " bytes before a page";
      const std::span<const unsigned char> at_the_start(readable, length);
      ASSERT_EQ(scanner.scan(at_the_start), length) << scanner.name << ", " << length << " bytes after a page";
    }
    ++scanned;
  }
  EXPECT_GE(scanned, 1);
  ::munmap(area, 3 * page);
}

}  // namespace
}  // namespace orvantis::testing
