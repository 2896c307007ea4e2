// A run that the system refuses memory. This program replaces the global
// operator new so that one allocation can be refused on purpose; it is a
// program of its own, so that no other test runs with that replacement.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "support/memory_platform.hpp"
#include "support/report_lines.hpp"
#include "tools/archive_builder.hpp"

namespace {

std::atomic<bool> refuse_next_allocation{false};

}  // namespace

void* operator new(std::size_t size) {
  if (refuse_next_allocation.exchange(false)) throw std::bad_alloc();
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

// These are the replacements themselves: what they free, they took from
// malloc, which the optimiser's check of matching pairs cannot know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace orvantis::testing {
namespace {

// The archive found and opened, the table of open files has no room for its
// entry: "Out of memory" at the archive's open, and its handle closed again.
TEST(MemoryRefused, AtTheArchivesFirstLookIsOutOfMemory) {
  const std::string archive = tools::ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  MemoryPlatform system;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  // The archive's fstat is the last call of its open; the entry comes next.
  system.before_call = [&](Call call, const std::string&) {
    if (call == Call::FSTAT && system.calls_of(Call::FSTAT) == 1) refuse_next_allocation = true;
  };
  int status = run_extraction(system);
  EXPECT_FALSE(refuse_next_allocation) << "the run made no allocation after the archive's fstat";
  EXPECT_EQ(status, 2);
  EXPECT_EQ(system.standard_output, OPENING_LINE + error_lines("Out of memory", "0001:0001"));
  EXPECT_EQ(system.open_handles(), 0);
  EXPECT_EQ(system.contents("ORVANTIS.LFD"), archive);
  EXPECT_EQ(system.files.count("ONE.MID"), 0U);
}

}  // namespace
}  // namespace orvantis::testing
