// How runs end: the error end's report, an error while files are closed, a
// reader of the report that goes away and a closed standard output.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "extraction/archive_walk.hpp"
#include "runtime/report_printer.hpp"
#include "runtime/run_control.hpp"
#include "support/file_layer_fixture.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

class RunEnds : public InFolder {};

TEST_F(RunEnds, PartlyPrintedLineStaysAndTheReportStartsOnANewLine) {
  std::optional<int> status = run([] {
    print_text("half a line");
    raise_run_error(61, ErrorLocation{0x0003, 0x0002});
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(system_.standard_output, "half a line" + error_lines("Disk full", "0003:0002"));
  EXPECT_EQ(current_error_number(), 61);
}

TEST_F(RunEnds, RefusedCloseInTheEndStepsTurnsTheEndIntoAnErrorEnd) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().signature("bad signature").build());
  system_.fail({Call::CLOSE, 1, EIO});
  std::optional<int> status = run([] { walk_archive(); });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(system_.standard_output, OPENING_LINE + BAD_SIGNATURE_LINE + error_lines("Device I/O error", "0004:0001"));
  EXPECT_EQ(open_file_count(), 0);
}

// The archive's close after the 32 visits refused: the error report stands
// where the closing banner would have.
TEST_F(RunEnds, RefusedCloseOfTheArchiveGivesNoBanner) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("TEXT", "WORDS", "no music").build());
  system_.fail({Call::CLOSE, 1, EIO});
  EXPECT_EQ(run([] { walk_archive(); }), 2);
  EXPECT_EQ(system_.standard_output, REPORT_HEAD + skip_lines_from(1) + error_lines("Device I/O error", "0004:0001"));
  EXPECT_EQ(open_file_count(), 0);
}

TEST(ReaderOfTheReport, GoingAwayDoesNotCutTheRunShort) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "TWO", "MThd2").build());
  RunOptions options;
  options.reader_gone = true;
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(folder.read("ONE.MID"), "MThd1");
  EXPECT_EQ(folder.read("TWO.MID"), "MThd2");
}

TEST(ClosedStandardOutput, NeverLetsTheReportIntoTheArchive) {
  TempFolder folder;
  std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  folder.write("ORVANTIS.LFD", archive);
  RunOptions options;
  options.output_closed = true;
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(folder.read("ORVANTIS.LFD"), archive);
  EXPECT_EQ(folder.read("ONE.MID"), "MThd1");
}

}  // namespace
}  // namespace orvantis::testing
