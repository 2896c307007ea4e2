// The one place where POSIX errno values are given their meaning.
#include <cerrno>

#include "runtime/refusal.hpp"

namespace orvantis {

Refusal classify_errno(SystemCall call, int error_number) {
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
#ifdef EDQUOT  // not every C library has it
    case EDQUOT:
#endif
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
    case EWOULDBLOCK:
#endif
    case ETXTBSY: return Refusal::SHARING_VIOLATION;
    default: return Refusal::OTHER;
  }
}

bool errno_is_interruption(int error_number) { return error_number == EINTR; }

bool errno_copy_unavailable(int error_number) {
  return error_number == EXDEV || error_number == EINVAL || error_number == ENOSYS ||
         error_number == EOPNOTSUPP || error_number == EBADF || error_number == EPERM;
}

}  // namespace orvantis
