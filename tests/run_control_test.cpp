// How runs end: the error end's report, an error while files are closed, a
// reader of the report that goes away and a closed standard output.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "extraction/archive_walk.hpp"
#include "runtime/report_printer.hpp"
#include "runtime/run_control.hpp"
#include "support/file_layer_fixture.hpp"
#include "support/memory_platform.hpp"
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
}

// The archive's close refused, after a rejected signature or after the 32
// visits: the end becomes an error end, whose report stands where the
// closing banner would have, and no file is left open.
TEST_F(RunEnds, RefusedCloseOfTheArchiveTurnsTheEndIntoAnErrorEnd) {
  struct Case {
    const char* what;
    std::string archive;
    std::string report_before_the_error;
  };
  for (const Case& c : {
           Case{"rejected signature", ArchiveBuilder().signature("bad signature").build(),
                OPENING_LINE + BAD_SIGNATURE_LINE},
           Case{"after the 32 visits", ArchiveBuilder().add("TEXT", "WORDS", "no music").build(),
                REPORT_HEAD + skip_lines_from(1)},
       }) {
    SCOPED_TRACE(c.what);
    folder_.write("ORVANTIS.LFD", c.archive);
    system_.fail({Call::CLOSE, 1, EIO});
    EXPECT_EQ(run_walk(), 2);
    EXPECT_EQ(system_.standard_output, c.report_before_the_error + error_lines("Device I/O error", "0004:0001"));
    EXPECT_EQ(open_file_count(), 0);
  }
}

// At an error end with two files open and every close refused, each file is
// closed all the same, and each refusal adds its own report after the
// error's, in the order the files were opened.
TEST_F(RunEnds, EveryRefusedCloseAtTheEndGivesItsOwnReport) {
  int closes_before_the_end = 0;
  std::optional<int> status = run([&] {
    open_binary("FIRST.BIN", 3, true);
    open_binary("SECOND.BIN", 1, true);
    closes_before_the_end = system_.calls_of(Call::CLOSE);
    system_.fail({Call::CLOSE, 1, EIO, FaultPlan::FROM_THEN_ON});
    raise_run_error(61, ErrorLocation{0x0003, 0x0003});
  });
  EXPECT_EQ(status, 2);
  EXPECT_EQ(system_.standard_output, error_lines("Disk full", "0003:0003") +
                                         error_lines("Device I/O error", "0004:0003") +
                                         error_lines("Device I/O error", "0004:0001"));
  EXPECT_EQ(open_file_count(), 0);
  EXPECT_EQ(system_.calls_of(Call::CLOSE) - closes_before_the_end, 2);
}

// Where the console was made for this run alone (started from Explorer), it
// goes away with the run: every end waits for a key, so that the report can
// be read. Elsewhere only an error end does, and only with a person at the
// console on both sides: a report redirected from a terminal gets no
// prompt, and nothing waits.
TEST_F(RunEnds, EveryEndPromptsInAConsoleOfTheRunsOwn) {
  const std::string prompt = "\r\nHit any key to return to system\r\n";
  struct Case {
    const char* what;
    std::string archive;
    bool output_is_terminal, input_is_terminal, console_of_own;
    bool prompted;
  };
  const std::string good = ArchiveBuilder().add("TEXT", "WORDS", "").build();
  const std::string rejected = ArchiveBuilder().signature("bad signature").build();
  const std::string failing = ArchiveBuilder().add("GMID", ".", "MThd").build();  // a refused track name
  for (const Case& c : {
           Case{"closing banner, own console", good, true, true, true, true},
           Case{"rejected archive, own console", rejected, true, true, true, true},
           Case{"closing banner, a console shared with others", good, true, true, false, false},
           Case{"own console, standard input redirected", good, true, false, true, false},
           Case{"own console, standard output redirected", good, false, true, true, false},
           Case{"error end at a terminal", failing, true, true, false, true},
           Case{"error end typed at a terminal, report redirected", failing, false, true, false, false},
           Case{"error end, standard input redirected", failing, true, false, false, false},
       }) {
    SCOPED_TRACE(c.what);
    folder_.write("ORVANTIS.LFD", c.archive);
    system_.output_is_terminal = c.output_is_terminal;
    system_.input_is_terminal = c.input_is_terminal;
    system_.console_of_own = c.console_of_own;
    system_.variables = {{"TERM", "dumb"}};
    int waits = system_.calls_of(Call::WAIT_FOR_KEY);
    const std::int64_t slept = system_.slept_milliseconds;
    run_walk();
    EXPECT_EQ(system_.calls_of(Call::WAIT_FOR_KEY) - waits, c.prompted ? 1 : 0);
    // A key counts from a quarter of a second after the prompt on.
    EXPECT_EQ(system_.slept_milliseconds - slept, c.prompted ? 250 : 0);
    const std::string& out = system_.standard_output;
    EXPECT_EQ(out.size() >= prompt.size() && out.compare(out.size() - prompt.size(), prompt.size(), prompt) == 0,
              c.prompted)
        << out;
  }
}

// A command line refused before the run: its reason on standard error, and
// in a console made for this run alone with a person at it (a start from
// Explorer, a drop on the program) the end prompt, so that the window does
// not close before the reason is read. Elsewhere nothing waits.
TEST(RefusedCommand, PromptsOnlyInAConsoleOfTheRunsOwn) {
  struct Case {
    const char* what;
    bool console_of_own, input_is_terminal, error_is_terminal;
    bool prompted;
  };
  for (const Case& c : {
           Case{"own console", true, true, true, true},
           Case{"a console shared with others", false, true, true, false},
           Case{"own console, standard input redirected", true, false, true, false},
           Case{"own console, standard error redirected", true, true, false, false},
       }) {
    SCOPED_TRACE(c.what);
    MemoryPlatform system;
    system.console_of_own = c.console_of_own;
    system.input_is_terminal = c.input_is_terminal;
    system.error_is_terminal = c.error_is_terminal;
    EXPECT_EQ(end_refused_command(system, "orvantis-extract: why\n"), EXIT_RUN_ERROR);
    const std::string prompt = "\r\nHit any key to return to system\r\n";
    EXPECT_EQ(system.standard_error, c.prompted ? "orvantis-extract: why\n" + prompt : "orvantis-extract: why\n");
    EXPECT_EQ(system.calls_of(Call::WAIT_FOR_KEY), c.prompted ? 1 : 0);
    // Ctrl-C at the prompt is a key: the system's own handling, which would
    // end the process, is off while it waits, and given back after.
    EXPECT_EQ(system.keys_awaited_with_interrupts_ignored, c.prompted ? 1 : 0);
    EXPECT_FALSE(system.interrupts_ignored);
    EXPECT_EQ(system.slept_milliseconds, c.prompted ? 250 : 0);
    EXPECT_EQ(system.standard_output, "");
  }
}

// A refusal and its end prompt are words, not the report: they go out as the
// system writes text (on Windows, CR LF to a file; UTF-16 to a console,
// shown under Wine), the prompt's own CR LF kept as it is.
TEST(RefusedCommand, RefusalAndPromptAreWrittenAsTheSystemsText) {
  MemoryPlatform system;
  system.style_of_paths = PathStyle::WINDOWS;
  system.console_of_own = true;
  system.input_is_terminal = true;
  system.error_is_terminal = true;
  EXPECT_EQ(end_refused_command(system, "orvantis-extract: \"N\xC3\xB6t\" why\nUsage: u\n"), EXIT_RUN_ERROR);
  EXPECT_EQ(system.standard_error,
            "orvantis-extract: \"N\xC3\xB6t\" why\r\nUsage: u\r\n\r\nHit any key to return to system\r\n");
  EXPECT_EQ(system.words, system.standard_error);  // every byte of it went out as words
  EXPECT_EQ(system.standard_output, "");
}

// Ctrl-C is ignored from the run's start to its end, and given back then to
// whatever runs the program.
TEST_F(RunEnds, CtrlCIsIgnoredOnlyWhileTheRunLasts) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("TEXT", "WORDS", "").build());
  bool ignored_during_the_run = false;
  EXPECT_EQ(run_to_end([&] {
              ignored_during_the_run = system_.interrupts_ignored;
              return walk_archive();
            }),
            0);
  EXPECT_TRUE(ignored_during_the_run);
  EXPECT_FALSE(system_.interrupts_ignored);
}

// The run settles its current folder once, before it looks at the folder or
// opens a file, so that every name of the run is taken from the folder that
// the settling chose (on Windows, a deep folder's short path).
TEST(RunStart, SettlesTheCurrentFolderOnceBeforeAnyFileCall) {
  MemoryPlatform system;
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").build();
  system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
  EXPECT_EQ(run_extraction(system, DEFAULT_SEARCH_BLOCK_SIZE), 0);
  EXPECT_EQ(system.folder_settled_after, std::vector<std::size_t>{0});
  EXPECT_FALSE(system.trace.empty());
  EXPECT_EQ(system.contents("ONE.MID"), "MThd1");
}

// Standard output that takes a few bytes a write, or whose write a signal
// cuts short, still gets every byte of the report.
TEST_F(RunEnds, ShortAndInterruptedWritesToStandardOutputLoseNothing) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").build());
  run_walk();
  const std::string whole = system_.standard_output;
  for (auto [piece, interruptions] : {std::pair{std::size_t{1}, 0}, std::pair{std::size_t{3}, 0},
                                      std::pair{std::size_t{0}, 5}, std::pair{std::size_t{2}, 3}}) {
    SCOPED_TRACE(::testing::Message() << piece << " bytes a write, " << interruptions << " interruptions");
    system_.standard_output_piece = piece;
    system_.standard_output_interruptions = interruptions;
    run_walk();
    EXPECT_EQ(system_.standard_output, whole);
  }
  system_.standard_output_piece = 0;
  system_.standard_output_interruptions = 0;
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
