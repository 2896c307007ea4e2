// What each refusal means in each step, and what it raises.
#include "runtime/refusal.hpp"

#include "platform/system_error.hpp"
#include "runtime/messages.hpp"

namespace orvantis {

Refusal refusal_in(FileStep step, const SysResult& result) {
  switch (condition_of(result)) {
    case SystemCondition::FILE_NOT_FOUND: return Refusal::FILE_NOT_FOUND;
    case SystemCondition::ALREADY_EXISTS: return Refusal::ALREADY_EXISTS;
    case SystemCondition::PATH_NOT_FOUND: return Refusal::PATH_NOT_FOUND;
    case SystemCondition::ACCESS_DENIED: return Refusal::ACCESS_DENIED;
    case SystemCondition::SHARING_VIOLATION: return Refusal::SHARING_VIOLATION;
    case SystemCondition::DEVICE_FAILURE: return Refusal::DEVICE_FAILURE;
    case SystemCondition::WRITE_FAULT: return Refusal::WRITE_FAULT;
    case SystemCondition::OUT_OF_PAPER: return Refusal::OUT_OF_PAPER;
    case SystemCondition::NO_SUCH_UNIT: return Refusal::NO_SUCH_UNIT;
    case SystemCondition::NOT_READY: return Refusal::NOT_READY;
    case SystemCondition::UNKNOWN_MEDIUM: return Refusal::UNKNOWN_MEDIUM;
    // The rules that depend on the step.
    case SystemCondition::WRITE_PROTECTED:
      // An existing file on a write-protected medium still opens for reading.
      return step == FileStep::OPEN_EXISTING ? Refusal::ACCESS_DENIED : Refusal::WRITE_PROTECTED;
    case SystemCondition::NO_DIRECTORY_ENTRY: return step == FileStep::MAKE ? Refusal::NO_DIRECTORY_ENTRY : Refusal::OTHER;
    case SystemCondition::NO_SPACE:
      // No room while a file is made is no room for its entry.
      if (step == FileStep::MAKE) return Refusal::NO_DIRECTORY_ENTRY;
      return step == FileStep::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case SystemCondition::FILE_TOO_LARGE: return step == FileStep::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case SystemCondition::INTERRUPTED:
    case SystemCondition::OTHER: return Refusal::OTHER;
  }
  return Refusal::OTHER;
}

int immediate_run_error(Refusal refusal) {
  switch (refusal) {
    case Refusal::SHARING_VIOLATION:
    case Refusal::WRITE_PROTECTED: return ERROR_PERMISSION_DENIED;
    case Refusal::NO_SUCH_UNIT: return ERROR_DEVICE_UNAVAILABLE;
    case Refusal::NOT_READY: return ERROR_DISK_NOT_READY;
    case Refusal::UNKNOWN_MEDIUM: return ERROR_DISK_MEDIA;
    case Refusal::WRITE_FAULT: return ERROR_DEVICE_FAULT;
    case Refusal::OUT_OF_PAPER: return ERROR_OUT_OF_PAPER;
    case Refusal::DEVICE_FAILURE: return ERROR_DEVICE_IO;
    default: return 0;
  }
}

}  // namespace orvantis
