// The one place where errno values are given their meaning.
#include "services/errno_mapping.hpp"

#include <cerrno>

#include "services/run_errors.hpp"

namespace orvantis {

// Turns an errno value into the condition that the file layer branches on, and then says whether
// that condition raises a run-time error at once. The kind of call matters where one errno value
// means different things, as with a full disk or a read-only file system.
Refusal classify_refusal(SystemCall call, int error_number) {
  switch (error_number) {
    case ENOENT: return Refusal::FILE_NOT_FOUND;
    case EEXIST: return Refusal::ALREADY_EXISTS;
    case ENOTDIR: return Refusal::PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return Refusal::ACCESS_DENIED;
    case EROFS:
      // An existing file on a read-only file system still opens for reading.
      return call == SystemCall::OPEN_EXISTING ? Refusal::ACCESS_DENIED : Refusal::WRITE_PROTECTED;
    case ENOSPC:
    case EDQUOT:
      // With no space left, a create lacks room for its entry and a write lacks room for its
      // bytes; other calls give OTHER.
      if (call == SystemCall::CREATE) return Refusal::NO_DIRECTORY_ENTRY;
      return call == SystemCall::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case EFBIG: return call == SystemCall::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case EIO: return Refusal::DEVICE_FAILURE;
    case ENXIO:
    case ENODEV: return Refusal::NO_SUCH_UNIT;
#ifdef ENOMEDIUM  // Linux's, where the system has them
    case ENOMEDIUM: return Refusal::NOT_READY;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return Refusal::UNKNOWN_MEDIUM;
#endif
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    case ETXTBSY: return Refusal::SHARING_VIOLATION;
    default: return Refusal::OTHER;
  }
}

int immediate_run_error(Refusal refusal) {
  switch (refusal) {
    case Refusal::SHARING_VIOLATION:
    case Refusal::WRITE_PROTECTED: return ERROR_PERMISSION_DENIED;
    case Refusal::NO_SUCH_UNIT: return ERROR_DEVICE_UNAVAILABLE;
    case Refusal::NOT_READY: return ERROR_DISK_NOT_READY;
    case Refusal::UNKNOWN_MEDIUM: return ERROR_DISK_MEDIA;
    case Refusal::DEVICE_FAILURE: return ERROR_DEVICE_IO;
    // Includes ACCESS_DENIED and DISK_FULL, which are left to the calling step.
    default: return 0;
  }
}

}  // namespace orvantis
