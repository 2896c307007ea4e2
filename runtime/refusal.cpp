// What each refusal means in each step, and what it raises.
#include "runtime/refusal.hpp"

#include "runtime/messages.hpp"

namespace orvantis {

namespace {

bool makes_an_entry(FileStep step) {
  return step == FileStep::CREATE_NEW || step == FileStep::MAKE || step == FileStep::REMOVE;
}

bool writes(FileStep step) { return step == FileStep::WRITE || step == FileStep::COPY || step == FileStep::EXTEND; }

// What `condition` means in `step`. A write-protected medium does not keep an
// existing file from opening for reading (ACCESS_DENIED, so that the open
// falls back). No room, while an entry is made, is no room for the entry
// (NO_DIRECTORY_ENTRY); in a write, no room or a file grown too large is a
// full disk (NO_SPACE). Elsewhere these are OTHER, and so is an interruption
// of a call that is not simply made again.
SystemCondition condition_in(FileStep step, SystemCondition condition) {
  switch (condition) {
    case SystemCondition::WRITE_PROTECTED:
      return step == FileStep::OPEN_EXISTING || step == FileStep::REOPEN ? SystemCondition::ACCESS_DENIED
                                                                          : condition;
    case SystemCondition::NO_SPACE:
      if (makes_an_entry(step)) return SystemCondition::NO_DIRECTORY_ENTRY;
      return writes(step) ? condition : SystemCondition::OTHER;
    case SystemCondition::FILE_TOO_LARGE: return writes(step) ? SystemCondition::NO_SPACE : SystemCondition::OTHER;
    case SystemCondition::INTERRUPTED:
      return step == FileStep::READ || step == FileStep::WRITE || step == FileStep::COPY ? condition
                                                                                         : SystemCondition::OTHER;
    default: return condition;
  }
}

// The failures of the drive or device, sharing and lock violations, a file
// that a security program blocks, a write-protected disk and a name too long
// raise their error at once, in whatever step; 0 for every other condition.
int immediate_run_error(SystemCondition condition) {
  switch (condition) {
    case SystemCondition::SHARING_VIOLATION:
    case SystemCondition::BLOCKED:
    case SystemCondition::WRITE_PROTECTED: return ERROR_PERMISSION_DENIED;
    case SystemCondition::NAME_TOO_LONG: return ERROR_BAD_FILE_NAME;
    case SystemCondition::NO_SUCH_UNIT: return ERROR_DEVICE_UNAVAILABLE;
    case SystemCondition::NOT_READY: return ERROR_DISK_NOT_READY;
    case SystemCondition::UNKNOWN_MEDIUM: return ERROR_DISK_MEDIA;
    case SystemCondition::WRITE_FAULT: return ERROR_DEVICE_FAULT;
    case SystemCondition::OUT_OF_PAPER: return ERROR_OUT_OF_PAPER;
    case SystemCondition::DEVICE_FAILURE: return ERROR_DEVICE_IO;
    default: return 0;
  }
}

// What a make, a cut or a removal of a name raises.
int making_error(SystemCondition condition) {
  if (condition == SystemCondition::NO_DIRECTORY_ENTRY) return ERROR_TOO_MANY_FILES;
  if (condition == SystemCondition::FILE_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
  return ERROR_PATH_FILE_ACCESS;
}

int run_error_in(FileStep step, SystemCondition condition) {
  using enum SystemCondition;
  if (step == FileStep::STATUS) return ERROR_DEVICE_IO;
  if (int error = immediate_run_error(condition)) return error;
  switch (step) {
    case FileStep::OPEN_EXISTING:
      if (condition == ACCESS_DENIED || condition == FILE_NOT_FOUND) return CALLER_DECIDES;
      return condition == PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_PATH_FILE_ACCESS;
    case FileStep::REOPEN:
      if (condition == ACCESS_DENIED) return CALLER_DECIDES;
      return condition == FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND : ERROR_PATH_FILE_ACCESS;
    case FileStep::CREATE_NEW: return condition == ALREADY_EXISTS ? CALLER_DECIDES : making_error(condition);
    case FileStep::MAKE: return making_error(condition);
    case FileStep::REMOVE: return condition == FILE_NOT_FOUND ? CALLER_DECIDES : making_error(condition);
    case FileStep::READ: return condition == INTERRUPTED ? CALLER_DECIDES : ERROR_PATH_FILE_ACCESS;
    case FileStep::WRITE:
    case FileStep::COPY:
      return condition == INTERRUPTED || condition == NO_SPACE ? CALLER_DECIDES : ERROR_PATH_FILE_ACCESS;
    case FileStep::EXTEND: return condition == NO_SPACE ? CALLER_DECIDES : ERROR_PATH_FILE_ACCESS;
    case FileStep::CLOSE:
    case FileStep::STATUS: break;
  }
  return ERROR_PATH_FILE_ACCESS;
}

}  // namespace

Refusal refusal_in(FileStep step, const SysResult& result) {
  if (step == FileStep::COPY && is_copy_unavailable(result)) return Refusal{condition_of(result), CALLER_DECIDES};
  return refusal_in(step, condition_of(result));
}

Refusal refusal_in(FileStep step, SystemCondition condition) {
  SystemCondition meant = condition_in(step, condition);
  return Refusal{meant, run_error_in(step, meant)};
}

RunError refusal_error(const Refusal& refusal, ErrorLocation where) {
  // A refusal whose step had a way on, raised all the same, is any other refusal.
  return RunError{refusal.caller_decides() ? ERROR_PATH_FILE_ACCESS : refusal.run_error, where};
}

void raise_refusal(const Refusal& refusal, ErrorLocation where) {
  const RunError error = refusal_error(refusal, where);
  raise_run_error(error.error_number, error.where);
}

}  // namespace orvantis
