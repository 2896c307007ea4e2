// The console report: item texts, the line-fit rule and the line end.
//
// Every item reaches standard output before the printer returns; nothing is
// kept in a buffer, and the result of those writes is not examined.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvantis {

struct ConsoleState {
  bool stdout_redirected = true;
  bool stdin_is_console = false;
  unsigned line_width = 80;
  unsigned stream_column = 1;  // 1-based column reached on the stream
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

// Runs once as the run ends, after everything that the ending prints.
void finish_console();

const ConsoleState& console_state();

// Item text of a 32-bit integer: sign position, digits, one blank.
std::string integer_text(std::int32_t value);
// Item text of a counter: sign position, the value to 7 significant digits in
// plain or exponent form, one blank.
std::string counter_text(float value);

}  // namespace orvantis
