// The one place where Windows system error codes (GetLastError) are given
// their meaning.
#include "platform/system_error.hpp"
#include "platform/windows/windows_error_codes.hpp"

namespace orvantis {

SystemCondition windows_error_condition(int error_code) {
  using namespace windows_error;
  switch (error_code) {
    case FILE_NOT_FOUND: return SystemCondition::FILE_NOT_FOUND;
    case FILE_EXISTS:
    case ALREADY_EXISTS: return SystemCondition::ALREADY_EXISTS;
    case PATH_NOT_FOUND:
    case INVALID_DRIVE:
    case BAD_NETPATH:
    case DIRECTORY: return SystemCondition::PATH_NOT_FOUND;
    case BAD_NET_NAME: return SystemCondition::PATH_NOT_FOUND;  // the share's name is not known
    case ACCESS_DENIED:
    case NETWORK_ACCESS_DENIED:
    case CLOUD_FILE_ACCESS_DENIED: return SystemCondition::ACCESS_DENIED;
    case CANNOT_MAKE: return SystemCondition::NO_DIRECTORY_ENTRY;
    case SHARING_VIOLATION:
    case LOCK_VIOLATION:
    case USER_MAPPED_FILE:   // another program has it mapped
    case CLOUD_FILE_IN_USE:  // the cloud provider is working on it
    case DELETE_PENDING: return SystemCondition::SHARING_VIOLATION;
    case VIRUS_INFECTED:
    case VIRUS_DELETED: return SystemCondition::BLOCKED;
    case FILENAME_EXCED_RANGE: return SystemCondition::NAME_TOO_LONG;
    case WRITE_PROTECT: return SystemCondition::WRITE_PROTECTED;
    case HANDLE_DISK_FULL:
    case DISK_FULL:
    case DISK_QUOTA_EXCEEDED: return SystemCondition::NO_SPACE;
    case FILE_TOO_LARGE: return SystemCondition::FILE_TOO_LARGE;
    case BAD_UNIT:
    case DEV_NOT_EXIST:
    case CLOUD_FILE_PROVIDER_NOT_RUNNING:
    case CLOUD_FILE_PROVIDER_TERMINATED:
    case CLOUD_FILE_AUTHENTICATION_FAILED:  // the provider cannot sign in to the account
      return SystemCondition::NO_SUCH_UNIT;
    case NOT_READY:
    case NO_MEDIA_IN_DRIVE:
    case DEVICE_NOT_CONNECTED:
    case NO_SUCH_DEVICE:
    case NETNAME_DELETED:
    case NETWORK_UNREACHABLE:
    case CLOUD_FILE_NETWORK_UNAVAILABLE:  // an online-only file, while offline
    case CLOUD_FILE_REQUEST_CANCELED:     // its download cancelled by the user, as a drive left not ready
    case SEM_TIMEOUT: return SystemCondition::NOT_READY;  // the drive or the share went away
    case NOT_DOS_DISK:
    case UNRECOGNIZED_MEDIA: return SystemCondition::UNKNOWN_MEDIUM;
    case OUT_OF_PAPER: return SystemCondition::OUT_OF_PAPER;
    case WRITE_FAULT: return SystemCondition::WRITE_FAULT;
    case CRC:
    case SEEK:
    case SECTOR_NOT_FOUND:
    case READ_FAULT:
    case GEN_FAILURE:
    case IO_DEVICE:
    case DEVICE_HARDWARE_ERROR:
    case UNEXP_NET_ERR:
    case CLOUD_FILE_UNSUCCESSFUL:      // the provider could not bring the file's data
    case CLOUD_FILE_REQUEST_ABORTED:   // the provider broke its transfer off
    case CLOUD_FILE_PROPERTY_CORRUPT:  // what the provider keeps of the file is damaged
    case FILE_INVALID: return SystemCondition::DEVICE_FAILURE;  // the volume changed under the open file
    default: return SystemCondition::OTHER;
  }
}

bool windows_copy_unavailable(int error_code) {
  using namespace windows_error;
  return error_code == NOT_SUPPORTED || error_code == CALL_NOT_IMPLEMENTED || error_code == INVALID_FUNCTION;
}

}  // namespace orvantis
