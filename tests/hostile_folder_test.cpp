// Folders that someone else prepared, end to end: links and hard links under
// the archive's or a track's name here, and the entries that only one system
// has (FIFOs and sockets on POSIX, read-only files and folders on Windows)
// from its own rows. The archive is never written, nothing outside the folder
// changes, and no entry makes the run wait.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>

#include "support/hostile_folder.hpp"
#include "support/links.hpp"

namespace orvantis::testing {
namespace {

namespace fs = std::filesystem;

// Whether symbolic links can be made here at all.
bool symbolic_links_work() {
  TempFolder probe;
  return make_symbolic_link(probe / "TARGET", probe / "LINK");
}

std::vector<HostileFolder> shared_hostile_folders(const HostileArchive& archive) {
  const std::string bytes = archive.bytes;
  return {
      {"the archive hard-linked under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         fs::create_hard_link(folder / "ORVANTIS.LFD", folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"INTRO.MID", bytes}, {"ONE.MID", "MThd1"}}, {}},
      {"the archive a symbolic link to a file a track would replace",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("INTRO.MID", bytes);
         make_symbolic_link("INTRO.MID", folder / "orvantis.lfd");
       },
       archive.refused_track, 2, {{"orvantis.lfd", bytes}, {"INTRO.MID", bytes}, {"ONE.MID", "MThd1"}}, {}, true},
      {"the archive a symbolic link into another folder, where a track has another name",
       [bytes](const TempFolder& folder, const TempFolder& elsewhere) {
         elsewhere.write("ARCHIVE", bytes);
         make_symbolic_link(elsewhere / "ARCHIVE", folder / "orvantis.lfd");
         fs::create_hard_link(elsewhere / "ARCHIVE", folder / "ONE.MID");
       },
       REPORT_HEAD + processing_line(1, "ONE", 5) + error_lines("Path/File access error", "0001:0002"), 2,
       {{"orvantis.lfd", bytes}, {"ONE.MID", bytes}}, {{"ARCHIVE", bytes}}, true},
      {"a track name hard-linked to a file elsewhere is replaced anew",
       [bytes](const TempFolder& folder, const TempFolder& elsewhere) {
         folder.write("ORVANTIS.LFD", bytes);
         elsewhere.write("KEEP", "someone else's bytes");
         fs::create_hard_link(elsewhere / "KEEP", folder / "INTRO.MID");
       },
       archive.completed, 0, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}, {"INTRO.MID", "MThd2"}},
       {{"KEEP", "someone else's bytes"}}},
      {"the archive a dangling symbolic link",
       [](const TempFolder& folder, const TempFolder& elsewhere) {
         make_symbolic_link(elsewhere / "MADE", folder / "orvantis.lfd");
       },
       archive.refused_archive, 2, {}, {}, true},
  };
}

TEST(HostileFolder, EntriesUnderTheArchiveOrATrackName) {
  const HostileArchive archive;
  std::vector<HostileFolder> cases = shared_hostile_folders(archive);
  for (HostileFolder& own : system_hostile_folders(archive)) cases.push_back(std::move(own));
  const bool links = symbolic_links_work();
  for (const HostileFolder& c : cases) {
    SCOPED_TRACE(c.what);
    std::string cannot_set_up = c.needs_symbolic_links && !links ? NO_SYMBOLIC_LINKS : c.cannot_set_up;
    if (!cannot_set_up.empty()) {
      std::cout << "skipped row \"" << c.what << "\": " << cannot_set_up << "\n";
      continue;
    }
    TempFolder folder;
    TempFolder elsewhere;
    RunOptions options = c.options;
    options.time_limit = std::chrono::seconds(30);  // a run that waits is a failure, not a hung suite
    c.prepare(folder, elsewhere);
    ProgramRun run = run_extractor(folder.path(), options);
    EXPECT_FALSE(run.timed_out);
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
