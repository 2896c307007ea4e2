// Item texts, the line-fit rule, the bytes of the report stream and the
// drawing of the report on a terminal.
#include "services/report_printer.hpp"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "services/display_glyphs.hpp"
#include "services/platform.hpp"

namespace orvantis {

namespace {

// Formats report items and sends them to standard output, as plain stream bytes when it is
// redirected and as drawn glyphs when it is a terminal. Text, integers and counters all pass
// through print_item, which applies the line-fit rule, converts the bytes and writes them at once.
// One shared console state carries the columns from item to item, so init_console must run before
// the first item, and finish_console after the last one to show a hidden cursor again.
constexpr unsigned NARROW_WIDTH = 40;
constexpr unsigned WIDE_WIDTH = 80;
constexpr int COUNTER_DIGITS = 7;

ConsoleState console;

constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

// The number of cells already used on the line, 0 at its start. After a character in the last of
// 80 columns the terminal's column is 81, which gives 80 here.
unsigned current_column() {
  return console.stdout_redirected ? console.stream_column - 1 : console.display_column - 1;
}

// Turns an item's bytes into the bytes of the stream and moves the column.
std::string stream_bytes(std::string_view item) {
  std::string out;
  out.reserve(item.size() + 2);
  for (char byte : item) {
    switch (static_cast<unsigned char>(byte)) {
      // A zero byte is dropped from the stream and takes no column, whereas on a terminal it is
      // drawn as a blank.
      case 0x00: break;
      // Either byte alone makes a full line end, so an item holding CR and LF together produces
      // two.
      case 0x0A:
      case 0x0D:
        out += "\r\n";
        console.stream_column = 1;
        break;
      case 0x0B:
      case 0x0C:
        out += byte;
        console.stream_column = 1;
        break;
      case 0x09:
        out += byte;
        console.stream_column = ((console.stream_column + 8) & ~7u) + 1;
        break;
      default:
        out += byte;
        ++console.stream_column;
        break;
    }
  }
  return out;
}

// Drawing on the terminal: glyphs, and the moves the control bytes ask for.
class DisplayWriter {
 public:
  std::string out;

  void glyph(unsigned char byte) {
    // The row is broken when the next glyph comes, not when the last column is filled. A line of
    // exactly 80 characters followed by end_line thus leaves no empty row.
    if (console.display_column > console.line_width) new_row();
    out += console.display_utf8 ? glyph_utf8(byte) : glyph_ascii(byte);
    ++console.display_column;
  }
  void new_row() {
    out += "\r\n";
    console.display_column = 1;
  }

  void byte(unsigned char byte) {
    switch (byte) {
      case 0x07: out += '\a'; break;
      case 0x09:
        // Writes at least one blank and stops at the next multiple of eight cells: from column 1
        // eight blanks lead to column 9, from column 8 one blank does.
        do glyph(' ');
        while ((console.display_column - 1) % 8 != 0);
        break;
      case 0x0A:
      case 0x0D: new_row(); break;
      case 0x0B:
      case 0x0C:
      case 0x1C:
      case 0x1D:
      case 0x1E:
      case 0x1F:
        // Without cursor sequences the cursor cannot move: nothing happens.
        if (console.display_moves) move_cursor(byte);
        break;
      default: glyph(byte); break;
    }
  }

 private:
  void move_cursor(unsigned char byte) {
    const unsigned width = console.line_width;
    switch (byte) {
      case 0x0B:
        out += "\x1b[H";
        console.display_column = 1;
        break;
      case 0x0C:
        out += "\x1b[H\x1b[2J";
        console.display_column = 1;
        break;
      case 0x1C:  // right; from the last column to the start of the next row
        if (console.display_column < width) {
          out += "\x1b[C";
          ++console.display_column;
        } else {
          // Also taken when the column is width + 1, where the cursor still stands on the last
          // cell.
          out += "\x1b[B\r";
          console.display_column = 1;
        }
        break;
      case 0x1D:  // left; from the first column to the end of the row above
        // After a character in the last column the count is one ahead of the cursor. Without this
        // step a move left from 81 would be recorded as 80 while the cursor went to 79.
        if (console.display_column > width) console.display_column = width;
        if (console.display_column > 1) {
          out += "\x1b[D";
          --console.display_column;
        } else {
          out += "\x1b[A\x1b[" + std::to_string(width) + "G";
          console.display_column = width;
        }
        break;
      case 0x1E: out += "\x1b[A"; break;
      default: out += "\x1b[B"; break;  // 0x1F
    }
  }
};

std::string display_bytes(std::string_view item) {
  DisplayWriter display;
  // The cursor is hidden once, with the first item drawn. SHOW_CURSOR is handed to the platform
  // before the hiding bytes are written, since print_item writes them after this function returns.
  if (console.display_moves && !console.cursor_hidden) {
    display.out += HIDE_CURSOR;
    console.cursor_hidden = true;
    platform().set_farewell(SHOW_CURSOR);
  }
  for (char byte : item) display.byte(static_cast<unsigned char>(byte));
  return display.out;
}

void print_item(std::string_view item) {
  unsigned column = current_column();
  // The size counts bytes, including an item's closing blank. With 74 cells used, the six bytes of
  // " 1234 " end at 80 and stay; with 75 they would end at 81 and go to a new line. At the line
  // start even an overlong item is written where it is.
  if (column > 0 && column + item.size() > console.line_width) end_line();
  // The conversion also advances the column, so it has to follow end_line, which resets it.
  write_all(platform(), 1, console.stdout_redirected ? stream_bytes(item) : display_bytes(item));
}

bool names_utf8(std::string locale) {
  for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

// The locale that decides the character type: LC_ALL, else LC_CTYPE, else LANG.
std::string character_locale(Platform& system) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = system.environment(name);
    // An empty variable counts as unset, and the next name is tried.
    if (!value.empty()) return value;
  }
  return "";
}

bool has_narrow_terminal(Platform& system, int handle) {
  return system.terminal_columns(handle) == static_cast<int>(NARROW_WIDTH);
}

}  // namespace

void init_console() {
  Platform& system = platform();
  console = ConsoleState{};
  console.stdout_redirected = !system.isatty(1);
  console.stdin_is_console = system.isatty(0);
  // A redirected output has no width of its own, so the terminal on standard input or standard
  // error decides.
  bool narrow = console.stdout_redirected
                    ? has_narrow_terminal(system, 0) || has_narrow_terminal(system, 2)
                    : has_narrow_terminal(system, 1);
  // Just two widths exist: a terminal of exactly 40 columns gives 40, and all others, say 132,
  // give 80.
  console.line_width = narrow ? NARROW_WIDTH : WIDE_WIDTH;
  if (!console.stdout_redirected) {
    std::string terminal = system.environment("TERM");
    console.display_moves = !terminal.empty() && terminal != "dumb";
    console.display_utf8 = names_utf8(character_locale(system));
  }
}

void print_text(std::string_view bytes) { print_item(bytes); }

void print_integer(std::int32_t value) { print_item(integer_text(value)); }

void print_counter(float value) { print_item(counter_text(value)); }

void end_line() {
  write_all(platform(), 1, "\r\n");
  // Both columns are reset, so the caller need not know which output is in use.
  console.stream_column = 1;
  console.display_column = 1;
}

void finish_console() {
  // Nothing is written if no item hid the cursor, and a second call has no effect.
  if (!console.cursor_hidden) return;
  write_all(platform(), 1, SHOW_CURSOR);
  console.cursor_hidden = false;
  platform().set_farewell("");
}

const ConsoleState& console_state() { return console; }

std::string integer_text(std::int32_t value) {
  std::string text = value < 0 ? "-" : " ";
  // Negating as unsigned avoids overflow for the smallest value: -2147483648 becomes 2147483648,
  // which no int32_t can hold.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

std::string counter_text(float value) {
  // Negative zero and NaN do not compare below zero, so both get a blank in the sign position.
  std::string text = value < 0 ? "-" : " ";
  float magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) {
    text += std::isnan(magnitude) ? "NAN " : "INF ";
    return text;
  }
  if (magnitude == 0.0f) return text + "0 ";

  // The exact decimal expansion of the value: a binary32 has at most 112
  // significant decimal digits.
  char expansion[160];
  // One digit before the point and 120 after it exceed the 112 needed, so this step does no
  // rounding; the only rounding is the one below.
  std::snprintf(expansion, sizeof expansion, "%.120e", static_cast<double>(magnitude));
  std::string digits;
  const char* cursor = expansion;
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor != '.') digits += *cursor;
  }
  int exponent10 = std::atoi(cursor + 1);  // value = d1.d2d3... x 10^exponent10

  // Round to 7 significant digits on the eighth.
  bool round_up = digits[COUNTER_DIGITS] >= '5';
  digits.resize(COUNTER_DIGITS);
  if (round_up) {
    int place = COUNTER_DIGITS - 1;
    while (place >= 0 && digits[static_cast<std::size_t>(place)] == '9') {
      digits[static_cast<std::size_t>(place)] = '0';
      --place;
    }
    // All seven digits were 9. The float nearest to 1E11 is 99999997952: its eighth digit 7
    // carries through, leaving "1" with the exponent raised from 10 to 11, shown as 1E+11.
    if (place < 0) {
      digits.assign(1, '1');
      ++exponent10;
    } else {
      ++digits[static_cast<std::size_t>(place)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  // magnitude = digits x 10^e
  int n = static_cast<int>(digits.size());
  int e = exponent10 - (n - 1);
  int point = n + e;  // digits before the decimal point
  // Plain form needs both limits. 1234567 has e = 0 and point = 7 and stays plain; 10000000 has
  // point = 8 and becomes 1E+07; 0.01234567 has e = -8 and becomes 1.234567E-02.
  if (std::abs(e) <= 7 && point <= 7) {
    if (point >= 1) {
      if (point >= n) {
        text += digits;
        // Puts back the zeros trimmed above: 1000 is held as "1" with point = 4, so three are
        // added.
        text.append(static_cast<std::size_t>(point - n), '0');
      } else {
        text += digits.substr(0, static_cast<std::size_t>(point));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(point));
      }
    } else {
      // No zero stands before the point: 0.001 has point = -2 and gives ".001".
      text += '.';
      text.append(static_cast<std::size_t>(-point), '0');
      text += digits;
    }
  } else {
    text += digits[0];
    if (n > 1) {
      text += '.';
      text += digits.substr(1);
    }
    int power = point - 1;
    text += 'E';
    text += power < 0 ? '-' : '+';
    int shown = std::abs(power);
    // The exponent has at least two digits.
    if (shown < 10) text += '0';
    text += std::to_string(shown);
  }
  text += ' ';
  return text;
}

}  // namespace orvantis
