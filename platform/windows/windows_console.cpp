// The Win32 platform's console: ConsoleScreen, the console driver, and who is watching the console.
#include "platform/windows/win32_platform.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "platform/terminal_screen.hpp"
#include "platform/windows/console_presence.hpp"
#include "platform/windows/console_text.hpp"

namespace orvantis::win32 {

void show_console_cursor(bool shown) {
  HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_CURSOR_INFO cursor{};
  if (!::GetConsoleCursorInfo(output, &cursor)) return;
  cursor.bVisible = shown ? TRUE : FALSE;
  ::SetConsoleCursorInfo(output, &cursor);
  console_cursor_hidden = shown ? 0 : 1;
}

namespace {

// What Windows says of the console of `handle`, for person_sees.
ConsoleFacts console_facts(const Win32Calls& calls, HANDLE handle) {
  ConsoleFacts facts;
  DWORD mode{};
  facts.is_console = calls.console_mode(handle, &mode) != 0;
  if (!facts.is_console) return facts;
  if (calls.process_window_station != nullptr && calls.user_object_information != nullptr) {
    HWINSTA station = calls.process_window_station();
    USEROBJECTFLAGS flags{};
    DWORD needed{};
    facts.window_station_visible =
        station != nullptr &&
        calls.user_object_information(station, UOI_FLAGS, &flags, sizeof flags, &needed) != 0 &&
        (flags.dwFlags & WSF_VISIBLE) != 0;
  }
  HWND window = calls.console_window();
  facts.has_window = window != nullptr;
  if (window == nullptr) return facts;
  // Under CREATE_NO_WINDOW some versions (1809) give a handle that is no
  // window at all: it is neither shown nor of any class.
  if (calls.is_window_visible != nullptr) facts.window_visible = calls.is_window_visible(window) != 0;
  if (calls.class_name != nullptr) {
    // ConPTY's window, and Wine's console in the terminal it was started
    // from: both drawn by that terminal, neither ever shown.
    wchar_t name[32] = {};
    const int length = calls.class_name(window, name, static_cast<int>(std::size(name)));
    std::wstring_view window_class(name, static_cast<std::size_t>(std::max(length, 0)));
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

}  // namespace

bool ConsoleScreen::present() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return calls_.screen_buffer_info(output(), &info) != 0;
}

// A glyph drawn in the last column leaves the cursor there, and the next
// glyph goes to the start of the next row, as a terminal wraps: in a
// console narrower than the report's line, the rest of the line follows on
// the next row instead of overwriting the last cell.
void ConsoleScreen::draw(char16_t glyph) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(output(), &info)) return;
  const SHORT last_column = static_cast<SHORT>(info.dwSize.X - 1);
  if (wrap_pending_ && info.dwCursorPosition.X == last_column) {
    new_row();
    if (!calls_.screen_buffer_info(output(), &info)) return;
  }
  wrap_pending_ = false;
  wchar_t cell = static_cast<wchar_t>(glyph);
  DWORD written{};
  ::WriteConsoleOutputCharacterW(output(), &cell, 1, info.dwCursorPosition, &written);
  COORD next = info.dwCursorPosition;
  if (next.X < last_column) {
    ++next.X;
    ::SetConsoleCursorPosition(output(), next);
  } else {
    wrap_pending_ = true;
  }
}

void ConsoleScreen::new_row() {
  wrap_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(output(), &info)) return;
  COORD next{0, static_cast<SHORT>(info.dwCursorPosition.Y + 1)};
  if (next.Y >= info.dwSize.Y) {
    // The last row of the buffer: the line ends as a terminal's does, and
    // the console scrolls itself, so that a pseudo console's terminal
    // (Windows Terminal) keeps the row that goes up in its scrollback, as
    // it does not keep a buffer moved by ScrollConsoleScreenBufferW.
    DWORD written{};
    calls_.write_console(output(), L"\r\n", 2, &written, nullptr);
    next.Y = static_cast<SHORT>(info.dwSize.Y - 1);
  }
  ::SetConsoleCursorPosition(output(), next);
}

void ConsoleScreen::bell() {
  DWORD written{};
  calls_.write_console(output(), L"\a", 1, &written, nullptr);
}

void ConsoleScreen::home() {
  wrap_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (calls_.screen_buffer_info(output(), &info)) ::SetConsoleCursorPosition(output(), COORD{0, info.srWindow.Top});
}

void ConsoleScreen::clear() {
  wrap_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(output(), &info)) return;
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    DWORD done{};
    ::FillConsoleOutputCharacterW(output(), L' ', static_cast<DWORD>(info.dwSize.X), COORD{0, row}, &done);
    ::FillConsoleOutputAttribute(output(), info.wAttributes, static_cast<DWORD>(info.dwSize.X), COORD{0, row}, &done);
  }
  ::SetConsoleCursorPosition(output(), COORD{0, info.srWindow.Top});
}

void ConsoleScreen::right() { move(1, 0); }
void ConsoleScreen::left() { move(-1, 0); }
void ConsoleScreen::up() { move(0, -1); }
void ConsoleScreen::down() { move(0, 1); }

void ConsoleScreen::to_column(unsigned column) {
  wrap_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(output(), &info)) return;
  auto x = static_cast<SHORT>(std::min<unsigned>(column, static_cast<unsigned>(info.dwSize.X)) - 1);
  ::SetConsoleCursorPosition(output(), COORD{x, info.dwCursorPosition.Y});
}

void ConsoleScreen::show_cursor(bool shown) { show_console_cursor(shown); }

HANDLE ConsoleScreen::output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

void ConsoleScreen::move(int columns, int rows) {
  wrap_pending_ = false;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(output(), &info)) return;
  int x = std::clamp(info.dwCursorPosition.X + columns, 0, info.dwSize.X - 1);
  int y = std::clamp(info.dwCursorPosition.Y + rows, static_cast<int>(info.srWindow.Top),
                     static_cast<int>(info.srWindow.Bottom));
  ::SetConsoleCursorPosition(output(), COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

// A console counts only where a person can see it (platform/windows/console_presence):
// a program started by the Task Scheduler, as a service or with
// CREATE_NO_WINDOW has a console that nobody sees, where an end prompt
// would wait for ever.
bool Win32Platform::is_interactive(int handle) {
  return handle >= 0 && handle <= 2 && person_sees(console_facts(calls_, handle_of(handle)));
}

bool Win32Platform::console_is_own() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, static_cast<DWORD>(std::size(processes))) == 1;
}

// A console with a screen buffer is drawn through calls; any other console
// handle is sent a terminal's bytes.
Screen* Win32Platform::screen() {
  if (console_.present()) return &console_;
  terminal_.emplace(*this);
  return &*terminal_;
}

int Win32Platform::terminal_columns(int handle) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!calls_.screen_buffer_info(handle_of(handle), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

// Words in a console go out as UTF-16 (platform/windows/console_text.hpp),
// in pieces that older consoles take in one call; elsewhere as UTF-8 bytes.
void Win32Platform::write_text(int handle, std::string_view text) {
  constexpr std::size_t MOST_UNITS_PER_CALL = 8192;
  HANDLE target = handle_of(handle);
  DWORD mode{};
  bool units_refused = false;
  if (text_route(calls_.console_mode(target, &mode) != 0, false) == TextRoute::CONSOLE_UNITS) {
    const std::u16string units = console_units(text);
    for (std::size_t start = 0; start < units.size();) {
      const std::size_t end = console_piece_end(units, start, MOST_UNITS_PER_CALL);
      DWORD written{};
      const auto* piece = reinterpret_cast<const wchar_t*>(units.data() + start);
      if (!calls_.write_console(target, piece, static_cast<DWORD>(end - start), &written, nullptr) || written == 0) {
        units_refused = start == 0;
        break;
      }
      start += written;
    }
    if (text_route(true, units_refused) == TextRoute::CONSOLE_UNITS) return;
  }
  write_all(*this, handle, stream_bytes(text));
}

void Win32Platform::sleep_milliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

void Win32Platform::wait_for_key() {
  HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved{};
  if (!calls_.console_mode(input, &saved)) return;
  prompt_saved_mode = saved;
  prompt_waiting = 1;
  // No line editing, no echo, and Ctrl-C arrives as a key.
  ::SetConsoleMode(input, 0);
  ::FlushConsoleInputBuffer(input);
  // A Ctrl-C or Ctrl-Break that a pseudo console (a terminal's, Wine's) turns
  // into a console control event all the same is a key too: the handler
  // sets prompt_interrupted.
  if (prompt_interrupted != nullptr) ::ResetEvent(prompt_interrupted);
  const HANDLE waits[] = {input, prompt_interrupted};
  INPUT_RECORD record{};
  DWORD got{};
  for (;;) {
    const DWORD woken = prompt_interrupted != nullptr
                            ? ::WaitForMultipleObjects(static_cast<DWORD>(std::size(waits)), waits, FALSE, INFINITE)
                            : WAIT_OBJECT_0;
    if (woken != WAIT_OBJECT_0) break;  // the control event, or no wait to be had
    if (!::ReadConsoleInputW(input, &record, 1, &got)) break;
    if (got == 1 && record.EventType == KEY_EVENT && is_key(record.Event.KeyEvent)) break;
  }
  ::SetConsoleMode(input, saved);
  prompt_waiting = 0;
}

}  // namespace orvantis::win32
