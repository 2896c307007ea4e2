// Runs the built extractor in a folder, as a user's script would.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace orvantis::testing {

// Whether the program under test is the web build's program for node (the
// preset web-node), and why it cannot show what only a process of its own
// can: node gives the program no raw keys, so it has no end prompt; its
// reads of a device do not wait; WebAssembly has no division signal; and its
// start fills closed standard handles itself, with /dev/null.
#ifdef ORVANTIS_PROGRAM_UNDER_NODE
inline constexpr bool PROGRAM_UNDER_NODE = true;
#else
inline constexpr bool PROGRAM_UNDER_NODE = false;
#endif
inline const char* const NODE_TAKES_NO_KEYS =
    "the program for node never takes standard input for a terminal: it has no end prompt";
inline const char* const NODE_DEVICES_DO_NOT_WAIT =
    "under node a device opened by the program cannot be made to wait for its bytes";
inline const char* const NODE_HAS_NO_DIVISION_SIGNAL =
    "WebAssembly traps at a division by zero: there is no division-error signal to end the run";
inline const char* const NODE_NEEDS_DEV_NULL = "node itself cannot start without /dev/null for a closed standard handle";
inline const char* const NODE_FILLS_STANDARD_HANDLES =
    "node itself opens the null device in a closed standard handle's place before the program starts, so the "
    "program's own refill cannot be seen";

struct RunOptions {
  std::vector<std::string> arguments;
  // A run that takes longer is ended (as by SIGKILL) and reported as
  // timed out, so that a run that waits fails its test rather than hangs the
  // suite.
  std::chrono::seconds time_limit{60};
  // Called with the process id once the program has started.
  std::function<void(int)> while_running;
  // Standard output is a pipe whose reading end is already closed.
  bool reader_gone = false;
  // Standard output is not open at all.
  bool output_closed = false;
  // POSIX only: when given, runs this command instead, with the program's
  // path and then `arguments` after it: `program` where one is given (a copy
  // of the built program, say), else the built program's.
  std::vector<std::string> wrapper;
  std::string program;
  // Windows only: the command line after the program's name, exactly as a
  // shell passes it (UTF-8), after the quoted `arguments`.
  std::string command_line_tail;
  // POSIX only: called in the child, in the folder, just before the program
  // starts.
  std::function<void()> in_child;
};

struct ProgramRun {
  std::string standard_output;
  std::string standard_error;
  int exit_status = -1;  // 128 + signal number when a signal ended it
  bool timed_out = false;  // the time limit ended it
};

// Runs orvantis-extract with `folder` as its current folder, standard input
// from the null device and standard output and error collected.
ProgramRun run_extractor(const std::filesystem::path& folder, const RunOptions& options = {});

// The path of the built program.
std::string extractor_path();

// The words that the program under test writes (a refusal, the usage text,
// the version), given with LF line ends, as it writes them to a file or a
// pipe: as they are on POSIX, every LF as CR LF on Windows.
std::string words_as_written(const std::string& words);

// How the program under test writes paths, as its usage line shows them.
PathStyle program_path_style();

}  // namespace orvantis::testing
