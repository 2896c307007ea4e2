// What a refusal by the operating system means to the file layer.
#pragma once

namespace orvantis {

// The kinds of system call whose refusals the file layer tells apart.
enum class SystemCall {
  OPEN_EXISTING,  // opening a file that is there
  CREATE,         // creating a file, or cutting an existing one to length 0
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
  WRITE_PROTECTED,     // the file system is mounted read-only
  DISK_FULL,           // no room for the bytes
  DEVICE_FAILURE,      // the drive or device itself failed
  NO_SUCH_UNIT,        // the device is not there
  NOT_READY,           // no medium in the drive
  UNKNOWN_MEDIUM,      // the medium's type is not recognised
  OTHER,               // any other refusal
};

Refusal classify_refusal(SystemCall call, int error_number);

// The run-time error that a refusal raises at once, in whatever step it
// happens (failures of the drive or device, sharing and lock violations, a
// write-protected disk); 0 when the step itself decides.
int immediate_run_error(Refusal refusal);

}  // namespace orvantis
