// How runs end where descriptors and signals are POSIX's: no descriptor of
// the run is left open after an error, and a division-error signal ends the
// run with its report.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

#include "extraction/archive_walk.hpp"
#include "posix/support/held_archive.hpp"
#include "posix/support/process_wait.hpp"
#include "runtime/run_control.hpp"
#include "support/file_layer_fixture.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

class Descriptors : public InFolder {};

// A file that the system opens while a standard descriptor is closed never
// takes that descriptor's place, where the report or the prompt would reach
// it: each of the system's opens and folder listings gives a descriptor above
// 2, with no mount namespace or /dev/null needed to show it.
TEST_F(Descriptors, NewFilesNeverTakeAStandardDescriptor) {
  folder_.write("HERE.BIN", "here");
  Platform& real = system_platform();
  for (const std::vector<int>& closed : {std::vector<int>{0}, std::vector<int>{2}, std::vector<int>{0, 1, 2}}) {
    SCOPED_TRACE("descriptors closed from " + std::to_string(closed.front()) + ", " +
                 std::to_string(closed.size()) + " of them");
    std::vector<int> saved;
    for (int standard : closed) saved.push_back(::dup(standard));
    ASSERT_GE(*std::min_element(saved.begin(), saved.end()), 0);
    for (int standard : closed) ::close(standard);
    SysResult opened = real.open("HERE.BIN", OpenRequest{.access = Access::READ_ONLY});
    SysResult created = real.open("NEW.BIN", OpenRequest{.access = Access::WRITE_ONLY, .create = true});
    int free_now = ::dup(saved.front());  // the lowest free descriptor: the first closed one, if nothing took it
    std::vector<std::string> names;
    SysResult listed = real.list_folder(names);
    ::close(free_now);  // before the standard ones come back: it may be one of their numbers
    for (std::size_t i = 0; i < closed.size(); ++i) {
      ::dup2(saved[i], closed[i]);
      ::close(saved[i]);
    }
    EXPECT_FALSE(opened.failed());
    EXPECT_FALSE(created.failed());
    EXPECT_FALSE(listed.failed());
    EXPECT_GT(opened.handle(), 2);
    EXPECT_GT(created.handle(), 2);
    EXPECT_EQ(free_now, closed.front()) << "a descriptor of the system's calls stayed in the standard one's place";
    if (!opened.failed()) real.close(opened.handle());
    if (!created.failed()) real.close(created.handle());
    std::filesystem::remove(folder_ / "NEW.BIN");
  }
}

int open_descriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

// However a track's open ends, refused or made anew, and whatever error ends
// the run, no descriptor of the run is left open, and the tracks finished
// before stay.
TEST_F(Descriptors, NoneLeftOpenWhateverEndsTheRun) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "TWO", "MThd2").build();
  struct Case {
    const char* what;
    std::function<void(TempFolder& folder, TempFolder& elsewhere, RecordingPlatform& system)> prepare;
    int exit_status;
    std::map<std::string, std::string> tracks;  // the files left beside the archive
  };
  const std::vector<Case> cases = {
      {"the archive hard-linked under a track's name",
       [](TempFolder& folder, TempFolder&, RecordingPlatform&) {
         std::filesystem::create_hard_link(folder / "ORVANTIS.LFD", folder / "TWO.MID");
       },
       2,
       {{"ONE.MID", "MThd1"}, {"TWO.MID", archive}}},
      {"a track made anew for the other names of its file",
       [](TempFolder& folder, TempFolder& elsewhere, RecordingPlatform&) {
         elsewhere.write("KEEP", "someone else's");
         std::filesystem::create_hard_link(elsewhere / "KEEP", folder / "TWO.MID");
       },
       0,
       {{"ONE.MID", "MThd1"}, {"TWO.MID", "MThd2"}}},
      {"an older track whose cut is refused",
       [](TempFolder& folder, TempFolder&, RecordingPlatform& system) {
         folder.write("ONE.MID", "older and longer");
         system.fail({Call::FTRUNCATE, 1, EIO});
       },
       2,
       {{"ONE.MID", "older and longer"}}},
      {"the second track's reopen refused, after its create",
       [](TempFolder&, TempFolder&, RecordingPlatform& system) { system.fail({Call::OPEN, 5, EIO}); },
       2,
       {{"ONE.MID", "MThd1"}, {"TWO.MID", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.clear();
    folder_.write("ORVANTIS.LFD", archive);
    TempFolder elsewhere;
    c.prepare(folder_, elsewhere, system_);
    int before = open_descriptors();
    EXPECT_EQ(run_walk(), c.exit_status);
    EXPECT_EQ(open_file_count(), 0);
    EXPECT_EQ(open_descriptors(), before);
    std::map<std::string, std::string> files = folder_.files();
    EXPECT_EQ(files["ORVANTIS.LFD"], archive);
    files.erase("ORVANTIS.LFD");
    EXPECT_EQ(files, c.tracks);
    system_.fail({});
  }
}

// With standard input and error closed, the run's start opens the null
// device in their places, so that no file of the run can become one of them.
TEST(StandardHandles, ClosedStandardHandlesAreRefilledWithTheNullDevice) {
  if (PROGRAM_UNDER_NODE) GTEST_SKIP() << NODE_FILLS_STANDARD_HANDLES;
  TempFolder folder;
  HeldArchive archive(folder.path());  // the run waits at its first read
  RunOptions options;
  options.in_child = [] {
    ::close(0);
    ::close(2);
  };
  std::string standard_input, standard_error;
  options.while_running = [&](int pid) {
    if (wait_until_blocked_in(pid, TERMINAL_READ)) {
      for (auto [handle, target] : {std::pair{0, &standard_input}, std::pair{2, &standard_error}}) {
        char link[256] = {};
        std::string fd = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(handle);
        ssize_t length = ::readlink(fd.c_str(), link, sizeof link - 1);
        if (length > 0) target->assign(link, static_cast<std::size_t>(length));
      }
    }
    archive.release("not an archive at all, so the run ends");
  };
  ProgramRun run = run_extractor(folder.path(), options);
  EXPECT_EQ(standard_input, "/dev/null");
  EXPECT_EQ(standard_error, "/dev/null");
  EXPECT_EQ(run.exit_status, 1);
}

// A division-error signal ends the run with its report; where the report
// cannot be written (the reader of standard output gone away), the write
// gives up and the process still ends, with status 2.
TEST(DivisionErrorSignal, EndsTheRunWithItsReport) {
  if (PROGRAM_UNDER_NODE) GTEST_SKIP() << NODE_HAS_NO_DIVISION_SIGNAL;
  for (bool reader_gone : {false, true}) {
    SCOPED_TRACE(reader_gone ? "the reader of standard output gone away" : "the report read");
    TempFolder folder;
    HeldArchive archive(folder.path());  // the run waits for the archive's second visit
    archive.release("RMAPresource" + tools::int32_bytes(512) + tools::resource_header("GMID", "SLOW", 0));
    bool blocked = false;
    RunOptions options;
    options.reader_gone = reader_gone;
    options.time_limit = std::chrono::seconds(20);
    options.while_running = [&](int pid) {
      blocked = wait_until_blocked_in(pid, TERMINAL_READ);
      ::kill(pid, blocked ? SIGFPE : SIGKILL);
    };
    ProgramRun run = run_extractor(folder.path(), options);
    ASSERT_TRUE(blocked);
    EXPECT_FALSE(run.timed_out);
    if (!reader_gone) {
      EXPECT_EQ(run.standard_output,
                REPORT_HEAD + processing_line(1, "SLOW", 0) + error_lines("Division by zero", "0000:0000"));
    }
    EXPECT_EQ(run.exit_status, 2);
  }
}

}  // namespace
}  // namespace orvantis::testing
