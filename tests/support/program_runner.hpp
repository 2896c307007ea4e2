// Runs the built extractor in a folder, as a user's script would.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvantis::testing {

struct RunOptions {
  std::vector<std::string> arguments;
  // Called with the process id once the program has started.
  std::function<void(int)> while_running;
  // Standard output is a pipe whose reading end is already closed.
  bool reader_gone = false;
  // Standard output is not open at all.
  bool output_closed = false;
  // When given, runs this command instead, with the program's path as its
  // last argument.
  std::vector<std::string> wrapper;
  // Called in the child, in the folder, just before the program starts.
  std::function<void()> in_child;
};

struct ProgramRun {
  std::string standard_output;
  std::string standard_error;
  int exit_status = -1;  // 128 + signal number when a signal ended it
};

// Runs orvantis-extract with `folder` as its current folder, standard input
// from the null device and standard output and error collected. On Windows
// there are no wrappers and no hooks in the child.
ProgramRun run_extractor(const std::filesystem::path& folder, const RunOptions& options = {});

// The path of the built program.
std::string extractor_path();

#ifndef _WIN32
// Waits until the process is blocked in a kernel function whose name holds
// one of `functions` (as /proc/PID/wchan shows it), for 20 seconds at most.
bool wait_until_blocked_in(int pid, const std::vector<std::string>& functions);

// The kernel functions in which a process waits in a read from a terminal: a
// held archive's bytes, or the end prompt's key.
inline const std::vector<std::string> TERMINAL_READ = {"wait_woken", "n_tty_read"};
#endif

}  // namespace orvantis::testing
