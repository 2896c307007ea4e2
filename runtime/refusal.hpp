// What a refusal by the operating system means to the file layer's steps.
#pragma once

#include "platform/platform.hpp"

namespace orvantis {

// The steps of the file layer whose refusals it tells apart.
enum class FileStep {
  OPEN_EXISTING,  // opening a file that is there
  MAKE,           // making a file, or emptying one: creating it, cutting it to length 0, removing a name
  READ,
  WRITE,          // writing, copying into a file, extending it
  CLOSE,
};

// The conditions that the file layer's steps branch on.
enum class Refusal {
  FILE_NOT_FOUND,      // no such file
  ALREADY_EXISTS,      // an entry stands under the name of a file to be made new
  PATH_NOT_FOUND,      // a folder on the way is missing
  ACCESS_DENIED,       // the system will not grant this access
  NO_DIRECTORY_ENTRY,  // the folder or file system has room for no new entry
  SHARING_VIOLATION,   // the file is busy or locked
  WRITE_PROTECTED,     // the file system or the disk is write-protected
  DISK_FULL,           // no room for the bytes
  DEVICE_FAILURE,      // the drive or device itself failed
  WRITE_FAULT,         // the device could not write
  OUT_OF_PAPER,        // the printer is out of paper
  NO_SUCH_UNIT,        // the device is not there
  NOT_READY,           // no medium in the drive
  UNKNOWN_MEDIUM,      // the medium's type is not recognised
  OTHER,               // any other refusal
};

// What the failed call `result` means in `step`, in whichever numbering the
// system gave it.
Refusal refusal_in(FileStep step, const SysResult& result);

// The run-time error that a refusal raises at once, in whatever step it
// happens (failures of the drive or device, sharing and lock violations, a
// write-protected disk); 0 when the step itself decides.
int immediate_run_error(Refusal refusal);

}  // namespace orvantis
