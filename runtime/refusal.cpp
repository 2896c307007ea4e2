// What each refusal raises, whichever numbering the system gives it in.
#include "runtime/refusal.hpp"

#include "runtime/messages.hpp"

namespace orvantis {

Refusal classify_refusal(SystemCall call, const SysResult& result) {
  return result.domain == ErrorDomain::WINDOWS ? classify_win32_error(call, result.error)
                                             : classify_errno(call, result.error);
}

bool is_interruption(const SysResult& result) {
  return result.failed() && result.domain == ErrorDomain::ERRNO && errno_is_interruption(result.error);
}

bool is_copy_unavailable(const SysResult& result) {
  return result.domain == ErrorDomain::WINDOWS ? win32_copy_unavailable(result.error)
                                             : errno_copy_unavailable(result.error);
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
