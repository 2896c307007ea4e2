// How a run begins and how it ends: ordinarily, or by a run-time error.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.hpp"

namespace orvantis {

// Exit statuses: the run came to its closing banner; the archive failed its
// signature or directory check; a run-time error ended the run.
constexpr int EXIT_COMPLETED = 0;
constexpr int EXIT_ARCHIVE_REJECTED = 1;
constexpr int EXIT_RUN_ERROR = 2;

// Where a failing operation was called from, shown as SSSS:OOOO in the error
// report. The file layer gives the operation as the segment and the file
// number as the offset, so the same failure always shows the same location.
struct ErrorLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// The module name that the error report shows: always exactly 8 characters.
inline constexpr char MODULE_NAME[] = "ORVANT2 ";

// Prepares a run on `system`: the standard handles (a closed one is opened
// on the null device), the current folder settled for the whole run, signal
// dispositions, the console and Ctrl-C; the current error number is 0.
// Called once, before walk_archive.
void begin_run(Platform& system);

// The ordinary end: closes every open file, finishes the console and ends
// the process with `exit_status`.
[[noreturn]] void end_run(int exit_status);

// The error end: writes the error report for `error_number` to standard
// output, then runs the end steps and ends the process with EXIT_RUN_ERROR.
[[noreturn]] void raise_run_error(int error_number, ErrorLocation where = {});

// The bytes of the error report: CR LF, the message line, CR LF.
std::string error_report(int error_number, ErrorLocation where);

}  // namespace orvantis
