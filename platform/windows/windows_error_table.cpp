// The one place where Windows system error codes (GetLastError) are given
// their meaning. The codes are those of the Windows API, written out here so
// that the table is the same, and can be tested, on every system.
#include "runtime/refusal.hpp"

namespace orvantis {

namespace win32 {
constexpr int INVALID_FUNCTION = 1;
constexpr int FILE_NOT_FOUND = 2;
constexpr int PATH_NOT_FOUND = 3;
constexpr int ACCESS_DENIED = 5;
constexpr int INVALID_DRIVE = 15;
constexpr int WRITE_PROTECT = 19;
constexpr int BAD_UNIT = 20;
constexpr int NOT_READY = 21;
constexpr int CRC = 23;
constexpr int SEEK = 25;
constexpr int NOT_DOS_DISK = 26;
constexpr int SECTOR_NOT_FOUND = 27;
constexpr int OUT_OF_PAPER = 28;
constexpr int WRITE_FAULT = 29;
constexpr int READ_FAULT = 30;
constexpr int GEN_FAILURE = 31;
constexpr int SHARING_VIOLATION = 32;
constexpr int LOCK_VIOLATION = 33;
constexpr int HANDLE_DISK_FULL = 39;
constexpr int NOT_SUPPORTED = 50;
constexpr int DEV_NOT_EXIST = 55;
constexpr int FILE_EXISTS = 80;
constexpr int CANNOT_MAKE = 82;
constexpr int DISK_FULL = 112;
constexpr int CALL_NOT_IMPLEMENTED = 120;
constexpr int ALREADY_EXISTS = 183;
constexpr int FILE_TOO_LARGE = 223;
constexpr int DIRECTORY = 267;
constexpr int NO_MEDIA_IN_DRIVE = 1112;
constexpr int IO_DEVICE = 1117;
constexpr int DISK_QUOTA_EXCEEDED = 1295;
constexpr int UNRECOGNIZED_MEDIA = 1785;
}  // namespace win32

Refusal classify_win32_error(SystemCall call, int error_code) {
  switch (error_code) {
    case win32::FILE_NOT_FOUND: return Refusal::FILE_NOT_FOUND;
    case win32::FILE_EXISTS:
    case win32::ALREADY_EXISTS: return Refusal::ALREADY_EXISTS;
    case win32::PATH_NOT_FOUND:
    case win32::INVALID_DRIVE:
    case win32::DIRECTORY: return Refusal::PATH_NOT_FOUND;
    case win32::ACCESS_DENIED: return Refusal::ACCESS_DENIED;
    case win32::CANNOT_MAKE: return call == SystemCall::CREATE ? Refusal::NO_DIRECTORY_ENTRY : Refusal::OTHER;
    case win32::SHARING_VIOLATION:
    case win32::LOCK_VIOLATION: return Refusal::SHARING_VIOLATION;
    case win32::WRITE_PROTECT:
      // An existing file on a write-protected disk still opens for reading.
      return call == SystemCall::OPEN_EXISTING ? Refusal::ACCESS_DENIED : Refusal::WRITE_PROTECTED;
    case win32::HANDLE_DISK_FULL:
    case win32::DISK_FULL:
    case win32::DISK_QUOTA_EXCEEDED:
      if (call == SystemCall::CREATE) return Refusal::NO_DIRECTORY_ENTRY;
      return call == SystemCall::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case win32::FILE_TOO_LARGE: return call == SystemCall::WRITE ? Refusal::DISK_FULL : Refusal::OTHER;
    case win32::BAD_UNIT:
    case win32::DEV_NOT_EXIST: return Refusal::NO_SUCH_UNIT;
    case win32::NOT_READY:
    case win32::NO_MEDIA_IN_DRIVE: return Refusal::NOT_READY;
    case win32::NOT_DOS_DISK:
    case win32::UNRECOGNIZED_MEDIA: return Refusal::UNKNOWN_MEDIUM;
    case win32::OUT_OF_PAPER: return Refusal::OUT_OF_PAPER;
    case win32::WRITE_FAULT: return Refusal::WRITE_FAULT;
    case win32::CRC:
    case win32::SEEK:
    case win32::SECTOR_NOT_FOUND:
    case win32::READ_FAULT:
    case win32::GEN_FAILURE:
    case win32::IO_DEVICE: return Refusal::DEVICE_FAILURE;
    default: return Refusal::OTHER;
  }
}

bool win32_copy_unavailable(int error_code) {
  return error_code == win32::NOT_SUPPORTED || error_code == win32::CALL_NOT_IMPLEMENTED ||
         error_code == win32::INVALID_FUNCTION;
}

}  // namespace orvantis
