// Item texts, the line-fit rule, the bytes of the report stream and the
// drawing of the report on the screen.
#include "runtime/report_printer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/code_page_437.hpp"
#include "platform/platform.hpp"

namespace orvantis {

namespace {

constexpr unsigned NARROW_WIDTH = 40;
constexpr unsigned WIDE_WIDTH = 80;
constexpr int COUNTER_DIGITS = 7;

ConsoleState console;
// The screen that standard output shows, taken once at the start of the run;
// nullptr for a stream.
Screen* output_screen = nullptr;

unsigned current_column() {
  return console.stdout_redirected ? console.stream_column - 1 : console.display_column - 1;
}

// Adds a byte of an item to the stream's bytes and moves the column.
void add_stream_byte(std::string& out, char byte) {
  switch (static_cast<unsigned char>(byte)) {
    case 0x00: break;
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

// Turns an item's bytes into the bytes of the stream.
std::string stream_bytes(std::string_view item) {
  std::string out;
  for (char byte : item) add_stream_byte(out, byte);
  return out;
}

// Writing an item's bytes on the screen: glyphs, and the moves the control
// bytes ask for, with the cursor's column kept here.
class ScreenWriter {
 public:
  explicit ScreenWriter(Screen& screen) : screen_(screen) {}

  void glyph(unsigned char byte) {
    if (console.display_column > console.line_width) new_row();
    screen_.draw(code_page_437_glyph(byte));
    ++console.display_column;
  }
  void new_row() {
    screen_.new_row();
    console.display_column = 1;
  }

  void byte(unsigned char byte) {
    switch (byte) {
      case 0x07: screen_.bell(); break;
      case 0x09:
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
        // Without cursor moves the cursor cannot move: nothing happens.
        if (console.display_moves) move_cursor(byte);
        break;
      default: glyph(byte); break;
    }
  }

 private:
  Screen& screen_;

  void move_cursor(unsigned char byte) {
    const unsigned width = console.line_width;
    switch (byte) {
      case 0x0B:
        screen_.home();
        console.display_column = 1;
        break;
      case 0x0C:
        screen_.clear();
        console.display_column = 1;
        break;
      case 0x1C:  // right; from the last column to the start of the next row
        if (console.display_column < width) {
          screen_.right();
          ++console.display_column;
        } else {
          screen_.down();
          screen_.to_column(1);
          console.display_column = 1;
        }
        break;
      case 0x1D:  // left; from the first column to the end of the row above
        console.display_column = std::min(console.display_column, width);
        if (console.display_column > 1) {
          screen_.left();
          --console.display_column;
        } else {
          screen_.up();
          screen_.to_column(width);
          console.display_column = width;
        }
        break;
      case 0x1E: screen_.up(); break;
      default: screen_.down(); break;  // 0x1F
    }
  }
};

// Draws `item` on the screen. The cursor is hidden while the report is
// drawn, from its first item on.
void draw_item(std::string_view item) {
  if (console.display_moves && !console.cursor_hidden) {
    console.cursor_hidden = true;
    output_screen->show_cursor(false);
  }
  ScreenWriter writer(*output_screen);
  for (char byte : item) writer.byte(static_cast<unsigned char>(byte));
  output_screen->flush();
}

void print_item(std::string_view item) {
  unsigned column = current_column();
  if (column > 0 && column + item.size() > console.line_width) end_line();
  if (console.stdout_redirected) {
    write_all(platform(), 1, stream_bytes(item));
  } else {
    draw_item(item);
  }
}

// A positive number as decimal digits d1 d2 ... dn, with the power of ten of
// d1: the number is d1.d2...dn x 10^exponent.
struct Decimal {
  std::string digits;
  int exponent;
};

// The exact decimal expansion of a positive finite value: a binary32 has at
// most 112 significant decimal digits, and the expansion gives 121.
Decimal exact_decimal(float magnitude) {
  const auto value = static_cast<double>(magnitude);
  std::string expansion(static_cast<std::size_t>(std::snprintf(nullptr, 0, "%.120e", value)), '\0');
  std::snprintf(expansion.data(), expansion.size() + 1, "%.120e", value);
  const std::size_t e = expansion.find('e');
  std::string digits = expansion.substr(0, e);
  digits.erase(1, 1);  // the point after the first digit
  return Decimal{digits, std::atoi(expansion.c_str() + e + 1)};
}

// Rounds an expansion longer than `count` digits to `count` significant
// digits on the next digit (5 or more rounds up; a carry out of the first
// digit gives the digit 1 and one more power of ten), then drops the trailing
// zeros.
void round_to_significant_digits(Decimal& decimal, int count) {
  std::string& digits = decimal.digits;
  auto places = static_cast<std::size_t>(count);
  bool round_up = digits.at(places) >= '5';
  digits.resize(places);
  if (round_up) {
    std::size_t place = places;
    while (place > 0 && digits[place - 1] == '9') digits[--place] = '0';
    if (place == 0) {
      digits.assign(1, '1');
      ++decimal.exponent;
    } else {
      ++digits[place - 1];
    }
  }
  while (digits.back() == '0') digits.pop_back();  // the first digit is never 0
}

// The counter's text for n digits with magnitude = d1...dn x 10^e: plain
// where |e| <= 7 and n + e <= 7 (no 0 before the point), else the exponent
// form d1.d2...dnE+XX.
std::string counter_layout(const Decimal& decimal) {
  const std::string& digits = decimal.digits;
  const int n = static_cast<int>(digits.size());
  const int point = decimal.exponent + 1;  // digits before the decimal point: n + e
  const int e = point - n;
  std::string text;
  if (std::abs(e) <= 7 && point <= 7) {
    if (point >= n) {
      text = digits;
      text.append(static_cast<std::size_t>(point - n), '0');
    } else if (point >= 1) {
      text = digits.substr(0, static_cast<std::size_t>(point)) + '.' + digits.substr(static_cast<std::size_t>(point));
    } else {
      text = '.' + std::string(static_cast<std::size_t>(-point), '0') + digits;
    }
    return text;
  }
  text += digits[0];
  if (n > 1) text += '.' + digits.substr(1);
  const int power = point - 1;
  text += 'E';
  text += power < 0 ? '-' : '+';
  if (std::abs(power) < 10) text += '0';
  text += std::to_string(std::abs(power));
  return text;
}

bool has_narrow_terminal(Platform& system, int handle) {
  return system.terminal_columns(handle) == static_cast<int>(NARROW_WIDTH);
}

}  // namespace

void init_console() {
  Platform& system = platform();
  console = ConsoleState{};
  output_screen = nullptr;
  console.stdout_redirected = !system.is_interactive(1);
  console.stdin_is_console = system.is_interactive(0);
  bool narrow = console.stdout_redirected
                    ? has_narrow_terminal(system, 0) || has_narrow_terminal(system, 2)
                    : has_narrow_terminal(system, 1);
  console.line_width = narrow ? NARROW_WIDTH : WIDE_WIDTH;
  if (console.stdout_redirected) return;
  console.console_is_own = system.console_is_own();
  output_screen = system.screen();
  console.display_moves = output_screen->moves_cursor();
}

void print_text(std::string_view bytes) { print_item(bytes); }

void print_integer(std::int32_t value) { print_item(integer_text(value)); }

void print_counter(float value) { print_item(counter_text(value)); }

void end_line() {
  if (output_screen != nullptr) {
    output_screen->new_row();
    output_screen->flush();
  } else {
    write_all(platform(), 1, "\r\n");
  }
  console.stream_column = 1;
  console.display_column = 1;
}

void finish_console() {
  if (!console.cursor_hidden) return;
  output_screen->show_cursor(true);
  output_screen->flush();
  console.cursor_hidden = false;
}

const ConsoleState& console_state() { return console; }

std::string integer_text(std::int32_t value) {
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(std::abs(std::int64_t{value}));
  text += ' ';
  return text;
}

std::string counter_text(float value) {
  std::string text = value < 0 ? "-" : " ";
  float magnitude = std::fabs(value);
  if (!std::isfinite(magnitude)) return text + (std::isnan(magnitude) ? "NAN " : "INF ");
  if (magnitude == 0.0f) return text + "0 ";
  Decimal decimal = exact_decimal(magnitude);
  round_to_significant_digits(decimal, COUNTER_DIGITS);
  return text + counter_layout(decimal) + ' ';
}

}  // namespace orvantis
