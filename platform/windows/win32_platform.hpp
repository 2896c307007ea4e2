// The Win32 platform's internal header: its class and the console driver's, for its files, and the handlers' state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "platform/terminal_screen.hpp"
#include "platform/windows/win32_calls.hpp"

namespace orvantis::win32 {

// A failed call's result, of Windows' numbering.
inline SysResult failure(DWORD code) {
  return SysResult{.error = static_cast<int>(code), .domain = ErrorDomain::WINDOWS};
}
inline SysResult last_error() { return failure(::GetLastError()); }

// The call `name` of the loaded library `module` (kernel32, ntdll, user32),
// looked up when first needed so that the program imports nothing more;
// nullptr where the system has none.
template <typename Call>
Call call_of(const wchar_t* module, const char* name) {
  HMODULE library = ::GetModuleHandleW(module);
  if (library == nullptr) library = ::LoadLibraryW(module);
  FARPROC found = library != nullptr ? ::GetProcAddress(library, name) : nullptr;
  return reinterpret_cast<Call>(reinterpret_cast<void (*)()>(found));
}

// Standard output's console, drawn through the console API. Columns and rows
// are those of the screen buffer; vertical moves stop at the edges of the
// window in view.
class ConsoleScreen final : public Screen {
 public:
  explicit ConsoleScreen(const Win32Calls& calls) : calls_(calls) {}

  // Whether standard output is a console with a screen buffer.
  bool present() const;

  void draw(char16_t glyph) override;
  void new_row() override;
  void bell() override;
  void home() override;
  void clear() override;
  void right() override;
  void left() override;
  void up() override;
  void down() override;
  void to_column(unsigned column) override;
  void show_cursor(bool shown) override;

 private:
  const Win32Calls& calls_;
  bool wrap_pending_ = false;  // the last glyph went into the last column

  static HANDLE output();
  void move(int columns, int rows);
};

// The Platform of Windows: thin wrappers over the Win32 calls, defined by the files named below. Those of
// win32_calls.hpp go through the table the platform is made with.
class Win32Platform final : public Platform {
 public:
  Win32Platform() : Win32Platform(system_calls()) {}
  explicit Win32Platform(const Win32Calls& calls) : calls_(calls), console_(calls) {}

  // The folder, its entries, open files and their transfers (windows_files.cpp).
  SysResult list_folder(std::vector<std::string>& names) override;
  bool names_ignore_letter_case() override;
  bool look_up(const std::string& name, EntryLookup& found) override;
  SysResult stat(const std::string& name, Links links, EntryStatus& status) override;
  SysResult open(const std::string& name, const OpenRequest& request) override;
  SysResult close(int handle) override;
  bool is_device_name(const std::string& name) override;
  SysResult unlink(const std::string& name) override;
  SysResult fstat(int handle, HandleStatus& status) override;
  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult read(int handle, void* buffer, std::size_t count) override;
  SysResult write(int handle, const void* buffer, std::size_t count) override;
  void write_text(int handle, std::string_view text) override;  // windows_console.cpp
  SysResult copy_file_range(int, std::int64_t, int, std::int64_t, std::size_t) override;
  void make_sparse(int handle) override;
  SysResult ftruncate(int handle, std::int64_t length) override;
  void settle_current_folder() override;
  void keep_standard_handles_open() override;

  // The console and who is watching it (windows_console.cpp).
  bool is_interactive(int handle) override;
  bool console_is_own() override;
  Screen* screen() override;
  int terminal_columns(int handle) override;
  void sleep_milliseconds(int milliseconds) override;
  void wait_for_key() override;

  // The command line, its paths and the environment (windows_command_line.cpp).
  std::vector<std::string> arguments(int argc, char* argv[]) override;
  PathStyle path_style() override { return PathStyle::WINDOWS; }
  SysResult path_kind(const std::string& path, PathKind& kind) override;
  SysResult enter_folder(const std::string& path) override;
  std::string environment(const char* name) override;

  // The signals, their handlers and the end (windows_signals.cpp).
  void prepare_signals(const std::string& division_error_report, int division_error_status) override;
  void ignore_interrupts() override;
  void restore_interrupts() override;
  void set_signal_exit_bytes(std::string_view) override;
  [[noreturn]] void exit(int status) override;

 private:
  const Win32Calls& calls_;
  ConsoleScreen console_;
  std::optional<TerminalScreen> terminal_;
  std::vector<HANDLE> files_;  // handle FIRST_FILE_HANDLE + i is files_[i]; free slots hold INVALID_HANDLE_VALUE

  // The handle table (windows_files.cpp).
  HANDLE handle_of(int handle) const;
  int enter(HANDLE file);
  HANDLE take(int handle);
};

// Shows or hides standard output's console cursor, and notes which for the
// handlers (windows_console.cpp).
void show_console_cursor(bool shown);

// What the console's state is, for the handlers of windows_signals.cpp to
// put back: whether its cursor is hidden, and the console's input mode while
// the end prompt has it in raw mode.
extern volatile LONG console_cursor_hidden;
extern volatile LONG prompt_waiting;
extern DWORD prompt_saved_mode;
// Set by the console control handler at a Ctrl-C or Ctrl-Break while the end
// prompt waits (made with the handler, by ignore_interrupts; null before).
extern HANDLE prompt_interrupted;

// The console control handler that ignore_interrupts installs
// (windows_signals.cpp): it takes Ctrl-C and Ctrl-Break (TRUE: the process
// goes on), setting prompt_interrupted while the end prompt waits; at the
// console's close, a logoff or a shutdown it puts the console back and
// passes the event on (FALSE).
BOOL WINAPI on_console_control(DWORD event);

}  // namespace orvantis::win32
