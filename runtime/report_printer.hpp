// The console report: item texts, the line-fit rule and the line end, on a
// redirected stream, or drawn on the screen of a terminal or a console.
//
// Every item reaches standard output before the printer returns; nothing is
// kept in a buffer, and the result of those writes is not examined. On a
// terminal every byte of an item is drawn as a glyph or acted on as the
// display's control bytes say: no byte of an item reaches the terminal as a
// control byte or an escape sequence of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvantis {

struct ConsoleState {
  bool stdout_redirected = true;  // standard output is no terminal
  bool stdin_is_console = false;  // standard input is a terminal
  bool console_is_own = false;    // standard output's console was made for this run alone
  unsigned line_width = 80;
  unsigned stream_column = 1;   // 1-based column reached on the stream
  unsigned display_column = 1;  // 1-based column of the cursor on the terminal; line_width + 1 after
                                // a character in the last column
  bool display_moves = false;   // the screen's cursor can be moved (Screen::moves_cursor)
  bool cursor_hidden = false;
};

// Examines standard output, standard input and standard error once, at the
// start of the run.
void init_console();

// One item each; the line stays open. An item that would end past the line
// width on a line that already holds text starts a new line first.
void print_text(std::string_view bytes);
void print_integer(std::int32_t value);
void print_counter(float value);

// Ends the current report line: CR LF on the stream.
void end_line();

// Runs once as the run ends, after everything that the ending prints: shows
// the cursor again where the report ended.
void finish_console();

const ConsoleState& console_state();

// Item text of a 32-bit integer: sign position, digits, one blank.
std::string integer_text(std::int32_t value);
// Item text of a counter: sign position, the value to 7 significant digits in
// plain or exponent form, one blank.
std::string counter_text(float value);

}  // namespace orvantis
