// How a run begins and how it ends: ordinarily, or by a run-time error.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

// Exit statuses: the run came to its closing banner; the archive failed its
// signature or directory check; a run-time error ended the run.
constexpr int EXIT_COMPLETED = 0;
constexpr int EXIT_ARCHIVE_REJECTED = 1;
constexpr int EXIT_RUN_ERROR = 2;

// The module name that the error report shows: always exactly 8 characters.
inline constexpr char MODULE_NAME[] = "ORVANT2 ";

// Prepares a run on `system`: the standard handles (a closed one is opened
// on the null device), the current folder settled for the whole run, signal
// dispositions, the console and Ctrl-C. Called once, before the walk.
void begin_run(Platform& system);

// Ends a command line refused before any run began: writes `refusal` to
// standard error, and where a person sees a console made for this run alone
// (a start from Explorer, an archive dropped on the program), which goes
// away with the run, waits at the end prompt for a key, so that the reason
// can be read; Ctrl-C there is a key, as at a run's end. The refusal and
// the prompt's words go out as words, not report bytes
// (Platform::write_text). Gives EXIT_RUN_ERROR.
int end_refused_command(Platform& system, std::string_view refusal);

// Calls `walk`, which gives the exit status of its ordinary end, and ends the
// run: with that status, or where `walk` raises a run-time error, with the
// error's report and EXIT_RUN_ERROR. Ends the process.
[[noreturn]] void run_until_end(const std::function<int()>& walk);

// The ordinary end: closes every file still open, finishes the console and
// ends the process with `exit_status`. A close that the system refuses
// writes its error's report and makes the end an error end; the files after
// it are closed all the same.
[[noreturn]] void end_run(int exit_status);

// The error end: writes the report of `error` to standard output, then ends
// as end_run does, with EXIT_RUN_ERROR.
[[noreturn]] void end_run_by_error(const RunError& error);

// The bytes of the error report: CR LF, the message line, CR LF.
std::string error_report(int error_number, ErrorLocation where);

}  // namespace orvantis
