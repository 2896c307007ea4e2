// Windows system error codes (GetLastError), by the names of the Windows API
// without their ERROR_ prefix: written out here so that the error table, and
// the tests that speak this numbering, are the same on every system. The
// Windows platform checks them against the system's own header.
#pragma once

namespace orvantis::windows_error {

constexpr int INVALID_FUNCTION = 1;
constexpr int FILE_NOT_FOUND = 2;
constexpr int PATH_NOT_FOUND = 3;
constexpr int TOO_MANY_OPEN_FILES = 4;
constexpr int ACCESS_DENIED = 5;
constexpr int INVALID_HANDLE = 6;
constexpr int NOT_ENOUGH_MEMORY = 8;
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
constexpr int BAD_NETPATH = 53;
constexpr int DEV_NOT_EXIST = 55;
constexpr int UNEXP_NET_ERR = 59;
constexpr int NETNAME_DELETED = 64;
constexpr int NETWORK_ACCESS_DENIED = 65;
constexpr int BAD_NET_NAME = 67;
constexpr int FILE_EXISTS = 80;
constexpr int CANNOT_MAKE = 82;
constexpr int DISK_FULL = 112;
constexpr int CALL_NOT_IMPLEMENTED = 120;
constexpr int SEM_TIMEOUT = 121;
constexpr int ALREADY_EXISTS = 183;
constexpr int FILENAME_EXCED_RANGE = 206;
constexpr int FILE_TOO_LARGE = 223;
constexpr int VIRUS_INFECTED = 225;
constexpr int VIRUS_DELETED = 226;
constexpr int DIRECTORY = 267;
constexpr int DELETE_PENDING = 303;
constexpr int CLOUD_FILE_PROVIDER_NOT_RUNNING = 362;
constexpr int CLOUD_FILE_AUTHENTICATION_FAILED = 386;
constexpr int CLOUD_FILE_NETWORK_UNAVAILABLE = 388;
constexpr int CLOUD_FILE_UNSUCCESSFUL = 389;
constexpr int CLOUD_FILE_IN_USE = 391;
constexpr int CLOUD_FILE_REQUEST_ABORTED = 393;
constexpr int CLOUD_FILE_PROPERTY_CORRUPT = 394;
constexpr int CLOUD_FILE_ACCESS_DENIED = 395;
constexpr int CLOUD_FILE_REQUEST_CANCELED = 398;
constexpr int CLOUD_FILE_PROVIDER_TERMINATED = 404;
constexpr int NO_SUCH_DEVICE = 433;
constexpr int DEVICE_HARDWARE_ERROR = 483;
constexpr int FILE_INVALID = 1006;
constexpr int NO_MEDIA_IN_DRIVE = 1112;
constexpr int IO_DEVICE = 1117;
constexpr int DEVICE_NOT_CONNECTED = 1167;
constexpr int USER_MAPPED_FILE = 1224;
constexpr int NETWORK_UNREACHABLE = 1231;
constexpr int DISK_QUOTA_EXCEEDED = 1295;
constexpr int UNRECOGNIZED_MEDIA = 1785;

}  // namespace orvantis::windows_error
