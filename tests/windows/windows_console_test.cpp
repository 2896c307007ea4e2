// The Windows console, for real: this program runs with a console as its
// standard input and output (under Wine, a pseudo-terminal's), reads back
// what was drawn through the console API, and types keys into the console.
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.hpp"
#include "platform/windows/win32_platform.hpp"
#include "support/program_runner.hpp"
#include "support/temp_folder.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

HANDLE console_output() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }
HANDLE console_input() { return ::GetStdHandle(STD_INPUT_HANDLE); }

CONSOLE_SCREEN_BUFFER_INFO buffer_info() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!::GetConsoleScreenBufferInfo(console_output(), &info)) throw std::runtime_error("standard output is no console");
  return info;
}

// Row `row` of the screen buffer (from 0), without its trailing blanks.
std::wstring row_text(SHORT row) {
  std::wstring cells(static_cast<std::size_t>(buffer_info().dwSize.X), L' ');
  DWORD read = 0;
  ::ReadConsoleOutputCharacterW(console_output(), cells.data(), static_cast<DWORD>(cells.size()), COORD{0, row}, &read);
  cells.resize(read);
  while (!cells.empty() && cells.back() == L' ') cells.pop_back();
  return cells;
}

bool cursor_visible() {
  CONSOLE_CURSOR_INFO cursor{};
  ::GetConsoleCursorInfo(console_output(), &cursor);
  return cursor.bVisible != FALSE;
}

// A blank window with the cursor at its top left.
void blank_console() {
  Screen* screen = system_platform().screen();
  ASSERT_NE(screen, nullptr);
  screen->clear();
}

// Runs the extractor in `folder` on this console, without redirection, with
// `argument` (quoted) where one is given.
struct ConsoleRun {
  explicit ConsoleRun(const std::filesystem::path& folder, const std::wstring& argument = L"") {
    std::wstring program = std::filesystem::path(extractor_path()).wstring();
    std::wstring command_line = L"\"" + program + L"\"";
    if (!argument.empty()) command_line += L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.wstring().c_str(), &startup, &process)) {
      throw std::runtime_error("CreateProcessW");
    }
  }
  ~ConsoleRun() {
    if (::WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 137);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  // The exit status, or -1 when the run goes on past `seconds`.
  int wait(int seconds) {
    if (::WaitForSingleObject(process.hProcess, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) return -1;
    DWORD status = 0;
    ::GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
  }
  PROCESS_INFORMATION process{};
};

bool wait_for_row(SHORT row, const std::wstring& text) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (row_text(row) == text) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

void type_key(wchar_t character, WORD virtual_key, DWORD modifiers = 0) {
  INPUT_RECORD records[2]{};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    key.bKeyDown = i == 0 ? TRUE : FALSE;
    key.wRepeatCount = 1;
    key.wVirtualKeyCode = virtual_key;
    key.uChar.UnicodeChar = character;
    key.dwControlKeyState = modifiers;
  }
  DWORD written = 0;
  ::WriteConsoleInputW(console_input(), records, 2, &written);
}

TEST(WindowsConsole, CallsSetCellsCursorAndVisibility) {
  blank_console();
  Screen& screen = *system_platform().screen();
  CONSOLE_SCREEN_BUFFER_INFO info = buffer_info();
  SHORT top = info.srWindow.Top;
  screen.draw(u'\u263A');
  screen.draw(u'b');
  EXPECT_EQ(row_text(top), L"\u263Ab");
  EXPECT_EQ(buffer_info().dwCursorPosition.X, 2);
  screen.new_row();
  screen.draw(u'c');
  screen.up();
  screen.up();  // stops at the window's first row
  screen.to_column(5);
  screen.draw(u'd');
  EXPECT_EQ(row_text(top), L"\u263Ab  d");
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 1)), L"c");
  screen.home();
  screen.right();
  screen.draw(u'B');
  screen.left();
  screen.left();
  screen.left();  // stops at the first column
  screen.draw(u'A');
  EXPECT_EQ(row_text(top), L"AB  d");
  screen.right();
  screen.left();  // one column back
  screen.draw(u'b');
  EXPECT_EQ(row_text(top), L"Ab  d");

  // A glyph in the buffer's last column leaves the cursor there; the next
  // one wraps to the start of the next row, as on a terminal, so that a
  // console narrower than the report's line keeps the whole line.
  screen.to_column(static_cast<unsigned>(info.dwSize.X));
  screen.draw(u'x');
  EXPECT_EQ(buffer_info().dwCursorPosition.X, info.dwSize.X - 1);
  screen.draw(u'y');
  EXPECT_EQ(row_text(top).back(), L'x');
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 1)), L"y");
  EXPECT_EQ(buffer_info().dwCursorPosition.X, 1);
  // A move in between cancels the wrap: the last cell is drawn over.
  screen.to_column(static_cast<unsigned>(info.dwSize.X));
  screen.draw(u'p');
  screen.to_column(static_cast<unsigned>(info.dwSize.X));
  screen.draw(u'q');
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 1)).back(), L'q');
  // A new row after a glyph in the last column is one row, not two.
  screen.new_row();
  screen.draw(u'z');
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 2)), L"z");

  screen.show_cursor(false);
  EXPECT_FALSE(cursor_visible());
  screen.show_cursor(true);
  EXPECT_TRUE(cursor_visible());
  // A clear blanks every cell of the window in the console's own colours,
  // the first column's too.
  DWORD done = 0;
  ::FillConsoleOutputAttribute(console_output(), BACKGROUND_RED, 2, COORD{0, top}, &done);
  screen.clear();
  EXPECT_EQ(row_text(top), L"");
  WORD colours[2] = {};
  ::ReadConsoleOutputAttribute(console_output(), colours, 2, COORD{0, top}, &done);
  EXPECT_EQ(colours[0], info.wAttributes);
  EXPECT_EQ(colours[1], info.wAttributes);
  EXPECT_EQ(buffer_info().dwCursorPosition.Y, top);
}

// The wrap waits only after a glyph drawn in the last column, not after one
// that the cursor's advance brings there; a move of any kind cancels it,
// and a move right at the last column stays there.
TEST(WindowsConsole, WrapWaitsOnlyAfterAGlyphInTheLastColumn) {
  blank_console();
  Screen& screen = *system_platform().screen();
  const CONSOLE_SCREEN_BUFFER_INFO info = buffer_info();
  const SHORT top = info.srWindow.Top;
  const SHORT last_column = static_cast<SHORT>(info.dwSize.X - 1);
  screen.to_column(static_cast<unsigned>(info.dwSize.X - 1));  // the column before the last
  screen.draw(u'm');
  screen.draw(u'n');
  const std::wstring first = row_text(top);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(info.dwSize.X));
  EXPECT_EQ(first.substr(first.size() - 2), L"mn");
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 1)), L"");
  EXPECT_EQ(buffer_info().dwCursorPosition.X, last_column);
  // The wrap after "n" waits; a move down cancels it.
  screen.down();
  screen.draw(u'o');
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 1)), std::wstring(static_cast<std::size_t>(last_column), L' ') + L"o");
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 2)), L"");
  screen.right();
  EXPECT_EQ(buffer_info().dwCursorPosition.X, last_column);
  EXPECT_EQ(buffer_info().dwCursorPosition.Y, top + 1);
}

// The console's width, which decides the narrow layout, is its window's:
// 80 columns on the session's pseudo-terminal, through either output
// handle; a handle beyond the three has none.
TEST(WindowsConsole, WidthIsTheWindowsThroughEitherOutputHandle) {
  Platform& system = system_platform();
  EXPECT_EQ(system.terminal_columns(1), 80);
  EXPECT_EQ(system.terminal_columns(2), 80);
  EXPECT_EQ(system.terminal_columns(3), 0);
}

// Words of one character arrive once; words longer than one of the
// console's writes takes (8,192 units), as a refusal that names a long
// path, arrive whole and in order: rows of one letter each, the last of
// them part of a row.
TEST(WindowsConsole, WordsOfOneCharacterOrLongerThanOneWriteArriveWhole) {
  blank_console();
  system_platform().write_text(1, "\xC3\xA9");
  EXPECT_EQ(row_text(buffer_info().srWindow.Top), L"\u00E9");
  blank_console();
  const auto width = static_cast<std::size_t>(buffer_info().dwSize.X);
  std::string text;
  for (std::size_t row = 0; text.size() < 8230; ++row) text += std::string(width, static_cast<char>('a' + row % 26));
  text.resize(8230);
  system_platform().write_text(1, text);
  const std::size_t rows = text.size() / width;
  const SHORT cursor_row = buffer_info().dwCursorPosition.Y;
  EXPECT_EQ(row_text(cursor_row), std::wstring(text.size() % width, static_cast<wchar_t>('a' + rows % 26)));
  EXPECT_EQ(row_text(static_cast<SHORT>(cursor_row - 1)), std::wstring(width, static_cast<wchar_t>('a' + (rows - 1) % 26)));
  EXPECT_EQ(buffer_info().dwCursorPosition.X, static_cast<SHORT>(text.size() % width));
}

// A console closed while the end prompt waits gets its input mode back
// before the process ends.
TEST(WindowsConsole, CloseDuringThePromptPutsTheInputModeBack) {
  DWORD before = 0;
  ASSERT_TRUE(::GetConsoleMode(console_input(), &before));
  ASSERT_TRUE(::SetConsoleMode(console_input(), 0));
  win32::prompt_saved_mode = before;
  win32::prompt_waiting = 1;
  EXPECT_FALSE(win32::on_console_control(CTRL_CLOSE_EVENT));
  win32::prompt_waiting = 0;
  DWORD after = 0;
  ASSERT_TRUE(::GetConsoleMode(console_input(), &after));
  ::SetConsoleMode(console_input(), before);
  EXPECT_EQ(after, before);
}

// The console's close while the run has the cursor hidden shows it again,
// for the console that the run leaves; a shown cursor stays shown.
TEST(WindowsConsole, CloseShowsAHiddenCursorAgain) {
  for (bool hidden : {true, false}) {
    SCOPED_TRACE(hidden ? "hidden" : "shown");
    win32::show_console_cursor(!hidden);
    EXPECT_FALSE(win32::on_console_control(CTRL_CLOSE_EVENT));
    EXPECT_TRUE(cursor_visible());
    EXPECT_EQ(win32::console_cursor_hidden, 0);
  }
}

TEST(WindowsConsole, NewRowOnTheLastRowMovesTheContentsUp) {
  blank_console();
  Screen& screen = *system_platform().screen();
  SHORT last = static_cast<SHORT>(buffer_info().dwSize.Y - 1);
  for (SHORT row = buffer_info().dwCursorPosition.Y; row < last; ++row) screen.new_row();
  screen.draw(u'z');
  EXPECT_EQ(row_text(last), L"z");
  screen.new_row();
  EXPECT_EQ(row_text(static_cast<SHORT>(last - 1)), L"z");
  EXPECT_EQ(row_text(last), L"");
  EXPECT_EQ(buffer_info().dwCursorPosition.Y, last);
  EXPECT_EQ(buffer_info().dwCursorPosition.X, 0);
}

std::atomic<int> control_events{0};

BOOL WINAPI count_control_event(DWORD) {
  ++control_events;
  return FALSE;  // on to the next handler: the system's own ends the process
}

// Ctrl-C and Ctrl-Break while interrupts are ignored do not end the process.
TEST(WindowsConsole, InterruptsIgnoredDuringTheRun) {
  ::SetConsoleCtrlHandler(nullptr, FALSE);  // take Ctrl-C, as a process started without it would
  system_platform().ignore_interrupts();
  // Called first, it counts the events and passes them on to the run's.
  ::SetConsoleCtrlHandler(count_control_event, TRUE);
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0);  // Wine refuses it for a whole console
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the events arrive on a thread of their own
  if (control_events == 0) GTEST_SKIP() << "no console control event reaches the process here";
  SUCCEED() << control_events << " events, and still running";
}

TEST(WindowsConsole, ReportIsDrawnWithCodePage437Glyphs) {
  // The music is the last entry, so that its line is among the last rows,
  // which the window of 25 rows still shows.
  ArchiveBuilder builder;
  for (int entry = 1; entry < 32; ++entry) builder.add("TEXT", "WORDS", "x");
  // The name's bytes: é, n and the house, whose glyph the report shows; the
  // file's name holds the code page's characters (the last one DEL).
  TempFolder folder;
  folder.write("ORVANTIS.LFD", builder.add("GMID", "\x82n\x7F", "MThd1").build());
  blank_console();
  ConsoleRun run(folder.path());
  ASSERT_EQ(run.wait(30), 0);
  SHORT end = buffer_info().dwCursorPosition.Y;  // the row after the last line
  EXPECT_EQ(buffer_info().dwCursorPosition.X, 0);
  EXPECT_EQ(row_text(static_cast<SHORT>(end - 3)), L"Entry 31 not a GMID file; skipping.");
  // The name's five NUL bytes are blank cells.
  EXPECT_EQ(row_text(static_cast<SHORT>(end - 2)), L"Processing entry 32 : GMID\u00e9n\u2302       Length: 5");
  EXPECT_EQ(row_text(static_cast<SHORT>(end - 1)), L"ORVANTIS Extractor v1.0 by the orvantis-extract developers, 2026");
  EXPECT_TRUE(cursor_visible());
  EXPECT_TRUE(std::filesystem::exists(folder.path() / std::filesystem::path(L"\u00e9N\u007F.MID")));
}

// After a run-time error the end prompt waits for one key typed after it
// appeared; Ctrl-C is such a key, and the console's input mode comes back.
TEST(WindowsConsole, EndPromptWaitsForAKeyAndCtrlCIsOne) {
  TempFolder folder;
  folder.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "CON", "MThd1").build());
  DWORD mode_before = 0;
  ASSERT_TRUE(::GetConsoleMode(console_input(), &mode_before));
  blank_console();
  SHORT top = buffer_info().srWindow.Top;
  ConsoleRun run(folder.path());
  type_key(L'q', 'Q');  // typed ahead: discarded
  ASSERT_TRUE(wait_for_row(static_cast<SHORT>(top + 8), L"Hit any key to return to system"));
  EXPECT_EQ(row_text(static_cast<SHORT>(top + 6)), L"Bad file name in module ORVANT2  at address 0001:0002");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(run.wait(0), -1) << "the prompt did not wait";
  type_key(L'\0', VK_SHIFT, SHIFT_PRESSED);  // a shift key alone is no key
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(run.wait(0), -1) << "a shift key ended the prompt";
  type_key(L'\x03', 'C', LEFT_CTRL_PRESSED);
  EXPECT_EQ(run.wait(30), 2);
  DWORD mode_after = 0;
  ASSERT_TRUE(::GetConsoleMode(console_input(), &mode_after));
  EXPECT_EQ(mode_after, mode_before);
  EXPECT_TRUE(cursor_visible());
}

// A refusal's words show in the console as the characters they are,
// whatever its output code page (437 here, whose bytes would turn UTF-8 into
// other characters): a folder named with accents and an emoji, and the
// usage line with Windows' separator.
TEST(WindowsConsole, RefusalShowsTheFoldersOwnCharacters) {
  const UINT code_page_before = ::GetConsoleOutputCP();
  ASSERT_TRUE(::SetConsoleOutputCP(437));
  TempFolder folder;
  blank_console();
  SHORT top = buffer_info().srWindow.Top;
  const std::wstring name = L"N\u00F6t h\u00E8re \U0001F3B5";
  ConsoleRun run(folder.path(), name);
  const int status = run.wait(30);
  const std::wstring first = row_text(top);
  const std::wstring second = row_text(static_cast<SHORT>(top + 1));
  ::SetConsoleOutputCP(code_page_before);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(first, L"orvantis-extract: \"" + name + L"\" was not found; nothing was done.");
  EXPECT_EQ(second, L"Usage: orvantis-extract [--help | --version | FOLDER | FOLDER\\orvantis.lfd]");
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A division error ends the process with its report and exit status, the
// console's cursor shown again.
TEST(WindowsConsole, DivisionErrorEndsTheRunWithItsReport) {
  blank_console();
  SHORT top = buffer_info().srWindow.Top;
  EXPECT_EXIT(
      {
        Platform& system = system_platform();
        system.prepare_signals("Division by zero", 2);
        system.screen()->show_cursor(false);
        volatile int dividend = 7;  // unknown to the compiler, which must divide
        volatile int divisor = 0;
        volatile int quotient = dividend / divisor;
        static_cast<void>(quotient);
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_EQ(row_text(top), L"Division by zero");
  EXPECT_TRUE(cursor_visible());
}

}  // namespace
}  // namespace orvantis::testing
