// Folders that someone else prepared, for the end-to-end hostile-folder
// table: what each one holds, and what a run in it must leave. The shared
// rows are in hostile_folder_test.cpp; each system adds the entries that only
// it has (system_hostile_folders, in tests/posix/ and tests/windows/).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/program_runner.hpp"
#include "support/report_lines.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {

using Files = std::map<std::string, std::string>;

struct HostileFolder {
  const char* what;
  std::function<void(const TempFolder& folder, const TempFolder& elsewhere)> prepare;
  std::string report;
  int exit_status;
  Files folder;  // every plain file of the folder afterwards, links followed
  Files elsewhere;
  bool needs_symbolic_links = false;
  RunOptions options = {};         // how the program is started
  // Why this machine cannot make the folder, asked when the row runs; none,
  // or "", when it can.
  std::function<std::string()> cannot_set_up = {};
};

// The archive of every row, with two music resources, ONE and INTRO, and the
// reports that a run on it gives.
struct HostileArchive {
  std::string bytes = tools::ArchiveBuilder().add("GMID", "ONE", "MThd1").add("GMID", "INTRO", "MThd2").build();
  std::string two_tracks = REPORT_HEAD + processing_line(1, "ONE", 5) + processing_line(2, "INTRO", 5);
  std::string refused_track = two_tracks + error_lines("Path/File access error", "0001:0002");
  std::string refused_archive = OPENING_LINE + error_lines("Path/File access error", "0001:0001");
  std::string completed = two_tracks + skip_lines_from(3) + CLOSING_BANNER_LINE;
};

// The rows of the entries that only this system has.
std::vector<HostileFolder> system_hostile_folders(const HostileArchive& archive);

}  // namespace orvantis::testing
