// The Win32 platform where a call refuses, or answers as a system in a state
// that Wine does not make would: a cloud placeholder, an alias, a file
// system's 128-bit ids, a pending deletion, a device read that fails, a
// console that refuses UTF-16 or has no screen buffer, a window station that
// nobody sees, a volume without short names, a final path that cannot be
// read, a file time of its choosing, a command line that the C library
// cannot read. The platform is made with a
// table whose entries answer so and otherwise call through to the system's
// own.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"
#include "platform/windows/win32_platform.hpp"
#include "support/temp_folder.hpp"

namespace orvantis::testing {
namespace {

using win32::system_calls;
using win32::Win32Calls;
using win32::Win32Platform;

constexpr int FILE_ID_INFO_CLASS = 18;  // FileIdInfo

// What the table's entries answer; each test sets what its case needs.
struct Answers {
  // Files: every file is a reparse point of this tag (nothing: the tag
  // cannot be read), and an open that does not open the reparse point
  // itself reaches `plain_open_name` instead, or fails with
  // `plain_open_error`.
  bool reparse_point = false;
  std::optional<DWORD> tag;
  // The time of the last write of every file, where set.
  std::optional<FILETIME> last_write;
  std::wstring plain_open_name;
  DWORD plain_open_error = 0;
  std::vector<DWORD> open_flags;  // the flags of each open, in turn
  // Every open of the name `alias` reaches the file `alias_target` (a short
  // name's file); an open of `refused_name` fails with ERROR_ACCESS_DENIED,
  // with `nt_status` as the NT status of that refusal.
  std::wstring alias;
  std::wstring alias_target;
  std::wstring refused_name;
  LONG nt_status = 0;
  // FileIdInfo: a 128-bit id of each handle's own, or refused.
  bool own_wide_ids = false;
  bool wide_ids_refused = false;
  // Reads fail with this.
  DWORD read_error = 0;
  // A final path the file system cannot give.
  bool final_path_refused = false;
  // The console: the handle is a console's, whose writes of UTF-16 take at
  // most `console_units_taken` units a call (0: all they are given) and fail
  // from the call numbered `console_write_refused_from` on (0 for the first).
  bool console = false;
  DWORD console_units_taken = 0;
  bool console_takes_nothing = false;  // each write succeeds, having taken no unit
  int console_write_refused_from = -1;
  int console_writes = 0;
  std::wstring console_text;  // what the console took
  // The screen buffer: none, the handle's own, or this one.
  bool screen_buffer = true;
  std::optional<CONSOLE_SCREEN_BUFFER_INFO> buffer;
  // The window station and the console's window.
  bool station = true;
  bool station_flags_readable = true;
  bool station_visible = true;
  bool window = true;
  bool window_visible = true;
  std::wstring window_class = L"ConsoleWindowClass";
  // Short paths: refused, or this one; and whether the system takes long
  // paths (no such call where unset).
  std::optional<std::wstring> short_path;
  int short_paths_asked = 0;
  std::optional<bool> long_paths;
  // The C library's wide command line: these arguments (the program's name
  // first), given as a null list, or refused.
  std::vector<std::wstring> wide_arguments;
  bool wide_arguments_null = false;
  bool wide_arguments_refused = false;
};

Answers answers;

HANDLE WINAPI create_file(LPCWSTR name, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE model) {
  answers.open_flags.push_back(flags);
  if (!answers.refused_name.empty() && answers.refused_name == name) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!answers.alias.empty() && answers.alias == name) name = answers.alias_target.c_str();
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0 && answers.plain_open_error != 0) {
    ::SetLastError(answers.plain_open_error);
    return INVALID_HANDLE_VALUE;
  }
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) == 0 && !answers.plain_open_name.empty()) {
    name = answers.plain_open_name.c_str();
  }
  return ::CreateFileW(name, access, sharing, security, disposition, flags, model);
}

LONG WINAPI last_nt_status() { return answers.nt_status; }

BOOL WINAPI file_information(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  if (!::GetFileInformationByHandle(file, info)) return FALSE;
  if (answers.reparse_point) info->dwFileAttributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if (answers.last_write) info->ftLastWriteTime = *answers.last_write;
  return TRUE;
}

BOOL WINAPI file_information_ex(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID given, DWORD size) {
  if (kind == FileAttributeTagInfo && answers.reparse_point) {
    if (!answers.tag) {
      ::SetLastError(ERROR_INVALID_FUNCTION);
      return FALSE;
    }
    auto* tag = static_cast<FILE_ATTRIBUTE_TAG_INFO*>(given);
    tag->FileAttributes = FILE_ATTRIBUTE_REPARSE_POINT;
    tag->ReparseTag = *answers.tag;
    return TRUE;
  }
  if (static_cast<int>(kind) == FILE_ID_INFO_CLASS && answers.wide_ids_refused) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (static_cast<int>(kind) == FILE_ID_INFO_CLASS && answers.own_wide_ids) {
    // The volume's serial number (0), then the id: the same bytes for
    // every handle, which no 64-bit index holds, but the last, the handle's
    // own.
    std::memset(given, 0, size);
    std::memset(static_cast<BYTE*>(given) + 8, 0x5A, 15);
    static_cast<BYTE*>(given)[23] = static_cast<BYTE>(reinterpret_cast<ULONGLONG>(file) >> 2);
    return TRUE;
  }
  return ::GetFileInformationByHandleEx(file, kind, given, size);
}

BOOL WINAPI read_file(HANDLE file, LPVOID buffer, DWORD count, LPDWORD got, LPOVERLAPPED position) {
  if (answers.read_error != 0) {
    *got = 0;
    ::SetLastError(answers.read_error);
    return FALSE;
  }
  return ::ReadFile(file, buffer, count, got, position);
}

DWORD WINAPI short_path_name(LPCWSTR, LPWSTR buffer, DWORD size) {
  ++answers.short_paths_asked;
  if (!answers.short_path) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const auto length = static_cast<DWORD>(answers.short_path->size());
  if (length + 1 > size) return length + 1;
  std::wcscpy(buffer, answers.short_path->c_str());
  return length;
}

BOOLEAN WINAPI long_paths_enabled() { return answers.long_paths.value_or(false) ? TRUE : FALSE; }

BOOL WINAPI console_mode(HANDLE, LPDWORD mode) {
  if (!answers.console) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *mode = ENABLE_PROCESSED_OUTPUT;
  return TRUE;
}

BOOL WINAPI screen_buffer_info(HANDLE handle, PCONSOLE_SCREEN_BUFFER_INFO info) {
  if (!answers.screen_buffer) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (answers.buffer) {
    *info = *answers.buffer;
    return TRUE;
  }
  return ::GetConsoleScreenBufferInfo(handle, info);
}

// A screen buffer of `columns` by `rows`, all of it in the window, with the
// cursor at `cursor`.
CONSOLE_SCREEN_BUFFER_INFO buffer_of(SHORT columns, SHORT rows, COORD cursor) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  info.dwSize = COORD{columns, rows};
  info.dwCursorPosition = cursor;
  info.srWindow = SMALL_RECT{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
  return info;
}

BOOL WINAPI write_console(HANDLE, const VOID* units, DWORD count, LPDWORD written, LPVOID) {
  const int call = answers.console_writes++;
  if (answers.console_write_refused_from >= 0 && call >= answers.console_write_refused_from) {
    *written = 0;
    ::SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *written = answers.console_units_taken != 0 ? std::min(count, answers.console_units_taken) : count;
  if (answers.console_takes_nothing) *written = 0;
  answers.console_text.append(static_cast<const wchar_t*>(units), *written);
  return TRUE;
}

// A window and a window station that no system call is asked about.
HWND const FAKE_WINDOW = reinterpret_cast<HWND>(0x1234);
HWINSTA const FAKE_STATION = reinterpret_cast<HWINSTA>(0x5678);

HWND WINAPI console_window() { return answers.window ? FAKE_WINDOW : nullptr; }
BOOL WINAPI is_window_visible(HWND) { return answers.window_visible ? TRUE : FALSE; }
int WINAPI class_name(HWND, LPWSTR name, int size) {
  const std::wstring clipped = answers.window_class.substr(0, static_cast<std::size_t>(size - 1));
  std::wcscpy(name, clipped.c_str());
  return static_cast<int>(clipped.size());
}
HWINSTA WINAPI process_window_station() { return answers.station ? FAKE_STATION : nullptr; }
BOOL WINAPI user_object_information(HANDLE, int index, PVOID given, DWORD size, LPDWORD needed) {
  if (!answers.station_flags_readable || index != UOI_FLAGS || size < sizeof(USEROBJECTFLAGS)) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  *needed = sizeof(USEROBJECTFLAGS);
  auto* flags = static_cast<USEROBJECTFLAGS*>(given);
  *flags = USEROBJECTFLAGS{};
  flags->dwFlags = answers.station_visible ? WSF_VISIBLE : 0;
  return TRUE;
}

DWORD WINAPI final_path_name(HANDLE file, LPWSTR buffer, DWORD size, DWORD flags) {
  if (!answers.final_path_refused) return ::GetFinalPathNameByHandleW(file, buffer, size, flags);
  ::SetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}

int __cdecl wide_main_arguments(int* count, wchar_t*** wide, wchar_t*** environment, int, win32::StartupInfo*) {
  static std::vector<wchar_t*> listed;
  if (answers.wide_arguments_refused) return -1;
  listed.clear();
  for (std::wstring& argument : answers.wide_arguments) listed.push_back(argument.data());
  listed.push_back(nullptr);
  *count = static_cast<int>(answers.wide_arguments.size());
  *wide = answers.wide_arguments_null ? nullptr : listed.data();
  *environment = nullptr;
  return 0;
}

Win32Calls answering_calls() {
  Win32Calls calls = system_calls();
  calls.create_file = create_file;
  calls.file_information = file_information;
  calls.file_information_ex = file_information_ex;
  calls.read_file = read_file;
  calls.final_path_name = final_path_name;
  calls.last_nt_status = last_nt_status;
  calls.short_path_name = short_path_name;
  calls.long_paths_enabled = long_paths_enabled;
  calls.console_mode = console_mode;
  calls.screen_buffer_info = screen_buffer_info;
  calls.write_console = write_console;
  calls.console_window = console_window;
  calls.is_window_visible = is_window_visible;
  calls.class_name = class_name;
  calls.process_window_station = process_window_station;
  calls.user_object_information = user_object_information;
  calls.wide_main_arguments = wide_main_arguments;
  return calls;
}

class Win32Answers : public ::testing::Test {
 protected:
  void SetUp() override { answers = Answers{}; }
  void TearDown() override { answers = Answers{}; }

  const Win32Calls calls_ = answering_calls();
  TempFolder folder_;
};

OpenRequest reading_no_link() { return OpenRequest{.access = Access::READ_ONLY, .no_follow = true}; }

std::string read_whole(Platform& platform, int handle) {
  std::string bytes(64, '\0');
  SysResult got = platform.pread(handle, bytes.data(), bytes.size(), 0);
  bytes.resize(got.failed() ? 0 : got.bytes_moved());
  return bytes;
}

// A reparse point that stands for no other name (a cloud placeholder) opens
// again through its file system's filter, as every program opens it, where
// that open reaches the file first looked at; a link opens as itself alone.
TEST_F(Win32Answers, PlaceholderOpensAgainOnlyIntoTheFileLookedAt) {
  folder_.write("PLACE.MID", "the placeholder's bytes");
  folder_.write("OTHER.MID", "another file's bytes");
  const std::wstring other = (folder_ / "OTHER.MID").wstring();
  struct Case {
    const char* what;
    std::optional<DWORD> tag;
    std::wstring plain_open_name;
    DWORD plain_open_error;
    int opens;                  // how many opens are made
    std::optional<int> error;   // the open's refusal
    std::string bytes;          // else what its handle reads
  };
  for (const Case& c : {
           Case{"a placeholder", IO_REPARSE_TAG_CLOUD_6, L"", 0, 2, std::nullopt, "the placeholder's bytes"},
           Case{"a placeholder whose tag cannot be read", std::nullopt, L"", 0, 2, std::nullopt,
                "the placeholder's bytes"},
           Case{"a placeholder whose second open reaches another file", IO_REPARSE_TAG_CLOUD_6, other, 0, 2,
                ERROR_CANT_ACCESS_FILE, ""},
           Case{"a placeholder whose second open is refused", IO_REPARSE_TAG_CLOUD_6, L"", ERROR_SHARING_VIOLATION, 2,
                ERROR_SHARING_VIOLATION, ""},
           Case{"a symbolic link", IO_REPARSE_TAG_SYMLINK, other, 0, 1, std::nullopt, "the placeholder's bytes"},
       }) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    answers.reparse_point = true;
    answers.tag = c.tag;
    answers.plain_open_name = c.plain_open_name;
    answers.plain_open_error = c.plain_open_error;
    Win32Platform platform(calls_);
    CurrentFolder here(folder_.path());
    SysResult opened = platform.open("PLACE.MID", reading_no_link());
    ASSERT_EQ(answers.open_flags.size(), static_cast<std::size_t>(c.opens));
    EXPECT_NE(answers.open_flags.front() & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
    if (c.opens == 2) {
      EXPECT_EQ(answers.open_flags.back() & FILE_FLAG_OPEN_REPARSE_POINT, 0u);
    }
    if (c.error) {
      EXPECT_TRUE(opened.failed());
      EXPECT_EQ(opened.error, *c.error);
      EXPECT_EQ(opened.domain, ErrorDomain::WINDOWS);
      continue;
    }
    ASSERT_FALSE(opened.failed()) << opened.error;
    EXPECT_EQ(read_whole(platform, opened.handle()), c.bytes);
    EXPECT_FALSE(platform.close(opened.handle()).failed());
  }
}

// A name reaches the entry itself, spelt as the folder spells it, or another
// entry under a name of its own (an alias, such as a short name); a missing
// name reaches nothing, and a name that cannot be looked up is not known.
TEST_F(Win32Answers, LookUpTellsTheEntryItselfFromAnAlias) {
  folder_.write("My Song Collection.mid", "a user's file");
  folder_.write("TRACK.MID", "a track");
  CurrentFolder here(folder_.path());
  using Found = EntryLookup::Found;
  struct Case {
    const char* what;
    std::string name;
    bool known;
    Found found;
    std::string spelling;
  };
  for (const Case& c : {
           Case{"the entry's own name", "TRACK.MID", true, Found::ITSELF, "TRACK.MID"},
           Case{"its name in other letters", "track.mid", true, Found::ITSELF, "TRACK.MID"},
           Case{"an alias of another entry", "MYSONG~1.MID", true, Found::ALIAS, ""},
           Case{"a missing name", "GONE.MID", true, Found::NOTHING, ""},
           Case{"a name the system refuses to look up", "LOCKED.MID", false, Found::NOTHING, ""},
       }) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    answers.alias = L"MYSONG~1.MID";
    answers.alias_target = L"My Song Collection.mid";
    answers.refused_name = L"LOCKED.MID";
    Win32Platform platform(calls_);
    EntryLookup found;
    ASSERT_EQ(platform.look_up(c.name, found), c.known);
    if (!c.known) continue;
    EXPECT_EQ(found.found, c.found);
    EXPECT_EQ(found.spelling, c.spelling);
  }
}

// An open refused as access denied while the file's deletion is pending is
// that pending deletion, which the file layer waits out; where the system
// gives no NT status, or another one, it stays access denied.
TEST_F(Win32Answers, AccessDeniedDuringAPendingDeletionIsThePendingDeletion) {
  CurrentFolder here(folder_.path());
  struct Case {
    const char* what;
    std::optional<LONG> nt_status;
    DWORD error;
  };
  for (const Case& c : {
           Case{"a pending deletion", static_cast<LONG>(0xC0000056u), ERROR_DELETE_PENDING},
           Case{"another status", static_cast<LONG>(0xC0000022u), ERROR_ACCESS_DENIED},
           Case{"no status to be had", std::nullopt, ERROR_ACCESS_DENIED},
       }) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    answers.refused_name = L"TRACK.MID";
    answers.nt_status = c.nt_status.value_or(0);
    Win32Calls calls = calls_;
    if (!c.nt_status) calls.last_nt_status = nullptr;
    Win32Platform platform(calls);
    SysResult opened = platform.open("TRACK.MID", OpenRequest{.access = Access::READ_WRITE, .create = true});
    EXPECT_TRUE(opened.failed());
    EXPECT_EQ(opened.error, static_cast<int>(c.error));
  }
}

// Where the file system gives 128-bit ids (ReFS), they tell files apart,
// also where two files' 64-bit indexes are equal; where it refuses them,
// the volume's serial number and the index do.
TEST_F(Win32Answers, WideIdsTellFilesApartWhereTheSystemGivesThem) {
  folder_.write("TRACK.MID", "bytes");
  CurrentFolder here(folder_.path());
  for (bool own_ids : {true, false}) {
    SCOPED_TRACE(own_ids ? "each handle's own 128-bit id" : "128-bit ids refused");
    answers = Answers{};
    answers.own_wide_ids = own_ids;
    answers.wide_ids_refused = !own_ids;
    Win32Platform platform(calls_);
    SysResult one = platform.open("TRACK.MID", OpenRequest{.access = Access::READ_ONLY});
    SysResult other = platform.open("TRACK.MID", OpenRequest{.access = Access::READ_ONLY});
    ASSERT_FALSE(one.failed() || other.failed());
    HandleStatus first;
    HandleStatus second;
    ASSERT_FALSE(platform.fstat(one.handle(), first).failed());
    ASSERT_FALSE(platform.fstat(other.handle(), second).failed());
    EXPECT_TRUE(first.identity.known);
    EXPECT_EQ(first.identity.is_other_file(second.identity), own_ids);
    platform.close(one.handle());
    platform.close(other.handle());
  }
}

// Where the file system cannot give an entry's final path (a network's, a
// RAM disk's), the look-up cannot tell its own name, and leaves the entry
// to the folder's listing rather than call it missing; and the current
// folder stays as it was entered.
TEST_F(Win32Answers, EntryWhoseFinalPathCannotBeReadIsLeftToTheListing) {
  folder_.write("TRACK.MID", "bytes");
  CurrentFolder here(folder_.path());
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the final path refused" : "the final path given");
    answers = Answers{};
    answers.final_path_refused = refused;
    Win32Platform platform(calls_);
    const std::filesystem::path before = std::filesystem::current_path();
    platform.settle_current_folder();
    EXPECT_EQ(std::filesystem::current_path(), before);
    EntryLookup found{EntryLookup::Found::ALIAS, "unchanged"};
    EXPECT_EQ(platform.look_up("track.mid", found), !refused);
    if (!refused) {
      EXPECT_EQ(found.found, EntryLookup::Found::ITSELF);
      EXPECT_EQ(found.spelling, "TRACK.MID");
    }
  }
}

// A file's stamp tells apart writes one step of the system's clock (100 ns)
// apart, in either half of its time and past 1893, where the count in
// nanoseconds passes the largest signed 64-bit number.
TEST_F(Win32Answers, StampsTellWritesOneClockStepApart) {
  folder_.write("TRACK.MID", "bytes");
  CurrentFolder here(folder_.path());
  const auto stamp = [&](DWORD high, DWORD low) {
    answers = Answers{};
    answers.last_write = FILETIME{.dwLowDateTime = low, .dwHighDateTime = high};
    Win32Platform platform(calls_);
    SysResult file = platform.open("TRACK.MID", OpenRequest{.access = Access::READ_ONLY});
    HandleStatus status;
    EXPECT_FALSE(file.failed() || platform.fstat(file.handle(), status).failed());
    platform.close(file.handle());
    return status.modified_nanoseconds;
  };
  const struct {
    const char* what;
    DWORD high, low;
  } times[] = {
      {"in 2027", 0x01DD7000, 0x12345678},
      {"one step later", 0x01DD7000, 0x12345679},
      {"at the top of the low half", 0x01DD7000, 0xFFFFFFFF},
      {"the step after it, in the high half", 0x01DD7001, 0x00000000},
      {"in 1972, past where nanoseconds wrap", 0x01A00000, 0x00000000},
      {"one step later in 1972", 0x01A00000, 0x00000001},
  };
  std::vector<std::int64_t> stamps;
  for (const auto& time : times) stamps.push_back(stamp(time.high, time.low));
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    EXPECT_EQ(stamp(times[i].high, times[i].low), stamps[i]) << times[i].what << ": the same time, the same stamp";
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(stamps[i], stamps[j]) << times[i].what << " against " << times[j].what;
  }
}

// A read that meets the end of a file, or of a pipe whose writer is gone,
// reads nothing; any other failure of a device is an error of its own. A
// positioned read takes only the end of the file as the end.
TEST_F(Win32Answers, ReadsEndAtTheEndAndFailOtherwise) {
  folder_.write("ARCHIVE.LFD", "bytes");
  CurrentFolder here(folder_.path());
  struct Case {
    DWORD error;
    bool positioned;
    std::optional<int> failure;  // nothing: a read of no bytes
  };
  for (const Case& c : {
           Case{ERROR_HANDLE_EOF, false, std::nullopt},
           Case{ERROR_BROKEN_PIPE, false, std::nullopt},
           Case{ERROR_NOT_READY, false, ERROR_NOT_READY},
           Case{ERROR_CRC, false, ERROR_CRC},
           Case{ERROR_HANDLE_EOF, true, std::nullopt},
           Case{ERROR_BROKEN_PIPE, true, ERROR_BROKEN_PIPE},
           Case{ERROR_NOT_READY, true, ERROR_NOT_READY},
       }) {
    SCOPED_TRACE(::testing::Message() << "error " << c.error << (c.positioned ? ", positioned" : ""));
    answers = Answers{};
    Win32Platform platform(calls_);
    SysResult opened = platform.open("ARCHIVE.LFD", OpenRequest{.access = Access::READ_ONLY});
    ASSERT_FALSE(opened.failed());
    answers.read_error = c.error;
    char buffer[8];
    SysResult got = c.positioned ? platform.pread(opened.handle(), buffer, sizeof buffer, 0)
                                 : platform.read(opened.handle(), buffer, sizeof buffer);
    if (c.failure) {
      EXPECT_TRUE(got.failed());
      EXPECT_EQ(got.error, *c.failure);
    } else {
      EXPECT_FALSE(got.failed());
      EXPECT_EQ(got.value, 0);
    }
    answers.read_error = 0;
    platform.close(opened.handle());
  }
}

// Words for a console that refuses UTF-16 at once go out as UTF-8 bytes
// instead, and so do words for one whose first write takes nothing; a
// console that took a first piece and then refuses gets nothing more, so
// that no word arrives twice.
TEST_F(Win32Answers, WordsTheConsoleRefusesAtOnceGoOutAsBytes) {
  CurrentFolder here(folder_.path());
  struct Case {
    const char* what;
    DWORD units_taken;
    int refused_from;
    std::string file_bytes;
    int console_writes;
    bool takes_nothing = false;
  };
  for (const Case& c : {
           Case{"refused at once", 0, 0, "caf\xC3\xA9\r\n", 1},
           Case{"refused after a first piece", 1, 1, "", 2},
           Case{"taken whole, in one write", 0, -1, "", 1},
           Case{"taken a unit at a time", 1, -1, "", 6},
           // (refused from the fourth write on, so that a loop asking again
           // ends)
           Case{"a write that succeeds having taken nothing, at once", 0, 3, "caf\xC3\xA9\r\n", 1, true},
       }) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    folder_.clear();
    Win32Platform platform(calls_);
    SysResult opened = platform.open("WORDS.TXT", OpenRequest{.access = Access::WRITE_ONLY, .create = true});
    ASSERT_FALSE(opened.failed());
    answers.console = true;
    answers.console_units_taken = c.units_taken;
    answers.console_write_refused_from = c.refused_from;
    answers.console_takes_nothing = c.takes_nothing;
    platform.write_text(opened.handle(), "caf\xC3\xA9\n");
    answers.console = false;
    platform.close(opened.handle());
    EXPECT_EQ(answers.console_writes, c.console_writes);
    EXPECT_EQ(folder_.read("WORDS.TXT"), c.file_bytes);
  }
}

// Standard output's redirection to a file for as long as it lives.
class OutputToFile {
 public:
  explicit OutputToFile(const std::filesystem::path& path)
      : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        file_(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr)) {
    if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path.string());
    ::SetStdHandle(STD_OUTPUT_HANDLE, file_);
  }
  ~OutputToFile() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, saved_);
    ::CloseHandle(file_);
  }
  OutputToFile(const OutputToFile&) = delete;
  OutputToFile& operator=(const OutputToFile&) = delete;

 private:
  HANDLE saved_;
  HANDLE file_;
};

// A console handle without a screen buffer is drawn on as a terminal is:
// the report's bytes go out on standard output.
TEST_F(Win32Answers, ConsoleWithoutAScreenBufferIsDrawnWithATerminalsBytes) {
  answers.screen_buffer = false;
  // Made in zeroed memory: a screen that was never made cannot pass for an
  // earlier one left in the same place.
  alignas(Win32Platform) unsigned char room[sizeof(Win32Platform)];
  std::memset(room, 0, sizeof room);
  Win32Platform& platform = *new (room) Win32Platform(calls_);
  {
    OutputToFile output(folder_ / "SCREEN.TXT");
    Screen* screen = platform.screen();
    ASSERT_NE(screen, nullptr);
    screen->draw(u'A');
    screen->new_row();
    screen->bell();
    screen->flush();
  }
  EXPECT_EQ(folder_.read("SCREEN.TXT"), "A\r\n\a");
  EXPECT_EQ(platform.terminal_columns(1), 0);
  platform.~Win32Platform();
}

// A console's bell is its one character; a new row on the buffer's last row
// is the line end that scrolls it, and on any other row no character at all.
TEST_F(Win32Answers, ConsoleBellAndLineEndAreTheirCharactersAlone) {
  answers.buffer = buffer_of(80, 25, COORD{5, 0});
  Win32Platform platform(calls_);
  Screen* screen = platform.screen();
  ASSERT_NE(screen, nullptr);
  screen->bell();
  EXPECT_EQ(answers.console_text, L"\a");
  for (SHORT row : {SHORT{23}, SHORT{24}}) {
    answers.buffer = buffer_of(80, 25, COORD{5, row});
    answers.console_text.clear();
    screen->new_row();
    EXPECT_EQ(answers.console_text, row == 24 ? L"\r\n" : L"") << "row " << row;
  }
}

// A wrap waits only while the cursor stays where the last glyph left it:
// any move, a home or a clear lets it go. In a console one column wide, at
// its last row, the glyph after a wrap that still waited would begin with
// the line end that scrolls it.
TEST_F(Win32Answers, AnyMoveLetsAWaitingWrapGo) {
  answers.buffer = buffer_of(1, 25, COORD{0, 24});
  struct Case {
    const char* what;
    void (*act)(Screen&);
    bool line_end;
  };
  for (const Case& c : {
           Case{"no move", [](Screen&) {}, true},
           Case{"a home", [](Screen& screen) { screen.home(); }, false},
           Case{"a clear", [](Screen& screen) { screen.clear(); }, false},
           Case{"left", [](Screen& screen) { screen.left(); }, false},
           Case{"right", [](Screen& screen) { screen.right(); }, false},
           Case{"up", [](Screen& screen) { screen.up(); }, false},
           Case{"down", [](Screen& screen) { screen.down(); }, false},
           Case{"to the first column", [](Screen& screen) { screen.to_column(1); }, false},
       }) {
    SCOPED_TRACE(c.what);
    Win32Platform platform(calls_);
    Screen* screen = platform.screen();
    ASSERT_NE(screen, nullptr);
    screen->draw(u'A');
    c.act(*screen);
    answers.console_text.clear();
    screen->draw(u'B');
    EXPECT_EQ(answers.console_text, c.line_end ? L"\r\n" : L"");
  }
}

// A person sees the console where its own window is shown on a visible
// window station, or where a terminal program draws it; each fact is asked
// of the system.
TEST_F(Win32Answers, ConsoleCountsWhereAPersonSeesIt) {
  struct Case {
    const char* what;
    void (*set)(Answers&);
    bool interactive;
  };
  for (const Case& c : {
           Case{"a shown console window on a visible window station", [](Answers&) {}, true},
           Case{"no console", [](Answers& a) { a.console = false; }, false},
           Case{"no window station", [](Answers& a) { a.station = false; }, false},
           Case{"a window station whose flags cannot be read", [](Answers& a) { a.station_flags_readable = false; },
                false},
           Case{"a window station that nobody sees", [](Answers& a) { a.station_visible = false; }, false},
           Case{"no console window", [](Answers& a) { a.window = false; }, false},
           Case{"a hidden console window", [](Answers& a) { a.window_visible = false; }, false},
           Case{"a pseudo console on a window station that nobody sees",
                [](Answers& a) {
                  a.station_visible = false;
                  a.window_visible = false;
                  a.window_class = L"PseudoConsoleWindow";
                },
                true},
           Case{"Wine's console in a terminal", [](Answers& a) {
                  a.window_visible = false;
                  a.window_class = L"WineConsoleClass";
                },
                true},
       }) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    answers.console = true;
    c.set(answers);
    Win32Platform platform(calls_);
    EXPECT_EQ(platform.is_interactive(1), c.interactive);
  }
}

// Without long paths (or where the system cannot say), a folder too deep
// for the run's names is entered by its short path; where the volume gives
// none, it is refused as a name too long. With long paths, it is entered by
// its own path.
TEST_F(Win32Answers, DeepFolderIsEnteredByTheShortPathTheSystemGives) {
  const std::filesystem::path deep = folder_ / std::string(240, 'd');
  std::filesystem::create_directories(deep);
  const std::filesystem::path reachable = folder_ / "SHORT";
  std::filesystem::create_directories(reachable);
  for (std::optional<bool> long_paths : {std::optional<bool>{}, std::optional<bool>{false}}) {
    for (bool short_names : {true, false}) {
      SCOPED_TRACE(std::string(long_paths ? "no long paths, " : "no answer on long paths, ") +
                   (short_names ? "a short path" : "no short path"));
      answers = Answers{};
      answers.long_paths = long_paths;
      if (short_names) answers.short_path = L"\\\\?\\" + reachable.wstring();
      Win32Calls calls = calls_;
      if (!long_paths) calls.long_paths_enabled = nullptr;
      Win32Platform platform(calls);
      CurrentFolder here(folder_.path());
      SysResult entered = platform.enter_folder(deep.string());
      if (short_names) {
        ASSERT_FALSE(entered.failed()) << entered.error;
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), reachable));
      } else {
        EXPECT_TRUE(entered.failed());
        EXPECT_EQ(entered.error, ERROR_FILENAME_EXCED_RANGE);
      }
    }
  }
  answers = Answers{};
  answers.long_paths = true;
  answers.short_path = L"\\\\?\\" + reachable.wstring();
  Win32Platform platform(calls_);
  CurrentFolder here(folder_.path());
  SysResult entered = platform.enter_folder(deep.string());
  ASSERT_FALSE(entered.failed()) << entered.error;
  std::ofstream("PROBE").put('x');
  EXPECT_TRUE(std::filesystem::exists(deep / "PROBE")) << std::filesystem::current_path();
  EXPECT_EQ(answers.short_paths_asked, 0);
}

// The arguments are the C library's wide ones in UTF-8, the program's name
// left out; where it cannot read them, the narrow ones the program was given,
// after the program's name.
TEST_F(Win32Answers, ArgumentsAreTheWideCommandLineOrTheNarrowOne) {
  char program[] = "orvantis-extract", first[] = "F?L", second[] = "-v";
  char* narrow[] = {program, first, second, nullptr};
  struct Case {
    const char* what;
    std::vector<std::wstring> wide;
    bool null, refused;
    int narrow_count;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"wide", {L"orvantis-extract", L"F\u00e9\u4e2d", L"-v"}, false, false, 3, {"F\xc3\xa9\xe4\xb8\xad", "-v"}},
      {"wide, an empty argument kept", {L"orvantis-extract", L"", L"x"}, false, false, 3, {"", "x"}},
      {"wide, the program's name alone", {L"orvantis-extract"}, false, false, 1, {}},
      {"refused", {}, false, true, 3, {"F?L", "-v"}},
      {"a null list", {L"orvantis-extract", L"x"}, true, false, 3, {"F?L", "-v"}},
      {"refused, the program's name alone", {}, false, true, 1, {}},
      {"refused, not even the program's name", {}, false, true, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    answers = Answers{};
    answers.wide_arguments = c.wide;
    answers.wide_arguments_null = c.null;
    answers.wide_arguments_refused = c.refused;
    Win32Platform platform(calls_);
    EXPECT_EQ(platform.arguments(c.narrow_count, narrow), c.expected);
  }
}

}  // namespace
}  // namespace orvantis::testing
