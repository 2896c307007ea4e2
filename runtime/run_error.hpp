// A run-time error raised: which error, and where. Raising says no more;
// the run's end (runtime/run_control.hpp) writes the report and closes the
// files.
#pragma once

#include <cstdint>

namespace orvantis {

// Where a failing operation was called from, shown as SSSS:OOOO in the error
// report. The file layer gives the operation as the segment and the file
// number as the offset, so the same failure always shows the same location.
struct ErrorLocation {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
};

// A run-time error on its way to the run's end, which it makes an error end.
struct RunError {
  int error_number = 0;
  ErrorLocation where;
};

// Raises run-time error `error_number` at `where`: nothing after the raise
// runs, and the run ends with its report.
[[noreturn]] inline void raise_run_error(int error_number, ErrorLocation where = {}) {
  throw RunError{error_number, where};
}

}  // namespace orvantis
