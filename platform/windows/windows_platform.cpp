// The Platform of Windows: thin wrappers over the Win32 calls. Handles are
// small numbers, as on POSIX: 0 to 2 are the standard handles, and the files
// the run opens take the numbers above them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ascii_letters.hpp"
#include "platform/code_page_437.hpp"
#include "platform/handler_text.hpp"
#include "platform/platform.hpp"
#include "platform/terminal_screen.hpp"
#include "platform/windows/console_presence.hpp"
#include "platform/windows/reparse_points.hpp"
#include "platform/windows/windows_device_names.hpp"
#include "platform/windows/windows_error_codes.hpp"
#include "platform/windows/windows_folder_path.hpp"

namespace orvantis {

// The codes that the error table and the tests name are the system's own.
static_assert(windows_error::INVALID_FUNCTION == ERROR_INVALID_FUNCTION);
static_assert(windows_error::FILE_NOT_FOUND == ERROR_FILE_NOT_FOUND);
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
static_assert(windows_error::SHARING_VIOLATION == ERROR_SHARING_VIOLATION);
static_assert(windows_error::LOCK_VIOLATION == ERROR_LOCK_VIOLATION);
static_assert(windows_error::HANDLE_DISK_FULL == ERROR_HANDLE_DISK_FULL);
static_assert(windows_error::NOT_SUPPORTED == ERROR_NOT_SUPPORTED);
static_assert(windows_error::DEV_NOT_EXIST == ERROR_DEV_NOT_EXIST);
static_assert(windows_error::FILE_EXISTS == ERROR_FILE_EXISTS);
static_assert(windows_error::CANNOT_MAKE == ERROR_CANNOT_MAKE);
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
static_assert(windows_error::USER_MAPPED_FILE == ERROR_USER_MAPPED_FILE);
// ERROR_DISK_QUOTA_EXCEEDED (1295) is missing from mingw-w64's winerror.h.
static_assert(windows_error::UNRECOGNIZED_MEDIA == ERROR_UNRECOGNIZED_MEDIA);
static_assert(windows_error::BAD_NETPATH == ERROR_BAD_NETPATH);
static_assert(windows_error::UNEXP_NET_ERR == ERROR_UNEXP_NET_ERR);
static_assert(windows_error::NETNAME_DELETED == ERROR_NETNAME_DELETED);
static_assert(windows_error::SEM_TIMEOUT == ERROR_SEM_TIMEOUT);
static_assert(windows_error::FILENAME_EXCED_RANGE == ERROR_FILENAME_EXCED_RANGE);
static_assert(windows_error::DELETE_PENDING == ERROR_DELETE_PENDING);
static_assert(windows_error::NETWORK_UNREACHABLE == ERROR_NETWORK_UNREACHABLE);
// ERROR_VIRUS_INFECTED (225) and the cloud files' codes (362, 394) are missing from mingw-w64's winerror.h.

// The C library's own reading of the wide command line (msvcrt), as its
// wide start-up code calls it.
struct StartupInfo {
  int new_mode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              StartupInfo* startup);

namespace {

constexpr int FIRST_FILE_HANDLE = 3;
// The largest transfer of one call: ReadFile and WriteFile count in 32 bits.
constexpr std::size_t MAX_TRANSFER = std::size_t{1} << 30;

SysResult failure(DWORD code) { return SysResult{.error = static_cast<int>(code), .domain = ErrorDomain::WINDOWS}; }
SysResult last_error() { return failure(::GetLastError()); }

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

std::string utf8_of(const wchar_t* wide) {
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return "";
  std::string text(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

std::wstring wide_of_utf8(const std::string& text) {
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 1) return L"";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<std::size_t>(length - 1));
  return wide;
}

std::int64_t joined(DWORD high, DWORD low) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low);
}

OVERLAPPED at_offset(std::int64_t offset) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  position.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return position;
}

DWORD transfer_size(std::size_t count) { return static_cast<DWORD>(std::min(count, MAX_TRANSFER)); }

// FILETIME counts 100-nanosecond steps.
std::int64_t nanoseconds(const FILETIME& time) { return joined(time.dwHighDateTime, time.dwLowDateTime) * 100; }

// The reparse tag of the file open as `file`, 0 for none.
DWORD reparse_tag_of(HANDLE file, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return 0;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) return 0;
  return tag.ReparseTag;
}

EntryKind kind_of(HANDLE file, DWORD attributes) {
  return windows_entry_kind(attributes, reparse_tag_of(file, attributes));
}

// The identity of the file open as `file`: its 128-bit file id where the
// system gives one (Windows 8 and later: ReFS's ids do not fit in the 64-bit
// file index), else the volume serial number and the file index of `info`.
FileIdentity identity_of(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info) {
  struct {
    ULONGLONG volume;
    BYTE id[16];
  } wide{};  // FILE_ID_INFO
  constexpr auto FILE_ID_INFO_CLASS = static_cast<FILE_INFO_BY_HANDLE_CLASS>(18);  // FileIdInfo
  if (::GetFileInformationByHandleEx(file, FILE_ID_INFO_CLASS, &wide, sizeof wide)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 7; i >= 0; --i) {
      low = low << 8 | wide.id[i];
      high = high << 8 | wide.id[i + 8];
    }
    return FileIdentity{wide.volume, low, high};
  }
  return FileIdentity{info.dwVolumeSerialNumber, static_cast<std::uint64_t>(joined(info.nFileIndexHigh, info.nFileIndexLow)),
                      0};
}

bool same_file(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  return ::GetFileInformationByHandle(one, &a) && ::GetFileInformationByHandle(other, &b) &&
         identity_of(one, a) == identity_of(other, b);
}

// Filled in by prepare_signals and the console, read by the handlers.
DivisionErrorEnd division_error_end;
volatile LONG console_cursor_hidden = 0;

void write_from_handler(const char* bytes, std::size_t length) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  while (length > 0) {
    DWORD written = 0;
    if (!::WriteFile(output, bytes, static_cast<DWORD>(length), &written, nullptr) || written == 0) return;
    bytes += written;
    length -= written;
  }
}

void show_console_cursor(bool shown) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_CURSOR_INFO cursor{};
  if (!::GetConsoleCursorInfo(output, &cursor)) return;
  cursor.bVisible = shown ? TRUE : FALSE;
  ::SetConsoleCursorInfo(output, &cursor);
  console_cursor_hidden = shown ? 0 : 1;
}

// A division error (an integer division by zero, or one whose quotient does
// not fit) ends the run with its report, the console's cursor shown again.
// The handler is asked before any other, so that nothing goes on after it.
LONG WINAPI on_exception(EXCEPTION_POINTERS* exception) {
  DWORD code = exception->ExceptionRecord->ExceptionCode;
  if (code != EXCEPTION_INT_DIVIDE_BY_ZERO && code != EXCEPTION_INT_OVERFLOW) return EXCEPTION_CONTINUE_SEARCH;
  if (console_cursor_hidden != 0) show_console_cursor(true);
  write_from_handler(division_error_end.report.data(), division_error_end.report.size());
  // At once, as _exit does: nothing of the process runs on, not even its
  // libraries' clean-up, which might wait for a lock held where it failed.
  ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(division_error_end.status));
  return EXCEPTION_CONTINUE_SEARCH;
}

// The console's input mode while the end prompt has it in raw mode, for the
// handler to put back.
volatile LONG prompt_waiting = 0;
DWORD prompt_saved_mode = 0;

// Ctrl-C and Ctrl-Break are passed over while the run ignores interrupts.
BOOL WINAPI on_console_control(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console is closed, or the user logs off or the system shuts down:
  // the process ends, the console left as it was found where Windows allows.
  if (prompt_waiting != 0) ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), prompt_saved_mode);
  if (console_cursor_hidden != 0) show_console_cursor(true);
  return FALSE;
}

// The window calls of user32, looked up when first needed, so that the
// program imports nothing beyond kernel32 and the C library.
struct WindowCalls {
  BOOL(WINAPI* is_window_visible)(HWND) = nullptr;
  int(WINAPI* get_class_name)(HWND, LPWSTR, int) = nullptr;
  HWINSTA(WINAPI* get_process_window_station)() = nullptr;
  BOOL(WINAPI* get_user_object_information)(HANDLE, int, PVOID, DWORD, LPDWORD) = nullptr;
};

template <typename Call>
void find_call(HMODULE library, const char* name, Call& call) {
  FARPROC found = library != nullptr ? ::GetProcAddress(library, name) : nullptr;
  call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

const WindowCalls& window_calls() {
  static const WindowCalls calls = [] {
    WindowCalls found;
    HMODULE user = ::LoadLibraryW(L"user32.dll");
    find_call(user, "IsWindowVisible", found.is_window_visible);
    find_call(user, "GetClassNameW", found.get_class_name);
    find_call(user, "GetProcessWindowStation", found.get_process_window_station);
    find_call(user, "GetUserObjectInformationW", found.get_user_object_information);
    return found;
  }();
  return calls;
}

// What Windows says of the console of `handle`, for person_sees.
ConsoleFacts console_facts(HANDLE handle) {
  ConsoleFacts facts;
  DWORD mode = 0;
  facts.is_console = ::GetConsoleMode(handle, &mode) != 0;
  if (!facts.is_console) return facts;
  const WindowCalls& calls = window_calls();
  if (calls.get_process_window_station != nullptr && calls.get_user_object_information != nullptr) {
    HWINSTA station = calls.get_process_window_station();
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    facts.window_station_visible =
        station != nullptr &&
        calls.get_user_object_information(station, UOI_FLAGS, &flags, sizeof flags, &needed) != 0 &&
        (flags.dwFlags & WSF_VISIBLE) != 0;
  }
  HWND window = ::GetConsoleWindow();
  facts.has_window = window != nullptr;
  if (window == nullptr) return facts;
  // Under CREATE_NO_WINDOW some versions (1809) give a handle that is no
  // window at all: it is neither shown nor of any class.
  if (calls.is_window_visible != nullptr) facts.window_visible = calls.is_window_visible(window) != 0;
  if (calls.get_class_name != nullptr) {
    // ConPTY's window, and Wine's console in the terminal it was started
    // from: both drawn by that terminal, neither ever shown.
    wchar_t name[32] = {};
    auto length = static_cast<std::size_t>(std::max(calls.get_class_name(window, name, 32), 0));
    std::wstring_view window_class(name, length);
    facts.pseudo_console = window_class == L"PseudoConsoleWindow" || window_class == L"WineConsoleClass";
  }
  return facts;
}

// A key that DOS would have given: the shift keys, the locks and the Windows
// keys alone are no key.
bool is_key(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown) return false;
  switch (key.wVirtualKeyCode) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN: return false;
    default: return true;
  }
}

// Standard output's console, drawn through the console API. Columns and rows
// are those of the screen buffer; vertical moves stop at the edges of the
// window in view.
class ConsoleScreen final : public Screen {
 public:
  // Whether standard output is a console with a screen buffer.
  static bool present() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    return ::GetConsoleScreenBufferInfo(output(), &info) != 0;
  }

  // A glyph drawn in the last column leaves the cursor there, and the next
  // glyph goes to the start of the next row, as a terminal wraps: in a
  // console narrower than the report's line, the rest of the line follows on
  // the next row instead of overwriting the last cell.
  void draw(char16_t glyph) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    const SHORT last_column = static_cast<SHORT>(info.dwSize.X - 1);
    if (wrap_pending_ && info.dwCursorPosition.X == last_column) {
      new_row();
      if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    }
    wrap_pending_ = false;
    wchar_t cell = static_cast<wchar_t>(glyph);
    DWORD written = 0;
    ::WriteConsoleOutputCharacterW(output(), &cell, 1, info.dwCursorPosition, &written);
    COORD next = info.dwCursorPosition;
    if (next.X < last_column) {
      ++next.X;
      ::SetConsoleCursorPosition(output(), next);
    } else {
      wrap_pending_ = true;
    }
  }

  void new_row() override {
    wrap_pending_ = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    COORD next{0, static_cast<SHORT>(info.dwCursorPosition.Y + 1)};
    if (next.Y >= info.dwSize.Y) {
      // The last row of the buffer: the line ends as a terminal's does, and
      // the console scrolls itself, so that a pseudo console's terminal
      // (Windows Terminal) keeps the row that goes up in its scrollback, as
      // it does not keep a buffer moved by ScrollConsoleScreenBufferW.
      DWORD written = 0;
      ::WriteConsoleW(output(), L"\r\n", 2, &written, nullptr);
      next.Y = static_cast<SHORT>(info.dwSize.Y - 1);
    }
    ::SetConsoleCursorPosition(output(), next);
  }

  void bell() override {
    DWORD written = 0;
    ::WriteConsoleW(output(), L"\a", 1, &written, nullptr);
  }

  void home() override {
    wrap_pending_ = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(output(), &info)) ::SetConsoleCursorPosition(output(), COORD{0, info.srWindow.Top});
  }

  void clear() override {
    wrap_pending_ = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
      DWORD done = 0;
      ::FillConsoleOutputCharacterW(output(), L' ', static_cast<DWORD>(info.dwSize.X), COORD{0, row}, &done);
      ::FillConsoleOutputAttribute(output(), info.wAttributes, static_cast<DWORD>(info.dwSize.X), COORD{0, row}, &done);
    }
    ::SetConsoleCursorPosition(output(), COORD{0, info.srWindow.Top});
  }

  void right() override { move(1, 0); }
  void left() override { move(-1, 0); }
  void up() override { move(0, -1); }
  void down() override { move(0, 1); }

  void to_column(unsigned column) override {
    wrap_pending_ = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    auto x = static_cast<SHORT>(std::min<unsigned>(column, static_cast<unsigned>(info.dwSize.X)) - 1);
    ::SetConsoleCursorPosition(output(), COORD{x, info.dwCursorPosition.Y});
  }

  void show_cursor(bool shown) override { show_console_cursor(shown); }

 private:
  bool wrap_pending_ = false;  // the last glyph went into the last column

  static HANDLE output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

  void move(int columns, int rows) {
    wrap_pending_ = false;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(output(), &info)) return;
    int x = std::clamp(info.dwCursorPosition.X + columns, 0, info.dwSize.X - 1);
    int y = std::clamp(info.dwCursorPosition.Y + rows, static_cast<int>(info.srWindow.Top),
                       static_cast<int>(info.srWindow.Bottom));
    ::SetConsoleCursorPosition(output(), COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
  }
};

class Win32Platform final : public Platform {
 public:
  SysResult list_folder(std::vector<std::string>& names) override {
    names.clear();
    WIN32_FIND_DATAW entry{};
    HANDLE search = ::FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND ? SysResult{} : failure(error);
    }
    DWORD error = ERROR_SUCCESS;
    do {
      std::optional<std::string> name = narrow_name(entry.cFileName);
      if (name && *name != "." && *name != "..") names.push_back(std::move(*name));
    } while (::FindNextFileW(search, &entry));
    error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? SysResult{} : failure(error);
  }

  bool names_ignore_letter_case() override { return true; }

  // The entry's own name is the last part of its final path, which is the
  // long name whatever name opened it; it is `name` itself where the two
  // are equal by Windows' own rule of letter case.
  bool look_up(const std::string& name, EntryLookup& found) override {
    const std::wstring wide = wide_name(name);
    HANDLE entry = ::CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (entry == INVALID_HANDLE_VALUE) {
      DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) return false;
      found = EntryLookup{};
      return true;
    }
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(entry, path.data(), static_cast<DWORD>(path.size()),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    if (length >= path.size()) {
      path.resize(length + 1);
      length = ::GetFinalPathNameByHandleW(entry, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_NONE);
    }
    ::CloseHandle(entry);
    if (length == 0 || length >= path.size()) return false;
    path.resize(length);
    const std::wstring own = path.substr(path.find_last_of(L"\\") + 1);
    if (::CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), wide.c_str(), static_cast<int>(wide.size()),
                               TRUE) != CSTR_EQUAL) {
      found = EntryLookup{EntryLookup::Found::ALIAS, ""};
      return true;
    }
    std::optional<std::string> spelling = narrow_name(own.c_str());
    found = EntryLookup{EntryLookup::Found::ITSELF, spelling.value_or(name)};
    return true;
  }

  SysResult stat(const std::string& name, Links links, EntryStatus& status) override {
    // A handle that reads nothing, only the entry's attributes; a folder
    // opens for that too.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (links == Links::FOLLOWED ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE entry = ::CreateFileW(wide_name(name).c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 flags, nullptr);
    if (entry == INVALID_HANDLE_VALUE) return last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL known = ::GetFileInformationByHandle(entry, &info);
    DWORD error = ::GetLastError();
    DWORD type = ::GetFileType(entry);
    EntryKind kind = known && type == FILE_TYPE_DISK ? kind_of(entry, info.dwFileAttributes) : EntryKind::OTHER;
    ::CloseHandle(entry);
    if (!known) return failure(error);
    status.kind = kind;
    status.grants_write = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0;
    return {};
  }

  SysResult open(const std::string& name, const OpenRequest& request) override {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    if (request.access == Access::WRITE_ONLY) access = GENERIC_WRITE;
    if (request.access == Access::READ_ONLY) access = GENERIC_READ;
    DWORD disposition = !request.create ? OPEN_EXISTING : request.exclusive ? CREATE_NEW : OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL | (request.no_follow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    // The compatibility sharing of DOS: others may read and write the file too.
    const std::wstring wide = wide_name(name);
    HANDLE file = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return last_error();
    BY_HANDLE_FILE_INFORMATION info{};
    if (request.no_follow && ::GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        kind_of(file, info.dwFileAttributes) != EntryKind::SYMBOLIC_LINK) {
      // A reparse point that stands for no other name (a cloud placeholder)
      // is an ordinary file, opened through its file system's filter as every
      // program opens it; the file reached must be the one just looked at.
      HANDLE plain = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
      DWORD error = ::GetLastError();
      bool same = plain != INVALID_HANDLE_VALUE && same_file(file, plain);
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

  SysResult close(int handle) override {
    HANDLE file = take(handle);
    if (file == INVALID_HANDLE_VALUE) return failure(ERROR_INVALID_HANDLE);
    return ::CloseHandle(file) ? SysResult{} : last_error();
  }

  bool is_device_name(const std::string& name) override { return is_windows_device_name(name); }

  SysResult unlink(const std::string& name) override {
    return ::DeleteFileW(wide_name(name).c_str()) ? SysResult{} : last_error();
  }

  SysResult fstat(int handle, HandleStatus& status) override {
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
    if (!::GetFileInformationByHandle(file, &info)) return last_error();
    status.kind = kind_of(file, info.dwFileAttributes);
    status.size = joined(info.nFileSizeHigh, info.nFileSizeLow);
    status.identity = identity_of(file, info);
    status.link_count = info.nNumberOfLinks;
    status.modified_nanoseconds = nanoseconds(info.ftLastWriteTime);
    return {};
  }

  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override {
    OVERLAPPED position = at_offset(offset);
    DWORD got = 0;
    if (::ReadFile(handle_of(handle), buffer, transfer_size(count), &got, &position)) return SysResult{.value = got};
    DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF ? SysResult{} : failure(error);
  }

  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override {
    OVERLAPPED position = at_offset(offset);
    DWORD put = 0;
    if (::WriteFile(handle_of(handle), buffer, transfer_size(count), &put, &position)) return SysResult{.value = put};
    return last_error();
  }

  SysResult read(int handle, void* buffer, std::size_t count) override {
    DWORD got = 0;
    if (::ReadFile(handle_of(handle), buffer, transfer_size(count), &got, nullptr)) return SysResult{.value = got};
    DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? SysResult{} : failure(error);
  }

  SysResult write(int handle, const void* buffer, std::size_t count) override {
    DWORD put = 0;
    if (::WriteFile(handle_of(handle), buffer, transfer_size(count), &put, nullptr)) return SysResult{.value = put};
    return last_error();
  }

  SysResult copy_file_range(int, std::int64_t, int, std::int64_t, std::size_t) override {
    // No copy between two open files: the file layer copies through its buffer.
    return failure(ERROR_NOT_SUPPORTED);
  }

  void make_sparse(int handle) override {
    DWORD returned = 0;
    ::DeviceIoControl(handle_of(handle), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
  }

  SysResult ftruncate(int handle, std::int64_t length) override {
    // Every transfer names its offset, so moving the file pointer is harmless.
    HANDLE file = handle_of(handle);
    LARGE_INTEGER end{};
    end.QuadPart = length;
    if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) return last_error();
    return {};
  }

  // A console counts only where a person can see it (platform/windows/console_presence):
  // a program started by the Task Scheduler, as a service or with
  // CREATE_NO_WINDOW has a console that nobody sees, where an end prompt
  // would wait for ever.
  bool is_interactive(int handle) override {
    return handle >= 0 && handle <= 2 && person_sees(console_facts(handle_of(handle)));
  }

  bool console_is_own() override {
    DWORD processes[2] = {};
    return ::GetConsoleProcessList(processes, 2) == 1;
  }

  // A console with a screen buffer is drawn through calls; any other console
  // handle is sent a terminal's bytes.
  Screen* screen() override {
    if (ConsoleScreen::present()) return &console_;
    terminal_.emplace(*this);
    return &*terminal_;
  }

  int terminal_columns(int handle) override {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (handle < 0 || handle > 2 || !::GetConsoleScreenBufferInfo(handle_of(handle), &info)) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
  }

  void settle_current_folder() override {
    HANDLE here = ::CreateFileW(L".", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (here == INVALID_HANDLE_VALUE) return;
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = ::GetFinalPathNameByHandleW(here, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    if (length >= path.size()) {
      path.resize(length + 1);
      length = ::GetFinalPathNameByHandleW(here, path.data(), static_cast<DWORD>(path.size()), VOLUME_NAME_DOS);
    }
    ::CloseHandle(here);
    if (length == 0 || length >= path.size()) return;
    path.resize(length);
    if (std::optional<std::wstring> settled = settled_folder_path(path)) ::SetCurrentDirectoryW(settled->c_str());
  }

  void keep_standard_handles_open() override {
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      HANDLE current = ::GetStdHandle(which);
      if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
      HANDLE nothing = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
      if (nothing != INVALID_HANDLE_VALUE) ::SetStdHandle(which, nothing);
    }
  }

  // The arguments as Windows gave them, in full Unicode: the narrow ones
  // hold only what the ANSI code page can spell.
  std::vector<std::string> arguments(int argc, char* argv[]) override {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    StartupInfo startup{0};
    std::vector<std::string> texts;
    if (__wgetmainargs(&count, &wide, &environment, 0, &startup) != 0 || wide == nullptr) {
      texts.assign(argv + std::min(argc, 1), argv + argc);
    } else {
      for (int index = 1; index < count; ++index) texts.push_back(utf8_of(wide[index]));
    }
    for (std::string& text : texts) {
      if (text == "/?") text = "--help";
    }
    return texts;
  }

  bool enter_archive_folder(const std::string& path, std::string_view archive_name) override {
    const std::wstring wide = wide_of_utf8(path);
    if (wide.empty()) return false;
    DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ::SetCurrentDirectoryW(wide.c_str()) != 0;
    std::wstring::size_type end = wide.find_last_of(L"\\/:");
    std::string name = utf8_of(wide.substr(end == std::wstring::npos ? 0 : end + 1).c_str());
    if (!is_in_any_case(name, in_ascii_capitals(archive_name))) return false;
    if (end == std::wstring::npos) return true;  // the current folder's archive
    // A drive's root and a drive's current folder keep their \ or :.
    bool root = wide[end] == L':' || end == 0 || wide[end - 1] == L':';
    std::wstring folder = wide.substr(0, root ? end + 1 : end);
    return ::SetCurrentDirectoryW(folder.c_str()) != 0;
  }

  std::string environment(const char* name) override {
    const char* value = std::getenv(name);
    return value == nullptr ? "" : value;
  }

  void sleep_milliseconds(int milliseconds) override { ::Sleep(static_cast<DWORD>(milliseconds)); }

  void wait_for_key() override {
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (!::GetConsoleMode(input, &saved)) return;
    prompt_saved_mode = saved;
    prompt_waiting = 1;
    // No line editing, no echo, and Ctrl-C arrives as a key.
    ::SetConsoleMode(input, 0);
    ::FlushConsoleInputBuffer(input);
    INPUT_RECORD record{};
    DWORD got = 0;
    while (::ReadConsoleInputW(input, &record, 1, &got)) {
      if (got == 1 && record.EventType == KEY_EVENT && is_key(record.Event.KeyEvent)) break;
    }
    ::SetConsoleMode(input, saved);
    prompt_waiting = 0;
  }

  void prepare_signals(const std::string& division_error_report, int division_error_status) override {
    division_error_end.report.set(division_error_report);
    division_error_end.status = division_error_status;
    ::AddVectoredExceptionHandler(1, on_exception);
    // A failing drive is reported to the program, never asked about in a
    // window of the system's own.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  }

  void ignore_interrupts() override { ::SetConsoleCtrlHandler(on_console_control, TRUE); }

  void restore_interrupts() override { ::SetConsoleCtrlHandler(on_console_control, FALSE); }

  // The console's cursor is set through calls, not bytes: there is nothing
  // to write when the process is ended from outside.
  void set_signal_exit_bytes(std::string_view) override {}

  [[noreturn]] void exit(int status) override { std::exit(status); }

 private:
  ConsoleScreen console_;
  std::optional<TerminalScreen> terminal_;
  std::vector<HANDLE> files_;  // handle FIRST_FILE_HANDLE + i is files_[i]; free slots hold INVALID_HANDLE_VALUE

  HANDLE handle_of(int handle) const {
    switch (handle) {
      case 0: return ::GetStdHandle(STD_INPUT_HANDLE);
      case 1: return ::GetStdHandle(STD_OUTPUT_HANDLE);
      case 2: return ::GetStdHandle(STD_ERROR_HANDLE);
      default: break;
    }
    auto slot = static_cast<std::size_t>(handle - FIRST_FILE_HANDLE);
    return handle >= FIRST_FILE_HANDLE && slot < files_.size() ? files_[slot] : INVALID_HANDLE_VALUE;
  }

  int enter(HANDLE file) {
    auto free_slot = std::find(files_.begin(), files_.end(), INVALID_HANDLE_VALUE);
    if (free_slot == files_.end()) free_slot = files_.insert(files_.end(), file);
    *free_slot = file;
    return FIRST_FILE_HANDLE + static_cast<int>(free_slot - files_.begin());
  }

  HANDLE take(int handle) {
    auto slot = static_cast<std::size_t>(handle - FIRST_FILE_HANDLE);
    if (handle < FIRST_FILE_HANDLE || slot >= files_.size()) return INVALID_HANDLE_VALUE;
    return std::exchange(files_[slot], INVALID_HANDLE_VALUE);
  }
};

}  // namespace

Platform& system_platform() {
  static Win32Platform system;
  return system;
}

}  // namespace orvantis
