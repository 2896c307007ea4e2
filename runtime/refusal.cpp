// What each refusal means in each step, and what it raises.
#include "runtime/refusal.hpp"

#include "runtime/messages.hpp"

namespace orvantis {

SystemCondition condition_in(FileStep step, const SysResult& result) {
  const SystemCondition condition = condition_of(result);
  switch (condition) {
    case SystemCondition::WRITE_PROTECTED:
      return step == FileStep::OPEN_EXISTING ? SystemCondition::ACCESS_DENIED : condition;
    case SystemCondition::NO_SPACE:
      if (step == FileStep::MAKE) return SystemCondition::NO_DIRECTORY_ENTRY;
      return step == FileStep::WRITE ? condition : SystemCondition::OTHER;
    case SystemCondition::FILE_TOO_LARGE:
      return step == FileStep::WRITE ? SystemCondition::NO_SPACE : SystemCondition::OTHER;
    case SystemCondition::INTERRUPTED: return SystemCondition::OTHER;
    default: return condition;
  }
}

int immediate_run_error(SystemCondition condition) {
  switch (condition) {
    case SystemCondition::SHARING_VIOLATION:
    case SystemCondition::WRITE_PROTECTED: return ERROR_PERMISSION_DENIED;
    case SystemCondition::NO_SUCH_UNIT: return ERROR_DEVICE_UNAVAILABLE;
    case SystemCondition::NOT_READY: return ERROR_DISK_NOT_READY;
    case SystemCondition::UNKNOWN_MEDIUM: return ERROR_DISK_MEDIA;
    case SystemCondition::WRITE_FAULT: return ERROR_DEVICE_FAULT;
    case SystemCondition::OUT_OF_PAPER: return ERROR_OUT_OF_PAPER;
    case SystemCondition::DEVICE_FAILURE: return ERROR_DEVICE_IO;
    default: return 0;
  }
}

}  // namespace orvantis
