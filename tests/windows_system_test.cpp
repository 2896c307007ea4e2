// The Windows program end to end: folders that someone else prepared, the
// names Windows keeps for its devices, read-only files and names in code
// page 437. The archive is never written and nothing outside the folder
// changes.
#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;
using Files = std::map<std::string, std::string>;
namespace fs = std::filesystem;

// Another program's handle on `path` that shares nothing, for as long as it lives.
class Locked {
 public:
  explicit Locked(const fs::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {
    if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot lock " + path.string());
  }
  ~Locked() { ::CloseHandle(handle_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  HANDLE handle_;
};

void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST(WindowsFolder, EntriesUnderTheArchiveOrATrackName) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build();
  const std::string two_tracks = REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5);
  const std::string refused_track = two_tracks + error_lines("Path/File access error", "0001:0002");
  const std::string completed = two_tracks + skip_lines_from(3) + CLOSING_BANNER_LINE;
  struct Case {
    const char* what;
    std::function<void(const TempFolder& folder, const TempFolder& elsewhere)> prepare;
    std::string report;
    int exit_status;
    Files folder;  // every plain file of the folder afterwards
    Files elsewhere;
  };
  const std::vector<Case> cases = {
      {"the archive hard-linked under a track's name",
       [&](const TempFolder& folder, const TempFolder&) {
         folder.write("ORVANTIS.LFD", archive);
         fs::create_hard_link(folder / "ORVANTIS.LFD", folder / "INTRO.MID");
       },
       refused_track, 2, {{"ORVANTIS.LFD", archive}, {"INTRO.MID", archive}, {"ONE.MID", "MThd1"}}, {}},
      {"a track name hard-linked to a file elsewhere",
       [&](const TempFolder& folder, const TempFolder& elsewhere) {
         folder.write("ORVANTIS.LFD", archive);
         elsewhere.write("OTHER", "somebody else's");
         fs::create_hard_link(elsewhere / "OTHER", folder / "INTRO.MID");
       },
       completed, 0, {{"ORVANTIS.LFD", archive}, {"INTRO.MID", "MThd2"}, {"ONE.MID", "MThd1"}},
       {{"OTHER", "somebody else's"}}},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder;
    TempFolder elsewhere;
    c.prepare(folder, elsewhere);
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, c.report);
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_EQ(folder.files(), c.folder);
    EXPECT_EQ(elsewhere.files(), c.elsewhere);
  }
}

// A file that another program holds without sharing it is a sharing
// violation: "Permission denied", and the file keeps its bytes.
TEST(WindowsFolder, FileHeldByAnotherProgramWithoutSharing) {
  const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build();
  TempFolder folder;
  folder.write("ORVANTIS.LFD", archive);
  folder.write("INTRO.MID", "held");
  {
    Locked track(folder / "INTRO.MID");
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5) +
                                       error_lines("Permission denied", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(folder.read("INTRO.MID"), "held");
  {
    Locked whole_archive(folder / "ORVANTIS.LFD");
    ProgramRun run = run_extractor(folder.path());
    EXPECT_EQ(run.standard_output, OPENING_LINE + error_lines("Permission denied", "0001:0001"));
    EXPECT_EQ(run.exit_status, 2);
  }
  EXPECT_EQ(folder.read("ORVANTIS.LFD"), archive);
}

// An archive must not be able to write to a port, a printer or the console:
// a track name that Windows takes for a device is a bad name.
TEST(WindowsFolder, DeviceNamesAreBadTrackNames) {
  for (const char* device : {"CON", "nul", "Com1", "LPT9", "AUX  ", "prn"}) {
    SCOPED_TRACE(device);
    TempFolder folder;
    const std::string archive = ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", device, "MThd2").build();
    folder.write("ORVANTIS.LFD", archive);
    ProgramRun run = run_extractor(folder.path());
    std::string shown = device;
    EXPECT_EQ(run.standard_output, REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, shown, 5) +
                                       error_lines("Bad file name", "0001:0002"));
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.standard_error, "");
    EXPECT_EQ(folder.files(), (Files{{"ORVANTIS.LFD", archive}, {"ONE.MID", "MThd1"}}));
  }
}

// The bytes of a resource name are code page 437 characters, as on DOS: the
// report shows the bytes, the track's file name the characters.
TEST(WindowsFolder, NamesAreCodePage437) {
  TempFolder folder;
  const std::string archive = ArchiveBuilder().add("GMID", "\x82t\x9A\xE1", "MThd1").build();
  folder.write("ORVANTIS.LFD", archive);
  ProgramRun run = run_extractor(folder.path());
  EXPECT_EQ(run.standard_output,
            REPORT_HEAD + processing_line(1, "\x82t\x9A\xE1", 5) + skip_lines_from(2) + CLOSING_BANNER_LINE);
  EXPECT_EQ(run.exit_status, 0);
  const fs::path track = folder.path() / fs::path(L"\u00e9T\u00dc\u00df.MID");  // é, T, Ü, ß
  ASSERT_TRUE(fs::exists(track));
  std::ifstream in(track, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MThd1");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace orvantis::testing
