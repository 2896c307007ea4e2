// The Windows build's system_platform and the check of the error codes by name, apart: they belong to no one concern.
#include "platform/windows/win32_platform.hpp"
#include "platform/windows/windows_error_codes.hpp"

namespace orvantis {

// The codes that the error table and the tests name are the system's own.
static_assert(windows_error::INVALID_FUNCTION == ERROR_INVALID_FUNCTION);
// The comparison is made at compile time, so a number that differs stops the Windows build and
// costs a run nothing. The constants go without the ERROR_ prefix because the system's names are
// macros: the same spelling after windows_error:: would be replaced by a bare number.
static_assert(windows_error::FILE_NOT_FOUND == ERROR_FILE_NOT_FOUND);
// A missing folder on the way must stay distinct from a missing file: open_existing gives no
// handle for the latter, so that the file is made, while the former ends the open with 76.
static_assert(windows_error::PATH_NOT_FOUND == ERROR_PATH_NOT_FOUND);
static_assert(windows_error::TOO_MANY_OPEN_FILES == ERROR_TOO_MANY_OPEN_FILES);
static_assert(windows_error::ACCESS_DENIED == ERROR_ACCESS_DENIED);
static_assert(windows_error::INVALID_HANDLE == ERROR_INVALID_HANDLE);
static_assert(windows_error::NOT_ENOUGH_MEMORY == ERROR_NOT_ENOUGH_MEMORY);
static_assert(windows_error::INVALID_DRIVE == ERROR_INVALID_DRIVE);
static_assert(windows_error::WRITE_PROTECT == ERROR_WRITE_PROTECT);
static_assert(windows_error::BAD_UNIT == ERROR_BAD_UNIT);
static_assert(windows_error::NOT_READY == ERROR_NOT_READY);
static_assert(windows_error::CRC == ERROR_CRC);
static_assert(windows_error::SEEK == ERROR_SEEK);
static_assert(windows_error::NOT_DOS_DISK == ERROR_NOT_DOS_DISK);
static_assert(windows_error::SECTOR_NOT_FOUND == ERROR_SECTOR_NOT_FOUND);
static_assert(windows_error::OUT_OF_PAPER == ERROR_OUT_OF_PAPER);
static_assert(windows_error::WRITE_FAULT == ERROR_WRITE_FAULT);
static_assert(windows_error::READ_FAULT == ERROR_READ_FAULT);
static_assert(windows_error::GEN_FAILURE == ERROR_GEN_FAILURE);
// Another program's hold on a file is waited out by waiting_out_holders, with up to 40 retries 50
// ms apart.
static_assert(windows_error::SHARING_VIOLATION == ERROR_SHARING_VIOLATION);
static_assert(windows_error::LOCK_VIOLATION == ERROR_LOCK_VIOLATION);
static_assert(windows_error::HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL);
static_assert(windows_error::NOT_SUPPORTED == ERROR_NOT_SUPPORTED);
static_assert(windows_error::DEV_NOT_EXIST == ERROR_DEV_NOT_EXIST);
static_assert(windows_error::FILE_EXISTS == ERROR_FILE_EXISTS);
static_assert(windows_error::CANNOT_MAKE == ERROR_CANNOT_MAKE);
// Windows has two codes for a full disk, this one and HANDLE_DISK_FULL, so both are checked.
static_assert(windows_error::DISK_FULL == ERROR_DISK_FULL);
static_assert(windows_error::CALL_NOT_IMPLEMENTED == ERROR_CALL_NOT_IMPLEMENTED);
static_assert(windows_error::ALREADY_EXISTS == ERROR_ALREADY_EXISTS);
static_assert(windows_error::FILE_TOO_LARGE == ERROR_FILE_TOO_LARGE);
static_assert(windows_error::DIRECTORY == ERROR_DIRECTORY);
// ERROR_NO_SUCH_DEVICE (433) and ERROR_DEVICE_HARDWARE_ERROR (483) are missing from mingw-w64's winerror.h.
static_assert(windows_error::FILE_INVALID == ERROR_FILE_INVALID);
static_assert(windows_error::NO_MEDIA_IN_DRIVE == ERROR_NO_MEDIA_IN_DRIVE);
static_assert(windows_error::IO_DEVICE == ERROR_IO_DEVICE);
static_assert(windows_error::DEVICE_NOT_CONNECTED == ERROR_DEVICE_NOT_CONNECTED);
// Windows refuses to cut a file while a section of it is mapped, which is why empty_file_under
// retries its ftruncate too.
static_assert(windows_error::USER_MAPPED_FILE == ERROR_USER_MAPPED_FILE);
// ERROR_DISK_QUOTA_EXCEEDED (1295) is missing from mingw-w64's winerror.h.
static_assert(windows_error::UNRECOGNIZED_MEDIA == ERROR_UNRECOGNIZED_MEDIA);
static_assert(windows_error::BAD_NETPATH == ERROR_BAD_NETPATH);
static_assert(windows_error::UNEXP_NET_ERR == ERROR_UNEXP_NET_ERR);
static_assert(windows_error::NETNAME_DELETED == ERROR_NETNAME_DELETED);
static_assert(windows_error::NETWORK_ACCESS_DENIED == ERROR_NETWORK_ACCESS_DENIED);
static_assert(windows_error::BAD_NET_NAME == ERROR_BAD_NET_NAME);
static_assert(windows_error::SEM_TIMEOUT == ERROR_SEM_TIMEOUT);
static_assert(windows_error::FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE);
// A deleted file keeps its name taken until its last handle is closed, so making the file anew
// after an unlink may have to wait.
static_assert(windows_error::DELETE_PENDING == ERROR_DELETE_PENDING);
static_assert(windows_error::NETWORK_UNREACHABLE == ERROR_NETWORK_UNREACHABLE);
// ERROR_VIRUS_INFECTED (225), ERROR_VIRUS_DELETED (226) and the cloud files' codes (362, 386, 388, 389, 391,
// 393, 394, 395, 398, 404) are missing from mingw-w64's winerror.h.

Platform& system_platform() {
  // Built on the first call, not at program start, so another file's static initialiser may
  // already call this. The language makes that first construction safe between threads. Every
  // caller shares this one object and must not delete it.
  static win32::Win32Platform system;
  return system;
}

}  // namespace orvantis
