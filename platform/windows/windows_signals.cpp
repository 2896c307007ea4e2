// The Win32 platform's signals: the division error's handler, the console control handler and the end.
#include "platform/windows/win32_platform.hpp"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/handler_text.hpp"

namespace orvantis::win32 {

// Filled in by the console, read by the handlers.
volatile LONG console_cursor_hidden = 0;
// The console's input mode while the end prompt has it in raw mode, for the
// handler to put back.
volatile LONG prompt_waiting = 0;
DWORD prompt_saved_mode{};
HANDLE prompt_interrupted = nullptr;

namespace {

// Filled in by prepare_signals, read by the handler.
DivisionErrorEnd division_error_end;

void write_from_handler(const char* bytes, std::size_t length) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  write_whole(bytes, length, [output](const char* part, std::size_t count) -> std::ptrdiff_t {
    DWORD written{};
    const bool wrote = ::WriteFile(output, part, static_cast<DWORD>(count), &written, nullptr) && written > 0;
    return wrote ? static_cast<std::ptrdiff_t>(written) : -1;
  });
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

}  // namespace

// Ctrl-C and Ctrl-Break are passed over while the run ignores interrupts,
// but end the end prompt's wait, as any key does.
BOOL WINAPI on_console_control(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    if (prompt_waiting != 0 && prompt_interrupted != nullptr) ::SetEvent(prompt_interrupted);
    return TRUE;
  }
  // The console is closed, or the user logs off or the system shuts down:
  // the process ends, the console left as it was found where Windows allows.
  if (prompt_waiting != 0) ::SetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), prompt_saved_mode);
  if (console_cursor_hidden != 0) show_console_cursor(true);
  return FALSE;
}

void Win32Platform::prepare_signals(const std::string& division_error_report, int division_error_status) {
  division_error_end.report.set(division_error_report);
  division_error_end.status = division_error_status;
  ::AddVectoredExceptionHandler(1, on_exception);
  // A failing drive is reported to the program, never asked about in a
  // window of the system's own.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

// The handler comes with the event through which it ends the end prompt's
// wait: a run's end and a refusal's alike, where no run began.
void Win32Platform::ignore_interrupts() {
  if (prompt_interrupted == nullptr) prompt_interrupted = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ::SetConsoleCtrlHandler(on_console_control, TRUE);
}

void Win32Platform::restore_interrupts() { ::SetConsoleCtrlHandler(on_console_control, FALSE); }

// The console's cursor is set through calls, not bytes: there is nothing
// to write when the process is ended from outside.
void Win32Platform::set_signal_exit_bytes(std::string_view) {}

[[noreturn]] void Win32Platform::exit(int status) { std::exit(status); }

}  // namespace orvantis::win32
