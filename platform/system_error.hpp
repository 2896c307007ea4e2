// What a system call's error code means, whichever system gave it.
//
// Each system's table (platform/errno_table.cpp for errno values,
// platform/windows/windows_error_table.cpp for Windows system error codes)
// maps a code to one condition, whatever the call was; what a condition
// means in the step that met it, and the run-time error it raises there, is
// runtime/refusal's to say. The tables are plain data, built on every
// system, so that test platforms can speak either numbering.
#pragma once

#include "platform/platform.hpp"

namespace orvantis {

enum class SystemCondition {
  FILE_NOT_FOUND,      // no such file
  ALREADY_EXISTS,      // an entry stands under the name of a file to be made new
  PATH_NOT_FOUND,      // a folder on the way is missing
  ACCESS_DENIED,       // the system will not grant this access
  NO_DIRECTORY_ENTRY,  // no new entry can be made in the folder
  SHARING_VIOLATION,   // the file is busy or locked, or its deletion is pending
  BLOCKED,             // a security program keeps the file shut: it holds a virus
  WRITE_PROTECTED,     // the file system or the disk is write-protected
  NO_SPACE,            // no room on the disk, or the user's quota is used up
  FILE_TOO_LARGE,      // the file would grow past what the system allows
  DEVICE_FAILURE,      // the drive or device itself failed
  WRITE_FAULT,         // the device could not write
  OUT_OF_PAPER,        // the printer is out of paper
  NO_SUCH_UNIT,        // the device is not there
  NOT_READY,           // no medium in the drive
  UNKNOWN_MEDIUM,      // the medium's type is not recognised
  NAME_TOO_LONG,       // the name, or the path it makes, is longer than the system takes
  INTERRUPTED,         // a signal cut the call short before it did anything
  OTHER,               // any other refusal
};

// The condition of the failed call `result`, in whichever numbering it comes.
SystemCondition condition_of(const SysResult& result);

// A failed call that a signal cut short: it is simply made again.
bool is_interruption(const SysResult& result);

// A refusal of the kernel's copy after which it is simply not available for
// this pair of files: the copy through a buffer takes over.
bool is_copy_unavailable(const SysResult& result);

// The two tables.
SystemCondition errno_condition(int error_number);
bool errno_copy_unavailable(int error_number);
SystemCondition windows_error_condition(int error_code);
bool windows_copy_unavailable(int error_code);

}  // namespace orvantis
