// Track export: names, contents, replacement and refusals, end to end, and
// the fast export held against the literal one on many generated archives.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include "extraction/archive_walk.hpp"
#include "extraction/track_export.hpp"
#include "support/export_fixtures.hpp"
#include "support/file_layer_fixture.hpp"
#include "support/links.hpp"
#include "support/literal_extractor.hpp"
#include "support/memory_platform.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;
using Files = std::map<std::string, std::string>;

std::string track_name_of(const std::string& eight_bytes) {
  return track_name(std::span<const unsigned char, 8>(reinterpret_cast<const unsigned char*>(eight_bytes.data()), 8));
}

TEST(TrackName, TrailingBlanksGoAndTheExtensionComes) {
  EXPECT_EQ(track_name_of(std::string("abc     ", 8)), "abc.MID");
  EXPECT_EQ(track_name_of("EIGHTCHR"), "EIGHTCHR.MID");
  EXPECT_EQ(track_name_of("AB CD   "), "AB CD.MID");
  EXPECT_EQ(track_name_of("  LEAD  "), "  LEAD.MID");
  EXPECT_EQ(track_name_of("        "), ".MID");
}

class TrackExport : public ::testing::Test {
 protected:
  ProgramRun run_with(const std::string& archive) {
    archive_ = archive;
    folder().write("ORVANTIS.LFD", archive);
    return run_extractor(folder().path());
  }
  // The files left beside the archive, which itself must be unchanged.
  Files tracks() const {
    Files files = folder().files();
    EXPECT_EQ(files["ORVANTIS.LFD"], archive_);
    files.erase("ORVANTIS.LFD");
    return files;
  }

  TempFolder& folder() const { return *folder_; }
  void fresh_folder() { folder_ = std::make_unique<TempFolder>(); }

  std::unique_ptr<TempFolder> folder_ = std::make_unique<TempFolder>();
  std::string archive_;
};

TEST_F(TrackExport, NamesFromTheResourceName) {
  ProgramRun run = run_with(ArchiveBuilder()
                                .add("GMID", "abc", "MThd1")
                                .add("GMID", "EIGHTCHR", "MThd2")
                                .add("GMID", std::string("AB\0CD", 5), "MThd3")
                                .add("GMID", "  lead", "MThd4")
                                .build());
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(tracks(), (Files{{"ABC.MID", "MThd1"}, {"EIGHTCHR.MID", "MThd2"}, {"AB CD.MID", "MThd3"},
                             {"  LEAD.MID", "MThd4"}}));
  EXPECT_NE(run.standard_output.find(processing_line(3, "ABCD", 5)), std::string::npos);
}

TEST_F(TrackExport, TrackContents) {
  struct Case {
    const char* what;
    ArchiveBuilder archive;
    Files expected;
  };
  const std::string tune("MThd\0\0\0\x06\0\0\0\x01\0\x60MTrk\0\0\0\x04\0\xff\x2f\0", 26);
  std::vector<Case> cases;
  cases.push_back({"data that begins with MThd is copied whole", ArchiveBuilder().add("GMID", "T", tune), {{"T.MID", tune}}});
  cases.push_back({"bytes before MThd are left out", ArchiveBuilder().add("GMID", "T", "junk!" + tune), {{"T.MID", tune}}});
  cases.push_back({"MThd only in a later resource gives an empty track",
                   ArchiveBuilder().add("GMID", "T", "no tag here").add("TEXT", "X", "MThd"), {{"T.MID", ""}}});
  cases.push_back({"MThd starting in the last data byte", ArchiveBuilder().add("GMID", "T", "xxM").add("Thdx", "X", ""),
                   {{"T.MID", "M"}}});
  cases.push_back({"MThd starting two bytes before the end", ArchiveBuilder().add("GMID", "T", "xxMT").add("hdxx", "X", ""),
                   {{"T.MID", "MT"}}});
  cases.push_back({"MThd starting three bytes before the end", ArchiveBuilder().add("GMID", "T", "MTh").add("dxxx", "X", ""),
                   {{"T.MID", "MTh"}}});
  cases.push_back({"length 0 with MThd further on", ArchiveBuilder().add("GMID", "T", "").add("GMID", "U", "MThd"),
                   {{"T.MID", ""}, {"U.MID", "MThd"}}});
  cases.push_back({"two resources with one name leave the later track",
                   ArchiveBuilder().add("GMID", "SAME", "MThd-first-and-longer").add("GMID", "same", "MThd-2"),
                   {{"SAME.MID", "MThd-2"}}});
  cases.push_back({"data cut off by the end of the archive is filled with zeros",
                   ArchiveBuilder().add_with_length("GMID", "CUT", "abMThd12", 20),
                   {{"CUT.MID", std::string("MThd12") + std::string(12, '\0')}}});
  cases.push_back({"no MThd to the archive's end, the length running past it: an empty track",
                   ArchiveBuilder().add_with_length("GMID", "PAST", "no tag at all", 40000), {{"PAST.MID", ""}}});
  cases.push_back({"no MThd anywhere: an empty track, and the walk goes on",
                   ArchiveBuilder().add("GMID", "NONE", "nothing").add("GMID", "ALSO", "MTh"), {{"NONE.MID", ""}, {"ALSO.MID", ""}}});
  std::string aligned = std::string(4096 - 544, 'j') + tune + std::string(5000, 'z');
  cases.push_back({"MThd on a page boundary of the archive", ArchiveBuilder().add("GMID", "PAGE", aligned),
                   {{"PAGE.MID", aligned.substr(4096 - 544)}}});
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_folder();
    ProgramRun run = run_with(c.archive.build());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(tracks(), c.expected);
  }
}

// An older, longer file under the track's name keeps none of its bytes,
// down to a single byte before an empty track.
TEST_F(TrackExport, OlderLongerFileIsReplaced) {
  struct Case {
    std::string older;
    std::string data;
    std::string track;
  };
  for (const Case& c : {Case{std::string(1000, 'o'), "MThd", "MThd"}, Case{"o", "no tag", ""}}) {
    SCOPED_TRACE(c.older.size());
    fresh_folder();
    folder().write("T.MID", c.older);
    EXPECT_EQ(run_with(ArchiveBuilder().add("GMID", "T", c.data).build()).exit_status, 0);
    EXPECT_EQ(tracks(), (Files{{"T.MID", c.track}}));
  }
}

TEST_F(TrackExport, RefusedNameEndsTheRunAndEarlierTracksStayComplete) {
  for (std::string name : {std::string("A.B"), std::string("A/B"), std::string("A\\B"), std::string("C:"),
                           std::string("\x01X"), std::string(8, '\0')}) {
    SCOPED_TRACE(name);
    fresh_folder();
    std::string first(3000, 'x');
    first.replace(0, 4, "MThd");
    ProgramRun run = run_with(
        ArchiveBuilder().add("GMID", "ONE", first).add("GMID", "TWO", "MThd2").add("GMID", name, "MThd3").build());
    std::string shown = name;
    std::erase(shown, '\0');
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 3000) + processing_line(2, "TWO", 5) +
                                       processing_line(3, shown, 5) + error_lines("Bad file name", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(tracks(), (Files{{"ONE.MID", first}, {"TWO.MID", "MThd2"}}));
  }
}

TEST_F(TrackExport, SymbolicLinkUnderATrackNameIsNotFollowed) {
  TempFolder elsewhere;
  elsewhere.write("victim", "keep me");
  if (!make_symbolic_link(elsewhere / "victim", folder() / "T.MID")) GTEST_SKIP() << NO_SYMBOLIC_LINKS;
  ASSERT_TRUE(make_symbolic_link(elsewhere / "new", folder() / "U.MID"));
  ProgramRun run = run_with(ArchiveBuilder().add("GMID", "T", "MThd").build());
  EXPECT_EQ(run.standard_output,
            REPORT_HEAD + processing_line(1, "T", 4) + error_lines("Path/File access error", "0001:0002"));
  EXPECT_EQ(run.exit_status, 2);
  run_with(ArchiveBuilder().add("GMID", "U", "MThd").build());
  EXPECT_EQ(elsewhere.files(), (Files{{"victim", "keep me"}}));
}

TEST_F(TrackExport, DataPositionBelowOneCreatesTheTrackThenEnds) {
  // A music header so close to the largest position that its data position
  // wraps below 1. The archive is sparse: 2 GiB of mostly nothing.
  const std::int32_t header_position = 2147483647 - 13;
  std::string archive = ArchiveBuilder().add_with_length("TEXT", "SPAN", "", header_position - 545).build();
  folder().write("ORVANTIS.LFD", archive);
  {
    std::fstream file(folder() / "ORVANTIS.LFD", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(header_position - 1);
    std::string header = tools::resource_header("GMID", "WRAP", 4);
    file.write(header.data(), static_cast<std::streamsize>(header.size()));
  }
  ProgramRun run = run_extractor(folder().path());
  EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_line(1) + processing_line(2, "WRAP", 4) +
                                     error_lines("Bad record number", "0002:0001"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(folder().read("WRAP.MID"), "");
}

// A music resource whose data position plus its length passes 2^31: its
// last data position wraps below its first, so the track is made empty; the
// next header's position wraps too, and the run ends with error 63, as the
// literal export does.
TEST_F(ExportInProcess, LastDataPositionPastTwoToTheThirtyFirstWraps) {
  const std::int32_t length = 0x7FFFFFF0;
  const std::string archive = ArchiveBuilder().add_with_length("GMID", "BIG", "MThd-big", length).build();
  folder_.write("ORVANTIS.LFD", archive);
  const LiteralOutcome literal = extract_literally(archive);
  // A run that missed the wrap would write 2 GiB of zeros: it is stopped
  // after a few MiB, and the track is checked by its size first.
  system_.max_transfer = 64 << 10;
  system_.call_budget = 200;
  EXPECT_EQ(run_walk(), 2);
  EXPECT_EQ(literal.exit_status, 2);
  EXPECT_EQ(system_.standard_output,
            REPORT_HEAD + processing_line(1, "BIG", length) + error_lines("Bad record number", "0002:0001"));
  ASSERT_EQ(std::filesystem::file_size(folder_.path() / "BIG.MID"), 0u);
  Files files = folder_.files();
  files.erase("ORVANTIS.LFD");
  EXPECT_EQ(files, whole_tracks(literal));
}

// The fast export against the literal one, in-process, on generated archives.
class AgainstTheLiteralExport : public ExportInProcess {
 protected:
  std::string random_archive(std::mt19937& random) {
    auto pick = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const std::string name_bytes = std::string("ABCxyz 09\0\0\0\0", 13);
    const std::string data_bytes = std::string("MThdx\0", 6);
    ArchiveBuilder builder;
    int resources = pick(40);
    for (int r = 0; r < resources; ++r) {
      std::string type = pick(3) != 0 ? "GMID" : (pick(2) != 0 ? "TEXT" : "gmid");
      std::string name;
      for (int i = pick(9); i > 0; --i) name += name_bytes[static_cast<std::size_t>(pick(13))];
      if (pick(60) == 0) name += '.';
      std::string data;
      for (int i = pick(300); i > 0; --i) data += data_bytes[static_cast<std::size_t>(pick(6))];
      if (pick(3) == 0) data.insert(static_cast<std::size_t>(pick(static_cast<int>(data.size()) + 1)), "MThd");
      if (pick(4) == 0) data += std::string(static_cast<std::size_t>(pick(20000)), static_cast<char>(pick(256)));
      auto length = static_cast<std::int32_t>(data.size());
      switch (pick(12)) {
        case 0: length = -16; break;
        case 1: length = -pick(2000); break;
        case 2: length += pick(5000); break;  // runs into what follows, or past the end
        case 3: if (type != "GMID") length = 0x7FFFFFF0 - pick(1000); break;
        default: break;
      }
      builder.add_with_length(type, name, data, length);
    }
    std::string archive = builder.build();
    if (pick(4) == 0) archive.resize(static_cast<std::size_t>(pick(static_cast<int>(archive.size()) + 1)));
    return archive;
  }
};

TEST_F(AgainstTheLiteralExport, SameTracksOnGeneratedArchives) {
  std::mt19937 random(20261223);
  int compared_tracks = 0;
  const std::int64_t block_sizes[] = {DEFAULT_SEARCH_BLOCK_SIZE, 4, 5, 7, 64, 4099};
  for (int round = 0; round < 150; ++round) {
    std::string archive = random_archive(random);
    std::int64_t block_size = block_sizes[round % 6];
    SCOPED_TRACE("round " + std::to_string(round) + ", archive of " + std::to_string(archive.size()) +
                 " bytes, search blocks of " + std::to_string(block_size));
    folder_.clear();
    folder_.write("ORVANTIS.LFD", archive);
    LiteralOutcome expected = extract_literally(archive);

    std::optional<int> status = run_walk(block_size);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, expected.exit_status);
    if (expected.error != 0) {
      EXPECT_NE(system_.standard_output.find(message_text(error_message_number(expected.error))),
                std::string::npos);
    }
    Files files = folder_.files();
    EXPECT_EQ(files["ORVANTIS.LFD"], archive);
    files.erase("ORVANTIS.LFD");
    EXPECT_EQ(files, whole_tracks(expected));
    compared_tracks += static_cast<int>(expected.tracks.size());
  }
  EXPECT_GT(compared_tracks, 150);  // the generator reaches the export often
}

TEST_F(AgainstTheLiteralExport, ShortTransfersGiveTheSameTracks) {
  system_.max_transfer = 7;  // every read, write and copy falls short
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    std::string archive = random_archive(random);
    folder_.clear();
    folder_.write("ORVANTIS.LFD", archive);
    if (round % 2 == 1) system_.fail({Call::COPY_FILE_RANGE, 1, EXDEV, FaultPlan::FROM_THEN_ON});
    const LiteralOutcome literal = extract_literally(archive);
    EXPECT_EQ(run_walk(), literal.exit_status) << "round " << round;
    Files files = folder_.files();
    files.erase("ORVANTIS.LFD");
    EXPECT_EQ(files, whole_tracks(literal)) << "round " << round;
  }
}

// A resource that claims far more data than the archive holds gets its zero
// tail as a hole, which the file system is asked for where it must be; a
// short tail is written as it is.
TEST_F(ExportInProcess, LongZeroTailIsLeftAsAHole) {
  struct Case {
    std::int32_t length;
    int sparse_files;
  };
  for (const Case& c : {Case{5 << 20, 1}, Case{(1 << 20) + 8, 1}, Case{(1 << 20) + 6, 0}, Case{4000, 0}}) {
    SCOPED_TRACE(c.length);
    folder_.clear();
    folder_.write("ORVANTIS.LFD", ArchiveBuilder().add_with_length("GMID", "CUT", "MThd1234", c.length).build());
    const int before = system_.sparse_files;
    ASSERT_EQ(run_walk(), 0);
    EXPECT_EQ(system_.sparse_files - before, c.sparse_files);
    EXPECT_EQ(folder_.read("CUT.MID"), "MThd1234" + std::string(static_cast<std::size_t>(c.length) - 8, '\0'));
  }
}

TEST_F(ExportInProcess, MThdStraddlingTwoSearchBlocks) {
  // Blocks start at the resource's first data byte and overlap by 3 bytes,
  // so that a window that starts 1, 2 or 3 bytes before a block's end is
  // still seen whole in the next block.
  for (std::int64_t block_size : {4, 5, 6, 7, 64}) {
    for (std::int64_t before_end : {1, 2, 3}) {
      SCOPED_TRACE("blocks of " + std::to_string(block_size) + ", MThd starting " + std::to_string(before_end) +
                   " bytes before the first block's end");
      std::string lead(static_cast<std::size_t>(block_size - before_end), 'x');
      folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "EDGE", lead + "MThd-tail").build());
      ASSERT_EQ(run_walk(block_size), 0);
      EXPECT_EQ(folder_.read("EDGE.MID"), "MThd-tail");
    }
  }
}

// An archive that ends in "MTh" has no match there: the last window is the
// one whose fourth byte is the archive's last, whatever the search's blocks.
// The filler is all "d", so that a window reaching one byte past the block
// read would find the tag in what an earlier block left in the buffer.
TEST_F(ExportInProcess, ArchiveEndingInPartOfTheTagGivesAnEmptyTrack) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "TAIL", std::string(5000, 'd') + "MTh").build());
  for (std::int64_t block_size : {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 64, 1 << 20}) {
    SCOPED_TRACE("blocks of " + std::to_string(block_size));
    std::filesystem::remove(folder_ / "TAIL.MID");
    ASSERT_EQ(run_walk(block_size), 0);
    EXPECT_EQ(folder_.read("TAIL.MID"), "");
  }
}

// A search from before the remembered start looks at the windows before it,
// the one that starts just before it included, whatever the block size.
TEST_F(ExportInProcess, SearchMovingBackFindsTheWindowJustBeforeItsRememberedStart) {
  std::string archive(3000, 'x');
  archive.replace(1999, 4, "MThd");  // at position 2000
  folder_.write("ORVANTIS.LFD", archive);
  ASSERT_FALSE(run([&] {
    open_binary("ORVANTIS.LFD", ARCHIVE_FILE, false);
    for (std::int64_t block_size : {4, 5, 7, 64, 1 << 20}) {
      SCOPED_TRACE("blocks of " + std::to_string(block_size));
      MthdSearch search(block_size);
      EXPECT_EQ(search.first_from(2001), std::nullopt);  // remembered: none from 2001 on
      EXPECT_EQ(search.first_from(1500), 2000);
      EXPECT_EQ(search.first_from(2000), 2000);
      EXPECT_EQ(search.first_from(2001), std::nullopt);
    }
  }));
}

TEST_F(ExportInProcess, SearchPastTheLargestPosition) {
  // A music resource 1000 bytes before the largest position (2^31 - 1) in a
  // sparse archive with no "MThd": the search runs to the archive's end, and
  // a window that would start past the largest position is refused with 63.
  const std::int64_t largest = 2147483647;
  const auto music_header = static_cast<std::int32_t>(largest - 1000);
  const std::int64_t first_refused_size = largest + 4;  // its last window starts at largest + 1
  for (std::int64_t size : {first_refused_size - 1, first_refused_size, first_refused_size + 1}) {
    SCOPED_TRACE("archive of " + std::to_string(size) + " bytes");
    std::filesystem::remove(folder_ / "EDGE.MID");
    folder_.write("ORVANTIS.LFD", ArchiveBuilder().add_with_length("TEXT", "JUMP", "", music_header - 545).build());
    {
      std::fstream file(folder_ / "ORVANTIS.LFD", std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(music_header - 1);
      std::string header = tools::resource_header("GMID", "EDGE", 0);
      file.write(header.data(), static_cast<std::streamsize>(header.size()));
    }
    std::filesystem::resize_file(folder_ / "ORVANTIS.LFD", static_cast<std::uintmax_t>(size));
    std::optional<int> status = run_walk();
    std::string visits = REPORT_HEAD + skip_line(1) + processing_line(2, "EDGE", 0);
    if (size < first_refused_size) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(system_.standard_output, visits + skip_lines_from(3) + CLOSING_BANNER_LINE);
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(system_.standard_output, visits + error_lines("Bad record number", "0002:0001"));
    }
    EXPECT_EQ(folder_.read("EDGE.MID"), "");
    EXPECT_LT(system_.bytes_read, 10000u);
  }
}

TEST_F(ExportInProcess, TheSearchLooksAtEachArchiveByteOnce) {
  // Every case has 32 searches that run on through 64 KiB in blocks of
  // 4 KiB; no archive byte is read twice, and the tracks, written out below,
  // are what a search window by window gives.
  const std::string filler(64 << 10, 'M');
  const std::int64_t block_size = 4096;
  struct Case {
    const char* what;
    std::string archive;
    Files expected;
  };
  std::vector<Case> cases;
  {
    ArchiveBuilder builder;
    for (int i = 0; i < 32; ++i) builder.add("GMID", "E" + std::to_string(i), "");
    Files empty;
    for (int i = 0; i < 32; ++i) empty["E" + std::to_string(i) + ".MID"] = "";
    cases.push_back({"32 empty music resources, then no MThd at all", builder.build() + filler, empty});
    ArchiveBuilder found;
    for (int i = 0; i < 31; ++i) found.add("GMID", "E" + std::to_string(i), "");
    const std::string data = filler + "MThd-tail";
    found.add("GMID", "LAST", data);
    empty.erase("E31.MID");
    empty["LAST.MID"] = "MThd-tail";
    cases.push_back({"the first search finds an MThd that the later ones find again", found.build(), empty});
  }
  cases.push_back({"one header visited 32 times (length -16)",
                   ArchiveBuilder().add_with_length("GMID", "SAME", "", -16).build() + filler + "MThd",
                   {{"SAME.MID", ""}}});
  {
    // The first header leads to the last 16 bytes; from there every music
    // resource's length steps the walk 1 KiB back.
    const auto size = static_cast<std::int32_t>(filler.size());
    const std::int32_t step = 1 << 10;
    std::string archive = filler;
    auto put = [&](std::int32_t offset, const std::string& bytes) {
      archive.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
    };
    put(0, ArchiveBuilder().build());
    std::int32_t header = size - 16;  // 0-based
    put(528, tools::resource_header("TEXT", "JUMP", header - 528 - 16));
    Files empty;
    for (int visit = 2; visit <= 32; ++visit, header -= step) {
      put(header, tools::resource_header("GMID", "B" + std::to_string(visit), -step - 16));
      empty["B" + std::to_string(visit) + ".MID"] = "";
    }
    cases.push_back({"a walk that moves backwards, each search running on to the end", archive, empty});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.clear();
    folder_.write("ORVANTIS.LFD", c.archive);
    system_.bytes_read = 0;
    ASSERT_EQ(run_walk(block_size), 0);
    // Each byte once: the headers and the copied track add less than 1 KiB.
    EXPECT_LE(system_.bytes_read, c.archive.size() + 1024);
    Files files = folder_.files();
    files.erase("ORVANTIS.LFD");
    EXPECT_EQ(files, c.expected);
  }
}

TEST_F(ExportInProcess, ArchiveChangingDuringTheRun) {
  // Another process cuts or extends the archive when the run reaches a
  // given call; the tracks are what a search and a copy of the archive as it
  // is then give.
  struct Case {
    const char* what;
    std::string archive;
    Call when_call;         // the first such call ...
    std::string when_name;  // ... with this file name
    std::function<void(const TempFolder&)> change;
    Files expected;
  };
  auto cut_to = [](std::uintmax_t size) {
    return [size](const TempFolder& folder) { std::filesystem::resize_file(folder / "ORVANTIS.LFD", size); };
  };
  auto append = [](std::string bytes) {
    return [bytes](const TempFolder& folder) {
      std::ofstream(folder / "ORVANTIS.LFD", std::ios::binary | std::ios::app) << bytes;
    };
  };
  // Where times have whole seconds only (FAT, older file systems), a change
  // shows in the second alone: the archive starts at a whole second.
  auto rewrite_a_second_later = [](std::int64_t offset, std::string bytes) {
    return [offset, bytes](const TempFolder& folder) {
      std::filesystem::path archive = folder / "ORVANTIS.LFD";
      std::filesystem::file_time_type was = std::filesystem::last_write_time(archive);
      std::fstream file(archive, std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(offset).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      file.close();
      std::filesystem::last_write_time(archive, was + std::chrono::seconds(1));
    };
  };
  const std::string before_page(4096 - 544, 'j');  // the "MThd" after it starts a page of the archive
  const std::vector<Case> cases = {
      {"cut after the first search found the second track's MThd",
       ArchiveBuilder().add("GMID", "ONE", "").add("GMID", "TWO", "MThd" + std::string(496, 'x')).build(), Call::STAT,
       "TWO.MID", cut_to(560), {{"ONE.MID", ""}, {"TWO.MID", ""}}},
      {"extended after the first search found no MThd",
       ArchiveBuilder().add("GMID", "ONE", "").add_with_length("GMID", "TWO", "xx", 1000).build(), Call::STAT, "TWO.MID",
       append("MThd1234"), {{"ONE.MID", ""}, {"TWO.MID", "MThd1234" + std::string(990, '\0')}}},
      {"extended while the track is copied",
       ArchiveBuilder().add_with_length("GMID", "PAGE", before_page + "MThdabc", static_cast<std::int32_t>(before_page.size()) + 27).build(),
       Call::COPY_FILE_RANGE, "", append("APPENDED"), {{"PAGE.MID", "MThdabcAPPENDED" + std::string(12, '\0')}}},
      {"rewritten in place after the first search found no MThd, its length the same, its time a second later",
       ArchiveBuilder().add("GMID", "ONE", "").add("GMID", "TWO", std::string(8, 'x')).build(), Call::STAT, "TWO.MID",
       rewrite_a_second_later(560, "MThd"), {{"ONE.MID", ""}, {"TWO.MID", "MThdxxxx"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.clear();
    folder_.write("ORVANTIS.LFD", c.archive);
    std::filesystem::path archive = folder_ / "ORVANTIS.LFD";
    std::filesystem::last_write_time(
        archive, std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(archive)));
    bool changed = false;
    system_.before_call = [&](Call call, const std::string& name) {
      if (changed || call != c.when_call || name != c.when_name) return;
      changed = true;
      c.change(folder_);
    };
    ASSERT_EQ(run_walk(), 0);
    system_.before_call = nullptr;
    EXPECT_TRUE(changed);
    Files files = folder_.files();
    files.erase("ORVANTIS.LFD");
    EXPECT_EQ(files, c.expected);
  }
}

// The in-memory device keeps the stream it was given, whether it takes each
// write whole or, like a pipe, a few bytes of it at a time.
TEST(ExportToADevice, TheZeroTailArrivesAsZeros) {
  const std::string archive = ArchiveBuilder().add_with_length("GMID", "DEV", "xMThd-data", 700000).build();
  for (std::size_t max_write : {std::size_t{0}, std::size_t{7}}) {
    SCOPED_TRACE("bytes a write takes at most: " + std::to_string(max_write));
    MemoryPlatform system;
    system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
    system.files["DEV.MID"].device = true;
    system.max_write = max_write;
    ASSERT_EQ(run_extraction(system), 0);
    // The data, then zeros in blocks of the copy's buffer and a part of one.
    EXPECT_EQ(system.files["DEV.MID"].bytes, "MThd-data" + std::string(700000 - 10, '\0'));
  }
}

// An archive that is a device is read as a stream: one that gives a few bytes
// a read is read as one that gives each read whole.
TEST(ExportFromADevice, ReadsInPiecesLoseNothing) {
  const std::string archive = ArchiveBuilder().add("GMID", "DEV", "xMThd-data").build();
  std::vector<std::pair<std::string, std::string>> runs;  // the report and the track
  for (std::size_t max_transfer : {std::size_t{0}, std::size_t{3}}) {
    SCOPED_TRACE("bytes a read gives at most: " + std::to_string(max_transfer));
    MemoryPlatform system;
    system.files["ORVANTIS.LFD"].device = true;
    system.files["ORVANTIS.LFD"].input = archive;
    system.max_transfer = max_transfer;
    run_extraction(system);
    runs.emplace_back(system.standard_output, system.contents("DEV.MID"));
  }
  EXPECT_NE(runs[0].first.find("Processing entry 1 : GMIDDEV"), std::string::npos) << runs[0].first;
  EXPECT_EQ(runs[1], runs[0]);
}

// Files whose ids differ only beyond their first 64 bits (ReFS) are two
// files: a track is no copy of the archive open under another number.
TEST(ExportInMemory, FilesToldApartByTheirWholeId) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  MemoryPlatform system;
  system.wide_file_ids = true;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  EXPECT_EQ(run_extraction(system), 0);
  EXPECT_EQ(system.contents("ONE.MID"), "MThd1");
}

// Where the system tells no file apart from another (ids of all zeros, or of
// all ones on a share that cannot establish them), no track is taken for the
// archive, and a track made anew is not taken for another file: the name
// checks alone decide, and the run writes every track.
TEST(ExportInMemory, FilesThatTheSystemCannotTellApartAreNeverTheArchive) {
  const std::string archive =
      ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "TWO", "MThd2").add("GMID", "ONE", "MThd3").build();
  for (std::uint8_t id_byte : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
    SCOPED_TRACE("every id byte " + std::to_string(id_byte));
    MemoryPlatform system;
    system.every_file_id_byte = id_byte;
    system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
    EXPECT_EQ(run_extraction(system), 0) << system.standard_output;
    EXPECT_EQ(system.contents("ONE.MID"), "MThd3");
    EXPECT_EQ(system.contents("TWO.MID"), "MThd2");
    EXPECT_EQ(system.contents("ORVANTIS.LFD"), archive);
  }
}

// A track longer than the copy's buffer, at an offset that the system's copy
// does not take: every block of it arrives.
TEST(ExportInMemory, TrackLongerThanTheCopysBufferArrivesWhole) {
  std::string data = "MThd";
  for (int i = 0; data.size() < 600000; ++i) data += static_cast<char>('a' + i % 26);
  const std::string archive = ArchiveBuilder().add("GMID", "LONG", data).build();
  MemoryPlatform system;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  ASSERT_EQ(run_extraction(system), 0);
  EXPECT_EQ(system.calls_of(Call::COPY_FILE_RANGE), 0);
  EXPECT_TRUE(system.contents("LONG.MID") == data) << "the track differs";
}

// A track's name given to another file between the open that makes the file
// and the one that opens it again: refused, nothing left open, and the other
// file left as it is.
TEST(ExportInMemory, NameGivenToAnotherFileBetweenTheOpensIsRefused) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  MemoryPlatform system;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  system.after_close = [](MemoryPlatform& memory, const std::string& name) {
    if (name != "ONE.MID" || memory.files.at(name).id != 0) return;
    MemoryFile other;
    other.bytes = "another program's";
    other.size = static_cast<std::int64_t>(other.bytes.size());
    other.id = 1;
    memory.files[name] = other;
  };
  EXPECT_EQ(run_extraction(system), 2);
  EXPECT_EQ(system.standard_output,
            REPORT_HEAD + processing_line(1, "ONE", 5) + error_lines("Path/File access error", "0001:0002"));
  EXPECT_EQ(system.open_handles(), 0);
  EXPECT_EQ(system.contents("ONE.MID"), "another program's");
}

// A track name that the system takes as another file's alias (Windows' and
// FAT's short names) is no track's file: it is refused before anything is
// cut, and the tracks finished before stay.
TEST(ExportInMemory, TrackNameThatIsOnlyAnotherFilesAliasIsRefused) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "MYSONG~1", "MThd2").build();
  MemoryPlatform system;
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  system.files["My Song Collection.mid"] = MemoryFile{"the user's song", 15};
  system.aliases["MYSONG~1.MID"] = "My Song Collection.mid";
  EXPECT_EQ(run_extraction(system), 2);
  EXPECT_EQ(system.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "MYSONG~1", 5) +
                                        error_lines("Path/File access error", "0001:0002"));
  EXPECT_EQ(system.contents("My Song Collection.mid"), "the user's song");
  EXPECT_EQ(system.contents("ONE.MID"), "MThd1");
  EXPECT_EQ(system.files.size(), 3u);
  EXPECT_EQ(system.open_handles(), 0);
}

TEST_F(ExportInProcess, KernelCopyUsedOnlyWhereArchiveAndTrackShareTheirPlaceInAPage) {
  // The track starts at its first byte, so the kernel copies only where the
  // "MThd" starts a page of the archive: in one call, as this system copies
  // all that it is asked for at once.
  for (std::size_t mthd_offset : {4096u, 8192u, 4095u, 4097u, 6144u}) {
    SCOPED_TRACE("MThd at archive offset " + std::to_string(mthd_offset));
    const std::string track = "MThd" + std::string(9000, 't');
    folder_.write("ORVANTIS.LFD",
                  ArchiveBuilder().add("GMID", "SPOT", std::string(mthd_offset - 544, 'j') + track).build());
    int before = system_.calls_of(Call::COPY_FILE_RANGE);
    ASSERT_EQ(run_walk(), 0);
    EXPECT_EQ(system_.calls_of(Call::COPY_FILE_RANGE) - before, mthd_offset % 4096 == 0 ? 1 : 0);
    EXPECT_EQ(folder_.read("SPOT.MID"), track);
  }
}

// The zero tail past the archive's end is made by asking for the track's
// length, then extending the file. Either refused ends the run with the
// track's data kept and no file open.
TEST_F(ExportInProcess, RefusalsOfTheZeroTail) {
  struct Case {
    Call call;
    int error;
    std::string message;
  };
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add_with_length("GMID", "TAIL", "MThd", 5000).build());
  ASSERT_EQ(run_walk(), 0);
  ASSERT_EQ(folder_.read("TAIL.MID"), "MThd" + std::string(4996, '\0'));
  for (const Case& c : {Case{Call::FSTAT, EIO, "Device I/O error"}, Case{Call::FTRUNCATE, EFBIG, "Disk full"},
                        Case{Call::FTRUNCATE, ENOSPC, "Disk full"}, Case{Call::FTRUNCATE, EIO, "Device I/O error"}}) {
    SCOPED_TRACE(::testing::Message() << call_name(c.call) << " refused: " << std::strerror(c.error));
    std::filesystem::remove(folder_ / "TAIL.MID");
    // The last such call of a whole run is the zero tail's.
    system_.fail({});
    const int before = system_.calls_of(c.call);
    ASSERT_EQ(run_walk(), 0);
    const int last = system_.calls_of(c.call) - before;
    std::filesystem::remove(folder_ / "TAIL.MID");
    system_.fail({c.call, last, c.error});
    EXPECT_EQ(run_walk(), 2);
    EXPECT_EQ(system_.standard_output,
              REPORT_HEAD + processing_line(1, "TAIL", 5000) + error_lines(c.message, "0003:0002"));
    EXPECT_EQ(folder_.read("TAIL.MID"), "MThd");
    EXPECT_EQ(open_file_count(), 0);
  }
}

}  // namespace
}  // namespace orvantis::testing
