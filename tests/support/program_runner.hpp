// Runs the built extractor in a folder, as a user's script would.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvantis::testing {

struct ProgramRun {
  std::string standard_output;
  std::string standard_error;
  int exit_status = -1;  // 128 + signal number when a signal ended it
};

// Runs orvantis-extract with `folder` as its current folder, standard input
// from /dev/null and standard output and error into pipes. `while_running`,
// when given, is called with the process id once the program has started.
ProgramRun run_extractor(const std::filesystem::path& folder, const std::vector<std::string>& arguments = {},
                         const std::function<void(int)>& while_running = {});

// Waits until the process is blocked in a kernel function whose name holds
// one of `functions` (as /proc/PID/wchan shows it), for 20 seconds at most.
bool wait_until_blocked_in(int pid, const std::vector<std::string>& functions);

}  // namespace orvantis::testing
