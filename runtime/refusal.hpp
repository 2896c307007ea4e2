// What a refusal by the operating system means in each step of the file
// layer.
#pragma once

#include "platform/platform.hpp"
#include "platform/system_error.hpp"

namespace orvantis {

// The steps of the file layer whose refusals it tells apart.
enum class FileStep {
  OPEN_EXISTING,  // opening a file that is there
  MAKE,           // making a file, or emptying one: creating it, cutting it to length 0, removing a name
  READ,
  WRITE,          // writing, copying into a file, extending it
  CLOSE,
};

// What the failed call `result` means in `step`: the condition that the
// table of its numbering gives, with the rules that depend on the step. A
// write-protected medium does not keep an existing file from opening for
// reading (ACCESS_DENIED, so that the open falls back). No room, while a file
// is made, is no room for its entry (NO_DIRECTORY_ENTRY); in a write, no room
// or a file grown too large is a full disk (NO_SPACE). Elsewhere these, like
// an interruption, are OTHER.
SystemCondition condition_in(FileStep step, const SysResult& result);

// The run-time error that a condition raises at once, in whatever step it
// happens (failures of the drive or device, sharing and lock violations, a
// write-protected disk); 0 when the step itself decides.
int immediate_run_error(SystemCondition condition);

}  // namespace orvantis
