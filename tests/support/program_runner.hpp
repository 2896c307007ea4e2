// Runs the built extractor in a folder, as a user's script would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvantis::testing {

struct ProgramRun {
  std::string standard_output;
  std::string standard_error;
  int exit_status = -1;  // 128 + signal number when a signal ended it
};

// Runs orvantis-extract with `folder` as its current folder, standard input
// from /dev/null and standard output and error into pipes.
ProgramRun run_extractor(const std::filesystem::path& folder, const std::vector<std::string>& arguments = {});

}  // namespace orvantis::testing
