// How runs end: the error end's report, an error while files are closed, and
// a division-error signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>

#include "extraction/archive_walk.hpp"
#include "runtime/report_printer.hpp"
#include "runtime/run_control.hpp"
#include "support/file_layer_fixture.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "tools/archive_builder.hpp"
#ifndef _WIN32
#include "posix/support/held_archive.hpp"
#endif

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

#ifndef _WIN32  // descriptors and signals are POSIX's
int open_descriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

TEST_F(RunEnds, EveryFileIsClosedAfterAnError) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "TWO", "MThd2").build());
  int before = open_descriptors();
  system_.fail({Call::OPEN, 5, EIO});  // the second track's reopen, after its create
  std::optional<int> status = run([] { walk_archive(); });
  EXPECT_EQ(status, 2);
  EXPECT_NE(system_.standard_output.find(error_lines("Device I/O error", "0001:0002")), std::string::npos);
  EXPECT_EQ(open_file_count(), 0);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(folder_.read("ONE.MID"), "MThd1");
  EXPECT_EQ(folder_.read("TWO.MID"), "");
}

TEST(DivisionErrorSignal, EndsTheRunWithItsReport) {
  TempFolder folder;
  HeldArchive archive(folder.path());  // the run waits for the archive's second visit
  archive.release("RMAPresource" + tools::int32_bytes(512) + tools::resource_header("GMID", "SLOW", 0));
  bool blocked = false;
  RunOptions options;
  options.while_running = [&](int pid) {
    blocked = wait_until_blocked_in(pid, TERMINAL_READ);
    ::kill(pid, blocked ? SIGFPE : SIGKILL);
  };
  ProgramRun run = run_extractor(folder.path(), options);
  ASSERT_TRUE(blocked);
  EXPECT_EQ(run.standard_output,
            REPORT_HEAD + processing_line(1, "SLOW", 0) + error_lines("Division by zero", "0000:0000"));
  EXPECT_EQ(run.exit_status, 2);
}

#endif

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
