// The Win32 platform's files: the folder, the entries, open files and their transfers, the handle table.
// Handles are small numbers, as on POSIX: 0 to 2 are the standard handles, and the files the run opens take
// the numbers above them.
#include "platform/windows/win32_platform.hpp"

#include <winioctl.h>

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page_437.hpp"
#include "platform/windows/reparse_points.hpp"
#include "platform/windows/windows_device_names.hpp"
#include "platform/windows/windows_file_identity.hpp"
#include "platform/windows/windows_filled_text.hpp"
#include "platform/windows/windows_folder_path.hpp"
#include "platform/windows/windows_halves.hpp"
#include "platform/windows/windows_open_failure.hpp"

namespace orvantis::win32 {

namespace {

constexpr int FIRST_FILE_HANDLE = 3;
// The largest transfer of one call: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t MAX_TRANSFER = std::size_t{1} << 30;

// A file name of code page 437 bytes as Windows' UTF-16.
std::wstring wide_name(const std::string& name) {
  std::wstring wide;
  wide.reserve(name.size());
  for (char byte : name) wide += static_cast<wchar_t>(code_page_437_character(static_cast<unsigned char>(byte)));
  return wide;
}

// A folder entry's UTF-16 name as code page 437 bytes; nothing when the code
// page cannot spell it (no resource name can then match it).
std::optional<std::string> narrow_name(const wchar_t* wide) {
  std::string name;
  for (; *wide != L'\0'; ++wide) {
    std::optional<unsigned char> byte = code_page_437_byte(static_cast<char16_t>(*wide));
    if (!byte) return std::nullopt;
    name += static_cast<char>(*byte);
  }
  return name;
}

std::int64_t joined(DWORD high, DWORD low) { return static_cast<std::int64_t>(joined_halves(high, low)); }

OVERLAPPED at_offset(std::int64_t offset) {
  const Halves halves = split_halves(static_cast<std::uint64_t>(offset));
  OVERLAPPED position{};
  position.Offset = halves.low;
  position.OffsetHigh = halves.high;
  return position;
}

DWORD transfer_size(std::size_t count) { return static_cast<DWORD>(std::min(count, MAX_TRANSFER)); }

// FILETIME counts 100-nanosecond steps since 1601, whose count in nanoseconds
// passes the largest signed 64-bit number in 1893: it is counted unsigned,
// and wraps. A stamp is only ever compared with another for equality.
std::int64_t nanoseconds(const FILETIME& time) {
  return static_cast<std::int64_t>(joined_halves(time.dwHighDateTime, time.dwLowDateTime) * 100);
}

// The reparse tag of the file open as `file`, 0 for none.
DWORD reparse_tag_of(const Win32Calls& calls, HANDLE file, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!calls.file_information_ex(file, FileAttributeTagInfo, &tag, sizeof tag)) return 0;
  return tag.ReparseTag;
}

EntryKind kind_of(const Win32Calls& calls, HANDLE file, DWORD attributes) {
  return windows_entry_kind(attributes, reparse_tag_of(calls, file, attributes));
}

// The identity of the file open as `file` (platform/windows/windows_file_identity.hpp).
FileIdentity identity_of(const Win32Calls& calls, HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
  struct {
    ULONGLONG volume;
    BYTE id[16];
  } given{};  // FILE_ID_INFO
  constexpr auto FILE_ID_INFO_CLASS = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);  // FileIdInfo
  std::optional<WideFileId> wide;
  if (calls.file_information_ex(file, FILE_ID_INFO_CLASS, &given, sizeof given)) {
    wide = WideFileId{given.volume, {}};
    std::copy(std::begin(given.id), std::end(given.id), wide->id.begin());
  }
  return windows_file_identity(wide, info.dwVolumeSerialNumber,
                               static_cast<std::uint64_t>(joined(info.nFileIndexHigh, info.nFileIndexLow)));
}

// The final path of the file open as `file`, in the form `flags` name.
std::optional<std::wstring> final_path_of(const Win32Calls& calls, HANDLE file, DWORD flags) {
  const auto fill = [&](wchar_t* buffer, DWORD size) { return calls.final_path_name(file, buffer, size, flags); };
  return filled_text(fill, MAX_PATH);
}

// The failure of the open just refused, a pending deletion told apart from
// access denied by the NT status of the refusal, where the system can tell
// it (platform/windows/windows_open_failure.hpp).
SysResult failed_open(const Win32Calls& calls) {
  const DWORD error = ::GetLastError();
  const LONG status = calls.last_nt_status != nullptr ? calls.last_nt_status() : 0;
  return failure(static_cast<DWORD>(windows_open_failure(static_cast<int>(error), status)));
}

// Whether two handles reach the same file, as far as the system can tell.
bool same_file(const Win32Calls& calls, HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return calls.file_information(one, &a) && calls.file_information(other, &b) &&
         !identity_of(calls, one, a).is_other_file(identity_of(calls, other, b));
}

}  // namespace

SysResult Win32Platform::list_folder(std::vector<std::string>& names) {
  names.clear();
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? SysResult{} : failure(error);
  }
  do {
    std::optional<std::string> name = narrow_name(entry.cFileName);
    if (name && *name != "." && *name != "..") names.push_back(std::move(*name));
  } while (::FindNextFileW(search, &entry));
  const DWORD error = ::GetLastError();
  ::FindClose(search);
  return error == ERROR_NO_MORE_FILES ? SysResult{} : failure(error);
}

bool Win32Platform::names_ignore_letter_case() { return true; }

// The entry's own name is the last part of its final path, which is the
// long name whatever name opened it; it is `name` itself where the two
// are equal by Windows' own rule of letter case.
bool Win32Platform::look_up(const std::string& name, EntryLookup& found) {
  const std::wstring wide = wide_name(name);
  HANDLE entry = calls_.create_file(wide.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (entry == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return false;
    found = EntryLookup{};
    return true;
  }
  const std::optional<std::wstring> path = final_path_of(calls_, entry, FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
  ::CloseHandle(entry);
  if (!path) return false;
  const std::wstring own = path->substr(path->find_last_of(L"\\") + 1);
  if (::CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), wide.c_str(), static_cast<int>(wide.size()),
                             TRUE) != CSTR_EQUAL) {
    found = EntryLookup{EntryLookup::Found::ALIAS, ""};
    return true;
  }
  std::optional<std::string> spelling = narrow_name(own.c_str());
  found = EntryLookup{EntryLookup::Found::ITSELF, spelling.value_or(name)};
  return true;
}

SysResult Win32Platform::stat(const std::string& name, Links links, EntryStatus& status) {
  // A handle that reads nothing, only the entry's attributes; a folder
  // opens for that too.
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  if (links != Links::FOLLOWED) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  HANDLE entry = calls_.create_file(wide_name(name).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    flags, nullptr);
  if (entry == INVALID_HANDLE_VALUE) return last_error();
  BY_HANDLE_FILE_INFORMATION info{};
  BOOL known = calls_.file_information(entry, &info);
  DWORD error = ::GetLastError();
  DWORD type = ::GetFileType(entry);
  EntryKind kind = known && type == FILE_TYPE_DISK ? kind_of(calls_, entry, info.dwFileAttributes) : EntryKind::OTHER;
  ::CloseHandle(entry);
  if (!known) return failure(error);
  status.kind = kind;
  status.grants_write = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
  return {};
}

SysResult Win32Platform::open(const std::string& name, const OpenRequest& request) {
  DWORD access = GENERIC_READ | GENERIC_WRITE;
  if (request.access == Access::WRITE_ONLY) access = GENERIC_WRITE;
  if (request.access == Access::READ_ONLY) access = GENERIC_READ;
  DWORD disposition = !request.create ? OPEN_EXISTING : request.exclusive ? CREATE_NEW : OPEN_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL | (request.no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // The compatibility sharing of DOS: others may read and write the file
  // too. An open that only reads also lets others delete or rename the file,
  // so that a holder that opened it with delete access (and so shares
  // nothing else of that kind) does not keep the run waiting: what is read
  // comes through the handle, whatever becomes of the name, and the run
  // holds no name it could lose by it. The archive is the one file a run
  // reads; its name is used only for this open, and a track's name that
  // comes to reach the archive's file meanwhile is told apart by the file's
  // identity (a track that opens only for reading is refused at its first
  // write). A file that the run writes shares no deletion, so that its name
  // stays the file's while the run writes it.
  DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (request.access == Access::READ_ONLY ? FILE_SHARE_DELETE : 0);
  const std::wstring wide = wide_name(name);
  HANDLE file = calls_.create_file(wide.c_str(), access, sharing, nullptr, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return failed_open(calls_);
  BY_HANDLE_FILE_INFORMATION info{};
  if (request.no_follow && calls_.file_information(file, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      kind_of(calls_, file, info.dwFileAttributes) != EntryKind::SYMBOLIC_LINK) {
    // A reparse point that stands for no other name (a cloud placeholder)
    // is an ordinary file, opened through its file system's filter as every
    // program opens it; the file reached must be the one just looked at, as
    // far as the system can tell.
    HANDLE plain =
        calls_.create_file(wide.c_str(), access, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = ::GetLastError();
    bool same = plain != INVALID_HANDLE_VALUE && same_file(calls_, file, plain);
    ::CloseHandle(file);
    if (plain == INVALID_HANDLE_VALUE) return failure(error);
    if (!same) {
      ::CloseHandle(plain);
      return failure(ERROR_CANT_ACCESS_FILE);
    }
    file = plain;
  }
  return SysResult{.value = enter(file)};
}

SysResult Win32Platform::close(int handle) {
  HANDLE file = take(handle);
  if (file == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
  return ::CloseHandle(file) ? SysResult{} : last_error();
}

bool Win32Platform::is_device_name(const std::string& name) { return is_windows_device_name(name); }

SysResult Win32Platform::unlink(const std::string& name) {
  return ::DeleteFileW(wide_name(name).c_str()) ? SysResult{} : last_error();
}

SysResult Win32Platform::fstat(int handle, HandleStatus& status) {
  HANDLE file = handle_of(handle);
  DWORD type = ::GetFileType(file);
  if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != NO_ERROR) return last_error();
  status = HandleStatus{};
  if (type != FILE_TYPE_DISK) {
    status.kind = type == FILE_TYPE_CHAR ? EntryKind::CHARACTER_DEVICE : EntryKind::OTHER;
    status.identity = FileIdentity{~std::uint64_t{0}, static_cast<std::uint64_t>(handle)};
    return {};
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!calls_.file_information(file, &info)) return last_error();
  status.kind = kind_of(calls_, file, info.dwFileAttributes);
  status.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
  status.identity = identity_of(calls_, file, info);
  status.link_count = info.nNumberOfLinks;
  status.modified_nanoseconds = nanoseconds(info.ftLastWriteTime);
  return {};
}

SysResult Win32Platform::pread(int handle, void* buffer, std::size_t count, std::int64_t offset) {
  OVERLAPPED position = at_offset(offset);
  DWORD got{};
  if (calls_.read_file(handle_of(handle), buffer, transfer_size(count), &got, &position)) {
    return SysResult{.value = got};
  }
  DWORD error = ::GetLastError();
  return error == ERROR_HANDLE_EOF ? SysResult{} : failure(error);
}

SysResult Win32Platform::pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) {
  OVERLAPPED position = at_offset(offset);
  DWORD put{};
  if (::WriteFile(handle_of(handle), buffer, transfer_size(count), &put, &position)) return SysResult{.value = put};
  return last_error();
}

SysResult Win32Platform::read(int handle, void* buffer, std::size_t count) {
  DWORD got{};
  if (calls_.read_file(handle_of(handle), buffer, transfer_size(count), &got, nullptr)) return SysResult{.value = got};
  DWORD error = ::GetLastError();
  return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? SysResult{} : failure(error);
}

SysResult Win32Platform::write(int handle, const void* buffer, std::size_t count) {
  DWORD put{};
  if (::WriteFile(handle_of(handle), buffer, transfer_size(count), &put, nullptr)) return SysResult{.value = put};
  return last_error();
}

SysResult Win32Platform::copy_file_range(int, std::int64_t, int, std::int64_t, std::size_t) {
  // No copy between two open files: the file layer copies through its buffer.
  return failure(ERROR_NOT_SUPPORTED);
}

void Win32Platform::make_sparse(int handle) {
  DWORD returned{};
  ::DeviceIoControl(handle_of(handle), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
}

SysResult Win32Platform::ftruncate(int handle, std::int64_t length) {
  // Every transfer names its offset, so moving the file pointer is harmless.
  HANDLE file = handle_of(handle);
  LARGE_INTEGER end{};
  end.QuadPart = length;
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return last_error();
  return {};
}

void Win32Platform::settle_current_folder() {
  HANDLE here = calls_.create_file(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (here == INVALID_HANDLE_VALUE) return;
  const std::optional<std::wstring> path = final_path_of(calls_, here, VOLUME_NAME_DOS);
  ::CloseHandle(here);
  if (!path) return;
  if (std::optional<std::wstring> settled = settled_folder_path(*path)) ::SetCurrentDirectoryW(settled->c_str());
}

void Win32Platform::keep_standard_handles_open() {
  for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    HANDLE current = ::GetStdHandle(which);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
    HANDLE nothing = calls_.create_file(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (nothing != INVALID_HANDLE_VALUE) ::SetStdHandle(which, nothing);
  }
}

HANDLE Win32Platform::handle_of(int handle) const {
  switch (handle) {
    case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
    case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
    default: break;
  }
  auto slot = static_cast<std::size_t>(handle - FIRST_FILE_HANDLE);
  return handle >= FIRST_FILE_HANDLE && slot < files_.size() ? files_[slot] : INVALID_HANDLE_VALUE;
}

int Win32Platform::enter(HANDLE file) {
  auto free_slot = std::find(files_.begin(), files_.end(), INVALID_HANDLE_VALUE);
  if (free_slot == files_.end()) free_slot = files_.insert(files_.end(), file);
  *free_slot = file;
  return FIRST_FILE_HANDLE + static_cast<int>(free_slot - files_.begin());
}

HANDLE Win32Platform::take(int handle) {
  auto slot = static_cast<std::size_t>(handle - FIRST_FILE_HANDLE);
  if (handle < FIRST_FILE_HANDLE || slot >= files_.size()) return INVALID_HANDLE_VALUE;
  return std::exchange(files_[slot], INVALID_HANDLE_VALUE);
}

}  // namespace orvantis::win32
