// The search for "MThd" over the orders a walk can take: every answer is
// what a scan window by window from the visit's position gives, and no
// archive byte is read twice while the archive stays the same, whatever the
// blocks the search reads.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "extraction/mthd_search.hpp"
#include "extraction/run_files.hpp"
#include "support/file_layer_fixture.hpp"

namespace orvantis {
namespace {

// One step of a walk: a search from `position`, or, where `new_archive` is
// set, the archive rewritten in place with those bytes.
struct Step {
  Step(std::int32_t from) : position(from) {}  // a search, written as its position
  std::int32_t position = 0;
  std::optional<std::string> new_archive;
};

Step rewrite(std::string archive) {
  Step step(0);
  step.new_archive = std::move(archive);
  return step;
}

std::string with_tags(std::size_t size, char filler, std::initializer_list<std::size_t> positions) {
  std::string archive(size, filler);
  for (std::size_t position : positions) archive.replace(position - 1, 4, "MThd");
  return archive;
}

// The first "MThd" at or after `position`, one window after the other.
std::optional<std::int64_t> scanned_window_by_window(const std::string& archive, std::int32_t position) {
  for (std::size_t start = static_cast<std::size_t>(position) - 1; start + 4 <= archive.size(); ++start) {
    if (archive.compare(start, 4, "MThd") == 0) return static_cast<std::int64_t>(start) + 1;
  }
  return std::nullopt;
}

class SearchWalk : public testing::InFolder {
 protected:
  void write_archive(const std::string& bytes) {
    std::ofstream(folder_ / "ORVANTIS.LFD", std::ios::binary | std::ios::trunc) << bytes;
  }

  // The bytes of `archive` that the preads since the last call read more than once.
  std::vector<std::int64_t> read_twice(const std::string& archive) {
    std::vector<int> times(archive.size(), 0);
    for (const auto& stretch : system_.preads) {
      for (std::size_t i = 0; i < stretch.length; ++i) ++times[static_cast<std::size_t>(stretch.offset) + i];
    }
    system_.preads.clear();
    std::vector<std::int64_t> twice;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (times[i] > 1) twice.push_back(static_cast<std::int64_t>(i) + 1);
    }
    return twice;
  }
};

// 100 bytes without a tag, then 300 tags in a row: far more in one block
// than a search keeps.
std::string dense_tags() {
  std::string dense(100, 'x');
  for (int i = 0; i < 300; ++i) dense += "MThd";
  return dense;
}

TEST_F(SearchWalk, EveryOrderAnsweredExactlyReadingEachByteOnce) {
  struct Case {
    const char* what;
    std::string archive;
    std::vector<Step> steps;
    bool each_byte_once = true;
  };
  const std::string two_tags = with_tags(6000, 'x', {1000, 3000});
  const std::string early_tag = [] {
    // "MTh" over and over: every window but the one tag comes close.
    std::string archive;
    while (archive.size() < 9000) archive += "MTh";
    archive.replace(99, 4, "MThd");
    return archive;
  }();
  const std::string answer_between = with_tags(5000, 'y', {2000, 4000});
  // 300 tags in a row, searched from the start, then from every seventh
  // position, from the back.
  const std::string dense = dense_tags() + std::string(700, 'x');
  std::vector<Step> every_seventh = {1};
  for (std::int32_t position = 1400; position >= 1; position -= 7) every_seventh.push_back(position);
  const std::vector<Case> cases = {
      {"forward", two_tags, {1, 500, 999, 1000, 1001, 2000, 2999, 3001, 5000, 5997, 5998}},
      {"backward", two_tags, {5500, 4000, 3001, 3000, 2999, 1200, 1001, 1000, 2, 1}},
      {"alternating around an early MThd: every search at the back runs on to the end",
       early_tag,
       {50, 8000, 60, 7000, 70, 6000, 80, 5000, 90, 4000, 99, 3000, 100, 101}},
      {"jumping past the answer and back over it",
       answer_between,
       {1500, 2001, 1999, 2000, 4001, 3999, 1, 4000, 2002, 3998}},
      {"starting one to three bytes past where a search stopped, and just before where one started",
       with_tags(3000, 'z', {1000, 1010, 2000}),
       {990, 1003, 1002, 1001, 1011, 1500, 1497, 1499, 1498, 2001, 1996}},
      {"the archive rewritten between searches, longer and then shorter",
       two_tags,
       {100, 5000, rewrite(with_tags(7000, 'x', {200, 6000})), 100, 3000, 5000, 6001,
        rewrite(with_tags(2500, 'x', {2400})), 100, 2401, 2000}},
      {"more MThd in one block than are kept: the answers stay exact", dense, every_seventh, false},
      // A search from 1 keeps 64 tags (101 to 353) and stops before the 65th
      // (357); another starts just past it, before or after; the last just past
      // the 64th.
      {"the one position between a search stopped at the most it keeps and a later one", dense, {1, 358, 354},
       false},
      {"the one position between a search stopped at the most it keeps and an earlier one", dense, {358, 1, 354},
       false},
  };
  for (const Case& c : cases) {
    for (std::int64_t block_size : {4, 5, 7, 16, 4099, 1 << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block_size));
      std::string archive = c.archive;
      write_archive(archive);
      ASSERT_FALSE(run([&] {
        open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
        system_.preads.clear();
        MthdSearch search(block_size);
        for (const Step& step : c.steps) {
          if (step.new_archive) {
            if (c.each_byte_once) {
              EXPECT_EQ(read_twice(archive), std::vector<std::int64_t>{});
            }
            archive = *step.new_archive;
            write_archive(archive);
            continue;
          }
          EXPECT_EQ(search.first_from(step.position), scanned_window_by_window(archive, step.position))
              << "from " << step.position;
        }
        if (c.each_byte_once) {
          EXPECT_EQ(read_twice(archive), std::vector<std::int64_t>{});
        }
        close_file(ARCHIVE_FILE);
      }));
    }
  }
}

// Searches that examine the archive piece by piece, each range meeting the
// one after it (a walk backwards) or the one before (a walk forwards from tag
// to tag), leave one range, whatever the blocks.
TEST_F(SearchWalk, RangesThatMeetAreKeptAsOne) {
  struct Case {
    const char* what;
    std::string archive;
    std::vector<std::int32_t> positions;
  };
  for (const Case& c : {
           Case{"backwards, no tag", std::string(2000, 'x'), {1500, 1000, 500, 1}},
           Case{"forwards from tag to tag", with_tags(400, 'x', {101, 201, 301}), {1, 102, 202, 302}},
       }) {
    for (std::int64_t block_size : {4, 7, 1 << 20}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block_size));
      write_archive(c.archive);
      ASSERT_FALSE(run([&] {
        open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
        MthdSearch search(block_size);
        for (std::int32_t position : c.positions) {
          EXPECT_EQ(search.first_from(position), scanned_window_by_window(c.archive, position)) << "from " << position;
        }
        EXPECT_EQ(search.ranges_kept(), 1u);
        close_file(ARCHIVE_FILE);
      }));
    }
  }
}

// From a block dense with tags a search keeps the first 64 it finds and
// leaves the rest of the block unexamined, so that an archive full of the tag
// cannot fill memory.
TEST_F(SearchWalk, DenseBlockKeepsAtMost64Tags) {
  write_archive(dense_tags());
  for (std::int64_t block_size : {4099, 1 << 20}) {
    SCOPED_TRACE("blocks of " + std::to_string(block_size));
    ASSERT_FALSE(run([&] {
      open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
      MthdSearch search(block_size);
      EXPECT_EQ(search.first_from(1), 101);
      EXPECT_EQ(search.matches_kept(), 64u);
      close_file(ARCHIVE_FILE);
    }));
  }
}

// A search that stopped before the first tag it has no room for knows the
// window there and the three bytes after that window's first: a later search
// from that tag reads again only what lies past them.
TEST_F(SearchWalk, SearchFromWhereAnotherStoppedReadsOnlyPastWhatItKnew) {
  const std::string dense = dense_tags();
  write_archive(dense);
  for (std::int64_t block_size : {4099, 1 << 20}) {
    SCOPED_TRACE("blocks of " + std::to_string(block_size));
    ASSERT_FALSE(run([&] {
      open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
      system_.preads.clear();
      MthdSearch search(block_size);
      EXPECT_EQ(search.first_from(1), 101);
      EXPECT_EQ(search.first_from(357), 357);  // the 65th tag, the first not kept
      const std::vector<std::int64_t> twice = read_twice(dense);
      ASSERT_FALSE(twice.empty());
      EXPECT_EQ(twice.front(), 360);
      EXPECT_EQ(twice.back(), static_cast<std::int64_t>(dense.size()));
      close_file(ARCHIVE_FILE);
    }));
  }
}

// A search from position 0 or below, where a resource's data position
// wrapped, ends the run with error 63 as the read of its first window would,
// whatever the archive holds there, even too few bytes for one window (an
// archive cut short during the run).
TEST_F(SearchWalk, SearchFromBelowTheFirstPositionEndsTheRunWithError63) {
  for (const std::string& archive : {"MThd" + std::string(100, 'x'), std::string("MTh"), std::string()}) {
    write_archive(archive);
    for (std::int32_t position : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
      SCOPED_TRACE("from " + std::to_string(position) + " in " + std::to_string(archive.size()) + " bytes");
      system_.standard_output.clear();
      expect_error(63, [&] {
        open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
        MthdSearch search;
        search.first_from(position);
      });
    }
  }
}

// Many small archives of near misses and tags, each searched from random
// positions in a random order: blocks of at most 64 bytes hold fewer tags
// than the search keeps from one block, so every byte is read once.
TEST_F(SearchWalk, RandomWalksOverRandomArchives) {
  std::mt19937 random(20261225);
  for (int round = 0; round < 150; ++round) {
    std::string archive(std::uniform_int_distribution<std::size_t>(4, 400)(random), 'x');
    for (char& byte : archive) byte = "MThdxMMT"[std::uniform_int_distribution<int>(0, 7)(random)];
    for (int tags = std::uniform_int_distribution<int>(0, 6)(random); tags > 0; --tags) {
      std::size_t at = std::uniform_int_distribution<std::size_t>(0, archive.size() - 4)(random);
      archive.replace(at, 4, "MThd");
    }
    std::vector<std::int32_t> positions(20);
    for (std::int32_t& position : positions) {
      position = std::uniform_int_distribution<std::int32_t>(1, static_cast<std::int32_t>(archive.size()) + 2)(random);
    }
    const std::int64_t block_size = std::uniform_int_distribution<std::int64_t>(4, 64)(random);
    SCOPED_TRACE("round " + std::to_string(round) + ", blocks of " + std::to_string(block_size) + ": " + archive);
    write_archive(archive);
    ASSERT_FALSE(run([&] {
      open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
      system_.preads.clear();
      MthdSearch search(block_size);
      for (std::int32_t position : positions) {
        EXPECT_EQ(search.first_from(position), scanned_window_by_window(archive, position)) << "from " << position;
      }
      EXPECT_EQ(read_twice(archive), std::vector<std::int64_t>{});
      close_file(ARCHIVE_FILE);
    }));
  }
}

}  // namespace
}  // namespace orvantis
