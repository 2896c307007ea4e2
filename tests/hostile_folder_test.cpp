// Folders that someone else prepared, end to end: read-only entries, a folder,
// links and hard links under the archive's or a track's name here, and the
// entries that only one system has (FIFOs, sockets and devices on POSIX) from
// its own rows. The archive is never written, nothing outside the folder
// changes, and no entry makes the run wait.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>

#include "support/hostile_folder.hpp"
#include "support/links.hpp"

namespace orvantis::testing {
namespace {

namespace fs = std::filesystem;

void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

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
      {"a read-only file under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         folder.write("INTRO.MID", "kept");
         make_read_only(folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"INTRO.MID", "kept"}, {"ONE.MID", "MThd1"}}, {}},
      {"a folder under a track's name",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", bytes);
         fs::create_directory(folder / "INTRO.MID");
       },
       archive.refused_track, 2, {{"ORVANTIS.LFD", bytes}, {"ONE.MID", "MThd1"}}, {}},
      {"a read-only archive",
       [bytes](const TempFolder& folder, const TempFolder&) {
         folder.write("orvantis.lfd", bytes);
         make_read_only(folder / "orvantis.lfd");
       },
       archive.completed, 0, {{"orvantis.lfd", bytes}, {"INTRO.MID", "MThd2"}, {"ONE.MID", "MThd1"}}, {}},
      {"the archive a dangling symbolic link",
       [](const TempFolder& folder, const TempFolder& elsewhere) {
         make_symbolic_link(elsewhere / "MADE", folder / "orvantis.lfd");
       },
       archive.refused_archive, 2, {}, {}, true},
  };
}

// Every row, the shared ones and this system's, made once.
const std::vector<HostileFolder>& hostile_folders() {
  static const HostileArchive archive;
  static const std::vector<HostileFolder> rows = [] {
    std::vector<HostileFolder> cases = shared_hostile_folders(archive);
    for (HostileFolder& own : system_hostile_folders(archive)) cases.push_back(std::move(own));
    return cases;
  }();
  return rows;
}

// One test per row, so that a row this machine cannot set up is reported as
// skipped, with its reason.
class HostileFolderRow : public ::testing::TestWithParam<std::size_t> {};

TEST_P(HostileFolderRow, TheRunLeavesWhatItMust) {
  const HostileFolder& c = hostile_folders()[GetParam()];
  SCOPED_TRACE(c.what);
  std::string cannot_set_up = c.needs_symbolic_links && !symbolic_links_work() ? NO_SYMBOLIC_LINKS
                              : c.cannot_set_up                                ? c.cannot_set_up()
                                                                               : "";
  if (!cannot_set_up.empty()) GTEST_SKIP() << cannot_set_up;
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

// The row's words as a test name: letters and digits, the rest "_".
std::string row_name(const ::testing::TestParamInfo<std::size_t>& info) {
  std::string name = hostile_folders()[info.param].what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileFolderRow, ::testing::Range<std::size_t>(0, hostile_folders().size()), row_name);

}  // namespace
}  // namespace orvantis::testing
