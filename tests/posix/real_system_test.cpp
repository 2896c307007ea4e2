// Failures of the real system, end to end: a full disk, a file size limit,
// what another user may not do, a read-only mount. Cases the machine cannot
// set up are skipped with the reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix/posix_platform.hpp"
#include "posix/support/mount_namespace.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;
using Files = std::map<std::string, std::string>;

// The four tag bytes count towards the size, so music('1', 3000) is "MThd" and 2996 fill bytes. A
// size below 4 would wrap the unsigned subtraction.
std::string music(char fill, std::size_t size) { return "MThd" + std::string(size - 4, fill); }

constexpr uid_t NOBODY = 65534;

class RealSystem : public ::testing::Test {
 protected:
  // Keeps a copy of the bytes, so that a test can check afterwards that the run left the archive
  // as it was.
  void write_archive(const std::string& bytes) {
    archive_ = bytes;
    folder_.write("ORVANTIS.LFD", bytes);
  }
  // Options that run the program as the user nobody, from a copy where that
  // user can reach it, wherever the checkout is (a clone in root's own folder
  // is out of others' reach).
  RunOptions as_nobody() {
    ::chmod(reachable_.path().c_str(), 0755);
    const std::filesystem::path program = reachable_ / "orvantis-extract";
    // Copied on the first call only; later calls in the same test, one for each case of a loop,
    // reuse the file.
    if (!std::filesystem::exists(program)) std::filesystem::copy_file(ORVANTIS_EXTRACT_BINARY, program);
    ::chmod(program.c_str(), 0755);
    RunOptions options;
    // setpriv changes the ids and then starts the program in its own place. Without --clear-groups
    // the run would keep root's supplementary groups, and with them access that nobody lacks.
    options.wrapper = {"setpriv", "--reuid=" + std::to_string(NOBODY), "--regid=" + std::to_string(NOBODY),
                       "--clear-groups"};
    // No shell splits the wrapper, so each word of the emulator's command line has to become an
    // argument of its own, ahead of the program's path.
    std::istringstream emulator(ORVANTIS_EMULATOR);
    for (std::string word; emulator >> word;) options.wrapper.push_back(word);
    options.program = program.string();
    return options;
  }
  TempFolder folder_;
  std::string archive_;

 private:
  // Kept apart from folder_, so that the program's copy never shows up in folder_.files().
  TempFolder reachable_;
};

TEST_F(RealSystem, FileSizeLimitIsADiskFullAndKeepsTheBytesWritten) {
  std::string first = music('1', 3000);
  std::string second = music('2', 100000);
  write_archive(ArchiveBuilder().add("GMID", "FIRST", first).add("GMID", "SECOND", second).build());
  RunOptions options;
  // Runs between fork and exec: the limit and the signal's disposition carry over into the
  // program, while the test process keeps its own.
  options.in_child = [] {
    ::signal(SIGXFSZ, SIG_DFL);  // the program ignores it itself
    // The limit holds for each file, not for their sum: FIRST with 3000 bytes fits, and SECOND
    // with 100000 is cut at byte 20000.
    rlimit limit{20000, 20000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  ProgramRun run = run_extractor(folder_.path(), options);
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "FIRST", 3000) + processing_line(2, "SECOND", 100000) +
                                     error_lines("Disk full", "0003:0002"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(folder_.read("FIRST.MID"), first);
  EXPECT_EQ(folder_.read("SECOND.MID"), second.substr(0, 20000));
  EXPECT_EQ(folder_.read("ORVANTIS.LFD"), archive_);
}

TEST_F(RealSystem, FullTmpfsDuringATrack) {
  if (!mount_namespaces_work()) GTEST_SKIP() << NO_MOUNT_NAMESPACE;
  std::string first = music('1', 3000);
  std::string second = music('2', 300000);
  write_archive(ArchiveBuilder().add("GMID", "FIRST", first).add("GMID", "SECOND", second).build());
  // The mount point has to exist before the script runs. The script copies the tracks back out
  // because the tmpfs goes away with its namespace, and saves the status first because cp would
  // replace it.
  std::filesystem::create_directory(folder_ / "disk");
  RunOptions options;
  // A 512 KiB file system holding the archive (about 300 KiB); the tracks run it full.
  run_in_mount_namespace(options,
                         "mount -t tmpfs -o size=512k none disk && cp ORVANTIS.LFD disk/ && cd disk && \"$0\"; "
                         "status=$?; cp FIRST.MID SECOND.MID .. 2>/dev/null; exit $status");
  ProgramRun run = run_extractor(folder_.path(), options);
  EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "FIRST", 3000) + processing_line(2, "SECOND", 300000) +
                                     error_lines("Disk full", "0003:0002"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(folder_.read("FIRST.MID"), first);
  // Where the cut falls depends on the archive's overhead and the file system's pages, so only a
  // non-empty, proper prefix of the track is asked for. Of 524288 bytes the archive takes over
  // 303000, which leaves too little for SECOND's 300000.
  std::string partial = folder_.read("SECOND.MID");
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), second.size());
  EXPECT_EQ(second.compare(0, partial.size(), partial), 0);
}

TEST_F(RealSystem, AsAnUnprivilegedUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  struct Case {
    const char* what;
    // Set after prepare has run and only for the length of the run.
    mode_t folder_mode;
    std::function<void(const TempFolder&)> prepare;
    std::string report;
    int exit_status;
    // The folder's whole content after the run, the archive included, so a stray file fails the
    // case too.
    Files files;
  };
  // Has to come before the table, whose cases copy archive_ into their expected files.
  write_archive(ArchiveBuilder().add("GMID", "ONE", "MThd1").build());
  const std::vector<Case> cases = {
      {"a folder the user may not write to", 0555, [](const TempFolder&) {},
       REPORT_HEAD + processing_line(1, "ONE", 5) + error_lines("Path/File access error", "0001:0002"), 2,
       {{"ORVANTIS.LFD", archive_}}},
      {"a track the user may write but not read: opened for writing only", 0777,
       [&](const TempFolder& folder) {
         // 16 bytes where the new track has 5: an open that did not cut the old file would leave
         // its tail behind "MThd1".
         folder.write("ONE.MID", "older and longer");
         ASSERT_EQ(::chown((folder / "ONE.MID").c_str(), NOBODY, NOBODY), 0);
         ::chmod((folder / "ONE.MID").c_str(), 0222);
       },
       REPORT_HEAD + processing_line(1, "ONE", 5) + skip_lines_from(2) + CLOSING_BANNER_LINE, 0,
       {{"ORVANTIS.LFD", archive_}, {"ONE.MID", "MThd1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A track left by one case would otherwise be there for the next; removing a missing file is
    // no error.
    std::filesystem::remove(folder_ / "ONE.MID");
    c.prepare(folder_);
    ::chmod(folder_.path().c_str(), c.folder_mode);
    // The mode goes back to 0700 straight after the run, before the skip below can leave the test.
    ProgramRun run = run_extractor(folder_.path(), as_nobody());
    ::chmod(folder_.path().c_str(), 0700);
    // run_extractor's child ends with 126 when it cannot enter the folder and with 127 when
    // setpriv cannot be started. The skip leaves the whole test, remaining cases included.
    if (run.exit_status == 126 || run.exit_status == 127) GTEST_SKIP() << "the program cannot be run as nobody here";
    EXPECT_EQ(run.standard_output, c.report);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(folder_.files(), c.files);
  }
}

// A folder given as the argument that the user may see but not enter: the
// refusal says so, and the run does not happen in the folder the program was
// started in, where it would have made an empty archive.
TEST_F(RealSystem, FolderArgumentThatTheUserMayNotEnterIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to run the program as another user";
  write_archive(ArchiveBuilder().add("GMID", "ONE", "MThd1").build());
  // Open to everyone for writing, so that an archive made here by mistake would succeed and be
  // seen. The other folder gets 0666, which lacks the execute bit that entering needs.
  TempFolder started_in;
  ::chmod(started_in.path().c_str(), 0777);
  ::chmod(folder_.path().c_str(), 0666);
  RunOptions options = as_nobody();
  options.arguments = {folder_.path().string()};
  ProgramRun run = run_extractor(started_in.path(), options);
  ::chmod(folder_.path().c_str(), 0700);
  if (run.exit_status == 126 || run.exit_status == 127) GTEST_SKIP() << "the program cannot be run as nobody here";
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.standard_output, "");
  // rfind with position 0 can match only at the very start, so this asks that standard error
  // begins with the message and lets more text follow.
  EXPECT_EQ(run.standard_error.rfind("orvantis-extract: the folder \"" + folder_.path().string() +
                                         "\" cannot be entered: access is denied; nothing was done.\n",
                                     0),
            0u)
      << run.standard_error;
  EXPECT_EQ(started_in.files(), Files{});
  EXPECT_EQ(folder_.files(), (Files{{"ORVANTIS.LFD", archive_}}));
}

TEST_F(RealSystem, ReadOnlyMountGivesPermissionDeniedAtTheFirstTrack) {
  if (!mount_namespaces_work()) GTEST_SKIP() << NO_MOUNT_NAMESPACE;
  // TEXT comes first and is only skipped, so the first file to be created is that of resource 2.
  write_archive(ArchiveBuilder().add("TEXT", "WORDS", "hello").add("GMID", "ONE", "MThd1").build());
  RunOptions options;
  // Read-only is set on a mount, so the folder is first bound onto itself. The shell still stands
  // in the writable folder beneath, and cd "$PWD" moves it onto the new mount.
  run_in_mount_namespace(options, "mount --bind . . && mount -o remount,ro,bind . . && cd \"$PWD\" && exec \"$0\"");
  ProgramRun run = run_extractor(folder_.path(), options);
  EXPECT_EQ(run.standard_output, REPORT_HEAD + skip_line(1) + processing_line(2, "ONE", 5) +
                                     error_lines("Permission denied", "0001:0002"));
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(folder_.files(), (Files{{"ORVANTIS.LFD", archive_}}));
}

// The folder's listing gives its entries' names alone, whatever the list held
// before, "." and ".." left out.
TEST(PosixListing, GivesTheFolderEntriesAlone) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", "archive");
  folder.write("one.mid", "MThd");
  std::filesystem::create_directory(folder / "SUB");
  // list_folder takes no path and lists the current folder. Declared after folder, this object is
  // destroyed before it.
  CurrentFolder here(folder.path());
  PosixPlatform system;
  std::vector<std::string> names{"LEFT.OVER"};
  ASSERT_FALSE(system.list_folder(names).failed());
  // A directory's order is unspecified. Sorting goes by byte value, so "SUB" comes before
  // "one.mid".
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ORVANTIS.LFD", "SUB", "one.mid"}));
}

}  // namespace
}  // namespace orvantis::testing
