// The archive walk, end to end: the built program in a fresh folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

// Runs the built extractor in temporary folders and compares its output, exit status and the files
// left behind with exact expectations. Most tests build an archive in memory, write it through
// run_with, and assemble the expected report from the shared line helpers, in visit order. The
// cases cover ordinary walks, rejected signatures and directories, lengths that send the walk
// backwards or past the largest position, and the command line. Each test has its own fixture
// folder, but loops inside a test reuse it, so files from one pass are still there in the next.
class ArchiveWalk : public ::testing::Test {
 protected:
  // Writing under the same name again replaces the archive of an earlier pass; the name parameter
  // serves the letter-case test.
  ProgramRun run_with(const std::string& archive_bytes, const std::string& name = "ORVANTIS.LFD") {
    folder_.write(name, archive_bytes);
    return run_extractor(folder_.path());
  }

  TempFolder folder_;
};

TEST_F(ArchiveWalk, MixedArchiveReportsEveryVisit) {
  std::string archive = ArchiveBuilder()
                            .add("PLTT", "colours", std::string(30, 'p'))
                            .add("GMID", "intro", "MThd-one")
                            .add("TEXT", "credits", "")
                            .add("GMID", "BATTLE12", "MThd-two-longer")
                            .add("gmid", "lower", "MThd")
                            .add("GMIE", "near", "MThd")
                            .build();
  ProgramRun run = run_with(archive);
  // Only the type "GMID" in exactly these capitals is processed: "gmid" and "GMIE" are skipped
  // like any other type. Entry numbers count skipped entries too, so the second track is number 4,
  // and the visits after the last entry are reported as skips.
  EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_line(1) + processing_line(2, "intro", 8) + skip_line(3) +
                                     processing_line(4, "BATTLE12", 15) + skip_line(5) + skip_line(6) +
                                     skip_lines_from(7) + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.standard_error, "");
  // The run must leave the archive's own bytes unchanged.
  EXPECT_EQ(folder_.read("ORVANTIS.LFD"), archive);
}

TEST_F(ArchiveWalk, MissingArchiveIsCreatedEmpty) {
  ProgramRun run = run_extractor(folder_.path());
  EXPECT_EQ(run.standard_output, OPENING_LINE + BAD_SIGNATURE_LINE);
  EXPECT_EQ(run.exit_status, 1);
  // The absent archive is left behind as an empty file, which then fails the signature check.
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"ORVANTIS.LFD", ""}}));
}

// The archive, and a track that a file holds already, in any letter case:
// the track's file is replaced under its own spelling.
TEST_F(ArchiveWalk, ArchiveAndTrackNamesInAnyLetterCase) {
  std::string archive = ArchiveBuilder().add("GMID", "A", "MThd").add("GMID", "B", "MThd-b").build();
  // The old content is longer than the new track's six bytes, so leftovers would show if the file
  // were overwritten without being cut.
  folder_.write("b.Mid", "an older track");
  ProgramRun run = run_with(archive, "Orvantis.Lfd");
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "A", 4) + processing_line(2, "B", 6) +
                                     skip_lines_from(3) + CLOSING_BANNER_LINE);
  // The existing "b.Mid" keeps its spelling, while the new file gets the extension in capitals. An
  // exact map also rules out a second file for B.
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{
                                 {"Orvantis.Lfd", archive}, {"A.MID", "MThd"}, {"b.Mid", "MThd-b"}}));
}

// A track written again under a name of line-drawing characters and letters
// (of three and two bytes in UTF-8, where a folder's names are UTF-8)
// replaces the first one, as a track of any name does.
TEST_F(ArchiveWalk, TrackOfLineDrawingCharactersWrittenAgainReplacesTheFirst) {
  const std::string name = "\xC4\xCD\x82\xE0";  // the glyphs U+2500, U+2550, U+00E9, U+03B1
  std::string archive =
      ArchiveBuilder().add("GMID", name, "MThd-first").add("GMID", name, "MThd-second-longer").build();
  ProgramRun run = run_with(archive);
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, name, 10) + processing_line(2, name, 18) +
                                     skip_lines_from(3) + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
  std::map<std::string, std::string> files = folder_.files();
  files.erase("ORVANTIS.LFD");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files.begin()->second, "MThd-second-longer");
}

TEST_F(ArchiveWalk, BadSignatureEndsTheRun) {
  // Each signature is wrong in a different place, some by the case of a single letter, so the
  // comparison must cover all twelve bytes and respect case.
  for (std::string signature : {"rmapresource", "RMAPResource", "GMIDresource", "RMAPresourcE"}) {
    std::string archive = ArchiveBuilder().signature(signature).add("GMID", "A", "MThd").build();
    ProgramRun run = run_with(archive);
    EXPECT_EQ(run.standard_output, OPENING_LINE + BAD_SIGNATURE_LINE) << signature;
    EXPECT_EQ(run.exit_status, 1);
    // The archive itself is the one file.
    EXPECT_EQ(folder_.files().size(), 1u) << "nothing is exported";
  }
  // An empty file, and one that stops a byte short of the twelve-byte signature.
  for (std::string short_file : {std::string(""), std::string("RMAPresourc")}) {
    ProgramRun run = run_with(short_file);
    EXPECT_EQ(run.standard_output, OPENING_LINE + BAD_SIGNATURE_LINE);
    // A rejected file must be neither extended nor rewritten.
    EXPECT_EQ(folder_.read("ORVANTIS.LFD"), short_file);
  }
}

TEST_F(ArchiveWalk, OnlyADirectoryOf512BytesPasses) {
  // 511 and 513 miss by one, 496 and 1024 are still multiples of 16, and -512 has the right size
  // with the wrong sign, so only an exact comparison rejects them all.
  for (std::int32_t length : {0, 496, 511, 513, 1024, -512}) {
    ProgramRun run = run_with(ArchiveBuilder().directory_length(length).add("GMID", "A", "MThd").build());
    EXPECT_EQ(run.standard_output, OPENING_LINE + GOOD_SIGNATURE_LINE + BAD_DIRECTORY_LINE) << length;
    EXPECT_EQ(run.exit_status, 1);
  }
}

TEST_F(ArchiveWalk, FourteenByteArchiveReadsTheMissingBytesAsZeros) {
  // The explicit size is needed because the text contains a zero byte, where a plain C string
  // would end. After the twelve signature bytes come 00 02, the low half of a little-endian
  // length; with the two missing bytes read as zeros it is 0x200 = 512, and the directory check
  // passes.
  ProgramRun run = run_with(std::string("RMAPresource\x00\x02", 14));
  EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_lines_from(1) + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
}

TEST_F(ArchiveWalk, ExactlyThirtyTwoVisitsWhateverTheArchiveHolds) {
  ArchiveBuilder builder;
  // Thirty-two entries of a skipped type, with data of 1 to 32 bytes, use up all the visits.
  for (int i = 1; i <= 32; ++i) builder.add("TEXT", "T" + std::to_string(i), std::string(static_cast<std::size_t>(i), 't'));
  // The thirty-third entry would be exported if the walk went on, so the absence of its file shows
  // that the walk stopped.
  builder.add("GMID", "LATE", "MThd");
  ProgramRun run = run_with(builder.build());
  EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_lines_from(1) + CLOSING_BANNER_LINE);
  EXPECT_FALSE(folder_.files().contains("LATE.MID"));
}

TEST_F(ArchiveWalk, LengthMinusSixteenRevisitsTheSameHeader) {
  // A header takes 16 bytes, so a length of -16 leads from the end of the header back to its
  // start. The walk still ends, because the number of visits is fixed at 32.
  ProgramRun run = run_with(ArchiveBuilder().add_with_length("GMID", "LOOP", "MThd", -16).build());
  std::string visits;
  // The negative length is printed as it stands, under a new entry number each time.
  for (int entry = 1; entry <= 32; ++entry) visits += processing_line(entry, "LOOP", -16);
  EXPECT_EQ(run.standard_output, REPORT_HEAD + visits + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(folder_.read("LOOP.MID"), "");  // the data ends before it begins
}

TEST_F(ArchiveWalk, PositionBelowOneIsBadRecordNumber) {
  // -600 walks back before the first byte; 0x7FFFFFF0 wraps past the largest position.
  for (std::int32_t length : {-600, 0x7FFFFFF0}) {
    // Adding more than 15 to 0x7FFFFFF0 passes the 32-bit limit and gives a negative position, so
    // both lengths end in the same error.
    ProgramRun run = run_with(ArchiveBuilder().add_with_length("TEXT", "BACK", "", length).build());
    // The entry with the bad length is still reported; the error comes when the walk moves on. In
    // the location, 0002 is the operation and 0001 the file number.
    EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_line(1) + error_lines("Bad record number", "0002:0001"))
        << length;
    EXPECT_EQ(run.exit_status, 2);
  }
}

// The usage line, the archive's path written with the separator of the
// program's system.
std::string usage_words() {
  return std::string("Usage: orvantis-extract [--help | --version | FOLDER | FOLDER") +
         (program_path_style() == PathStyle::WINDOWS ? "\\" : "/") + "orvantis.lfd]\n";
}

// Anything but --help, --version, a folder or the archive in its folder is
// refused on standard error with status 2, before any file is touched: no
// archive is made where the program happened to be started. A path through
// a missing folder or through a file was not found, as a missing one was.
TEST_F(ArchiveWalk, OtherArgumentsAreRefusedAndTouchNothing) {
  folder_.write("NOTES.TXT", "notes");
  struct Case {
    std::vector<std::string> arguments;
    std::string says;
  };
  const std::string neither = "\" is neither --help, --version, a folder nor a file named orvantis.lfd;";
  for (const Case& c : {
           Case{{"--help", "other.lfd", "-v"}, "one argument at the most; nothing was done.\n"},
           Case{{"--version", "--help"}, "one argument at the most; nothing was done.\n"},
           Case{{"-h"}, "\"-h" + neither},
           Case{{"--HELP"}, "\"--HELP" + neither},
           Case{{""}, "\"" + neither},
           Case{{"-"}, "\"-" + neither},
           Case{{"no-such-folder"}, "\"no-such-folder\" was not found; nothing was done.\n"},
           Case{{"no-such-folder/orvantis.lfd"}, "\"no-such-folder/orvantis.lfd\" was not found; nothing was done.\n"},
           Case{{"no-such-folder/music"}, "\"no-such-folder/music\" was not found; nothing was done.\n"},
           Case{{"NOTES.TXT/orvantis.lfd"}, "\"NOTES.TXT/orvantis.lfd\" was not found; nothing was done.\n"},
           Case{{"NOTES.TXT/music"}, "\"NOTES.TXT/music\" was not found; nothing was done.\n"},
           Case{{"NOTES.TXT"}, "\"NOTES.TXT\" is neither a folder nor a file named orvantis.lfd; nothing was done.\n"},
       }) {
    const std::vector<std::string>& arguments = c.arguments;
    SCOPED_TRACE(::testing::PrintToString(arguments));
    RunOptions options;
    options.arguments = arguments;
    ProgramRun run = run_extractor(folder_.path(), options);
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(run.standard_error.rfind(words_as_written("orvantis-extract: " + c.says), 0), 0u) << run.standard_error;
    EXPECT_TRUE(run.standard_error.ends_with(words_as_written("\n" + usage_words())))
        << run.standard_error;
    EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"NOTES.TXT", "notes"}}));
  }
}

// A folder, or the archive's own path (as dropping it on the program gives),
// runs the whole run in the archive's folder: the tracks go beside the
// archive, and the folder the program was started in stays as it was.
TEST_F(ArchiveWalk, TheArchiveOrItsFolderAsTheArgument) {
  const std::string archive = ArchiveBuilder().add("GMID", "TUNE", "MThd-tune").build();
  // One report serves all cases: it must not depend on how the archive was named or where the
  // program started.
  const std::string report = REPORT_HEAD + processing_line(1, "TUNE", 9) + skip_lines_from(2) + CLOSING_BANNER_LINE;
  folder_.write("Orvantis.Lfd", archive);
  std::filesystem::create_directory(folder_.path() / "sub");
  std::ofstream(folder_.path() / "sub" / "ORVANTIS.LFD", std::ios::binary) << archive;
  struct Case {
    std::string argument;
    std::filesystem::path archive_folder;
  };
  // The first two cases reach the same archive, by its folder and by its path; the third has to
  // export into the subfolder.
  for (const Case& c : {Case{folder_.path().string(), folder_.path()},
                        Case{(folder_.path() / "Orvantis.Lfd").string(), folder_.path()},
                        Case{(folder_.path() / "sub" / "ORVANTIS.LFD").string(), folder_.path() / "sub"}}) {
    SCOPED_TRACE(c.argument);
    // A separate, empty start folder makes a track written to the wrong place visible.
    TempFolder started_in;
    RunOptions options;
    options.arguments = {c.argument};
    ProgramRun run = run_extractor(started_in.path(), options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output, report);
    EXPECT_EQ(run.standard_error, "");
    {
      // The inner block closes the stream before the track is removed below; some systems refuse
      // to delete an open file.
      std::ifstream track(c.archive_folder / "TUNE.MID", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(track), {}), "MThd-tune");
    }
    EXPECT_TRUE(std::filesystem::is_empty(started_in.path()));
    // The next case may use the same folder and must create the track itself.
    std::filesystem::remove(c.archive_folder / "TUNE.MID");
  }
  // A folder, or the archive in a folder with a one-letter name, given
  // relative to where the program starts.
  std::filesystem::create_directory(folder_.path() / "s");
  std::ofstream(folder_.path() / "s" / "orvantis.lfd", std::ios::binary) << archive;
  // These runs start in a folder that holds an archive of its own, so the absent TUNE.MID there
  // shows that the argument was followed and not the start folder.
  for (auto [argument, archive_folder] : {std::pair{"sub", "sub"}, std::pair{"s/orvantis.lfd", "s"}}) {
    SCOPED_TRACE(argument);
    RunOptions options;
    options.arguments = {argument};
    ProgramRun run = run_extractor(folder_.path(), options);
    EXPECT_EQ(run.standard_output, report);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / archive_folder / "TUNE.MID"));
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "TUNE.MID"));
  }
  // The archive's own name, where the program starts.
  RunOptions options;
  // With no folder part in the argument, the track must land in the start folder.
  options.arguments = {"Orvantis.Lfd"};
  ProgramRun run = run_extractor(folder_.path(), options);
  EXPECT_EQ(run.standard_output, report);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "TUNE.MID"));
}

TEST(CommandLine, HelpAndVersionAnswerAndTouchNoFile) {
  struct Case {
    const char* argument;
    std::vector<std::string> lines;  // lines the answer holds; the first one opens it
  };
  const std::string manual = "The manual: " ORVANTIS_MANUAL "\n";
  for (const Case& c : {Case{"--help", {usage_words(), "orvantis.lfd", "Exit status: 0", manual}},
                        Case{"--version", {"orvantis-extract 1.0\n"}}}) {
    SCOPED_TRACE(c.argument);
    TempFolder empty;
    RunOptions options;
    options.arguments = {c.argument};
    ProgramRun run = run_extractor(empty.path(), options);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.standard_output.rfind(words_as_written(c.lines.front()), 0), 0u) << run.standard_output;
    for (const std::string& line : c.lines) {
      EXPECT_NE(run.standard_output.find(words_as_written(line)), std::string::npos) << line;
    }
    EXPECT_EQ(run.standard_error, "");
    EXPECT_TRUE(std::filesystem::is_empty(empty.path()));
  }
}

}  // namespace
}  // namespace orvantis::testing
