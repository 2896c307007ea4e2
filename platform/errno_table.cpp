// The one place where POSIX errno values are given their meaning.
#include <cerrno>

#include "platform/system_error.hpp"

namespace orvantis {

// Judges an error by its number alone, without knowing which call failed. The switch gives each
// number one condition, and several numbers may share one. The second function is a separate yes
// or no about copying, so a number can count in both: EPERM is ACCESS_DENIED here and true there.
SystemCondition errno_condition(int error_number) {
  switch (error_number) {
    case ENOENT: return SystemCondition::FILE_NOT_FOUND;
    case EEXIST: return SystemCondition::ALREADY_EXISTS;
    case ENOTDIR: return SystemCondition::PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return SystemCondition::ACCESS_DENIED;
    case EROFS: return SystemCondition::WRITE_PROTECTED;
    case ENOSPC:
#ifdef EDQUOT  // not every C library has it
    case EDQUOT:
#endif
      return SystemCondition::NO_SPACE;
    case EFBIG: return SystemCondition::FILE_TOO_LARGE;
    case EIO: return SystemCondition::DEVICE_FAILURE;
    case ENXIO:
    case ENODEV: return SystemCondition::NO_SUCH_UNIT;
#ifdef ENOMEDIUM  // Linux's, where the system has them
    case ENOMEDIUM: return SystemCondition::NOT_READY;
#endif
#ifdef EMEDIUMTYPE
    case EMEDIUMTYPE: return SystemCondition::UNKNOWN_MEDIUM;
#endif
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have one value, as on Linux, a second label for it would not compile.
    case EWOULDBLOCK:
#endif
    case ETXTBSY: return SystemCondition::SHARING_VIOLATION;
    case ENAMETOOLONG: return SystemCondition::NAME_TOO_LONG;
    case EINTR: return SystemCondition::INTERRUPTED;
    // EINVAL and EXDEV, for instance, have no case and end here.
    default: return SystemCondition::OTHER;
  }
}

bool errno_copy_unavailable(int error_number) {
  return error_number == EXDEV || error_number == EINVAL || error_number == ENOSYS ||
         error_number == EOPNOTSUPP || error_number == EBADF || error_number == EPERM;
}

}  // namespace orvantis
