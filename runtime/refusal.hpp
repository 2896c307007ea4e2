// What a call that the system refuses means in each step of the file layer:
// the run-time error it raises there, or that the step goes on another way.
#pragma once

#include "platform/platform.hpp"
#include "platform/system_error.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

// The steps of the file layer whose refusals it tells apart.
enum class FileStep {
  OPEN_EXISTING,  // the first open of a file that the folder holds, at any access
  REOPEN,         // the open of the file just made or emptied for this open, at any access
  CREATE_NEW,     // making a new file where no entry may stand
  MAKE,           // making a missing file or opening an existing one to empty it; cutting it to length 0
  REMOVE,         // removing the name of a file that has other names, to make it anew
  READ,
  WRITE,          // writing into a file
  COPY,           // the system's copy between two open files
  EXTEND,         // making a file longer, the new bytes 0x00, without writing them
  CLOSE,
  STATUS,         // asking the system what an open file is: its kind, length and identity
};

// What `Refusal::run_error` holds where the step goes on another way.
constexpr int CALLER_DECIDES = 0;

// What a refused call means in its step: the condition, and the run-time
// error that the file layer raises for it, or CALLER_DECIDES where the step
// has a way on of its own:
//   OPEN_EXISTING  access denied: the next lower access is tried;
//                  no such file: the file is made (the folder showed it, but
//                  it went away)
//   REOPEN         access denied: the next lower access is tried
//   CREATE_NEW     an entry already under the name: it is opened as it is,
//                  or, where none may stand, 75
//   REMOVE         no such file: the name is free already
//   READ, WRITE    interrupted: made again
//   WRITE          no room: made again in smaller pieces, then the full disk
//   COPY           interrupted, no room, or no such copy for this pair of
//                  files: the copy goes on through a buffer
//   EXTEND         no room: the full disk
// Every other refusal raises an error: first those that raise at once in
// every step (immediate_run_error in runtime/refusal.cpp), then the step's
// own (run_error_in there). A refused STATUS is 57, whatever the system
// says: nothing is known of the file.
struct Refusal {
  SystemCondition condition = SystemCondition::OTHER;
  int run_error = CALLER_DECIDES;

  bool caller_decides() const { return run_error == CALLER_DECIDES; }
};

Refusal refusal_in(FileStep step, const SysResult& result);

// The same for a condition that the file layer found itself, without a
// result of its own (an open refused as if a unit were missing, where the
// name holds a FIFO or a socket: no file at all).
Refusal refusal_in(FileStep step, SystemCondition condition);

// The run-time error of `refusal` at `where`; a refusal that leaves the
// decision to the caller is 75 here.
RunError refusal_error(const Refusal& refusal, ErrorLocation where);

// Raises the run-time error of `refusal`.
[[noreturn]] void raise_refusal(const Refusal& refusal, ErrorLocation where);

}  // namespace orvantis
