// What a refusal by the operating system means to the file layer.
#pragma once

#include "platform/platform.hpp"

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

// The meaning of the refusal `result`, in whichever numbering it comes.
Refusal classify_refusal(SystemCall call, const SysResult& result);

// The two tables: POSIX errno values and Windows system error codes.
Refusal classify_errno(SystemCall call, int error_number);
bool errno_is_interruption(int error_number);
bool errno_copy_unavailable(int error_number);
Refusal classify_win32_error(SystemCall call, int error_code);
bool win32_copy_unavailable(int error_code);

// A call cut short by a signal before it did anything: it is simply made again.
bool is_interruption(const SysResult& result);

// Refusals of the kernel's copy after which it is simply not available for
// this pair of files: the copy through a buffer takes over.
bool is_copy_unavailable(const SysResult& result);

// The run-time error that a refusal raises at once, in whatever step it
// happens (failures of the drive or device, sharing and lock violations, a
// write-protected disk); 0 when the step itself decides.
int immediate_run_error(Refusal refusal);

}  // namespace orvantis
