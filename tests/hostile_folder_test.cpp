// Folders that someone else prepared, end to end: links, FIFOs and sockets
// under the archive's or a track's name, and on Windows read-only files and
// folders there. The archive is never written, nothing outside the folder
// changes, and no entry makes the run wait.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "support/links.hpp"
#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Whether symbolic links can be made here at all.
bool symbolic_links_work() {
  TempFolder probe;
  return make_symbolic_link(probe / "TARGET", probe / "LINK");
}

#ifndef _WIN32
void make_fifo(const fs::path& path, mode_t mode) {
  if (::mkfifo(path.c_str(), mode) != 0) throw std::runtime_error("mkfifo");
}

bool mount_namespaces_work() { return std::system("unshare -m true >/dev/null 2>&1") == 0; }

void make_socket(const fs::path& path) {
  int handle = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::bind(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("bind");
  }
  ::close(handle);  // the entry stays, with nobody listening
}
#else
void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}
#endif

TEST(HostileFolder, EntriesUnderTheArchiveOrATrackName) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build();
  const std::string two_tracks = REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5);
  const std::string refused_track = two_tracks + error_lines("Path/File access error", "0001:0002");
  const std::string refused_archive = OPENING_LINE + error_lines("Path/File access error", "0001:0001");
  const std::string completed = two_tracks + skip_lines_from(3) + CLOSING_BANNER_LINE;
  struct Case {
    const char* what;
    std::function<void(const TempFolder& folder, const TempFolder& elsewhere)> prepare;
    std::string report;
    int exit_status;
    Files folder;  // every plain file of the folder afterwards, links followed
    Files elsewhere;
    // Standard output closed, in a private mount namespace whose /dev is an
    // empty tmpfs, so that /dev/null cannot be opened in its place.
    bool output_closed_without_dev_null = false;
    bool needs_symbolic_links = false;
  };
  const std::vector<Case> cases = {
      {"the archive hard-linked under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         fs::create_hard_link(folder / "ORVANTIS.LFD", folder / "INTRO.MID");
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"INTRO.MID", archive}, {"ONE.MID", "MThd1"}}, {}},
      {"the archive a symbolic link to a file a track would replace",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("INTRO.MID", archive);
         make_symbolic_link("INTRO.MID", folder / "orvantis.lfd");
       },
       refused_track, 2, {{"orvantis.lfd", archive}, {"INTRO.MID", archive}, {"ONE.MID", "MThd1"}}, {}, false, true},
      {"the archive a symbolic link into another folder, where a track has another name",
       [&](const TempFolder& folder, const TempFolder& elsewhere) {
         elsewhere.write("ARCHIVE", archive);
         make_symbolic_link(elsewhere / "ARCHIVE", folder / "orvantis.lfd");
         fs::create_hard_link(elsewhere / "ARCHIVE", folder / "ONE.MID");
       },
       REPORT_HEAD + processing_line(1, "ONE", 5) + error_lines("Path/File access error", "0001:0002"), 2,
       {{"orvantis.lfd", archive}, {"ONE.MID", archive}}, {{"ARCHIVE", archive}}, false, true},
      {"a track name hard-linked to a file elsewhere is replaced anew",
       [&](const TempFolder& folder, const TempFolder& elsewhere) {
         folder.write("ORVANTIS.LFD", archive);
         elsewhere.write("KEEP", "someone else's bytes");
         fs::create_hard_link(elsewhere / "KEEP", folder / "INTRO.MID");
       },
       completed, 0, {{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}, {"INTRO.MID", "MThd2"}},
       {{"KEEP", "someone else's bytes"}}},
      {"the archive a dangling symbolic link",
       [&](const TempFolder& folder, const TempFolder& elsewhere) {
         make_symbolic_link(elsewhere / "MADE", folder / "orvantis.lfd");
       },
       refused_archive, 2, {}, {}, false, true},
#ifndef _WIN32
      {"a FIFO under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         make_fifo(folder / "INTRO.MID", 0644);
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}}, {}},
      {"a read-only FIFO as the archive",
       [&](const TempFolder& folder, const TempFolder&) { make_fifo(folder / "ORVANTIS.LFD", 0444); },
       refused_archive, 2, {}, {}},
      {"a FIFO as the archive", [&](const TempFolder& folder, const TempFolder&) { make_fifo(folder / "orvantis.lfd", 0644); },
       refused_archive, 2, {}, {}},
      {"a socket under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         make_socket(folder / "INTRO.MID");
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}}, {}},
      {"standard output closed where /dev/null cannot be opened",
       [&](const TempFolder& folder, const TempFolder&) { folder.write("ORVANTIS.LFD", archive); }, "", 0,
       {{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}, {"INTRO.MID", "MThd2"}}, {}, true},
#else
      // The same kinds of entry on Linux are in the real-system tests.
      {"a read-only file under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         folder.write("INTRO.MID", "kept");
         make_read_only(folder / "INTRO.MID");
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"INTRO.MID", "kept"}, {"ONE.MID", "MThd1"}}, {}},
      {"a folder under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         fs::create_directory(folder / "INTRO.MID");
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}}, {}},
      {"a read-only archive",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("orvantis.lfd", archive);
         make_read_only(folder / "orvantis.lfd");
       },
       completed, 0, {{"orvantis.lfd", archive}, {"INTRO.MID", "MThd2"}, {"ONE.MID", "MThd1"}}, {}},
#endif
  };
  const bool links = symbolic_links_work();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_symbolic_links && !links) {
      std::cout << "skipped row \"" << c.what << "\": " << NO_SYMBOLIC_LINKS << "\n";
      continue;
    }
    TempFolder folder;
    TempFolder elsewhere;
    RunOptions options;
#ifndef _WIN32
    if (c.output_closed_without_dev_null && !mount_namespaces_work()) {
      std::cout << "skipped row \"" << c.what << "\": no private mount namespace here (unshare -m refused)\n";
      continue;
    }
    // A run that waits is a failure, not a hung suite (on Windows the runner
    // itself ends a run that takes too long).
    options.wrapper = {"timeout", "-s", "KILL", "30"};
    if (c.output_closed_without_dev_null) {
      options.output_closed = true;
      options.wrapper = {"unshare", "-m", "sh", "-c", "mount -t tmpfs none /dev && exec timeout -s KILL 30 \"$0\""};
    }
#endif
    c.prepare(folder, elsewhere);
    ProgramRun run = run_extractor(folder.path(), options);
    EXPECT_EQ(run.standard_output, c.report);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(folder.files(), c.folder);
    EXPECT_EQ(elsewhere.files(), c.elsewhere);
    if (fs::is_regular_file(fs::symlink_status(folder / "INTRO.MID")) && c.exit_status == 0) {
      EXPECT_EQ(fs::hard_link_count(folder / "INTRO.MID"), 1u);
    }
  }
}

}  // namespace
}  // namespace orvantis::testing
