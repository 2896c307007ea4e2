// Item texts, the line-fit rule, the bytes of the report stream and the
// drawing of the report on the screen.
#include "runtime/report_printer.hpp"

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

// Turns an item's bytes into the bytes of the stream and moves the column.
std::string stream_bytes(std::string_view item) {
  std::string out;
  out.reserve(item.size() + 2);
  for (char byte : item) {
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
        if (console.display_column > width) console.display_column = width;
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
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  text += std::to_string(magnitude);
  text += ' ';
  return text;
}

std::string counter_text(float value) {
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
  if (std::abs(e) <= 7 && point <= 7) {
    if (point >= 1) {
      if (point >= n) {
        text += digits;
        text.append(static_cast<std::size_t>(point - n), '0');
      } else {
        text += digits.substr(0, static_cast<std::size_t>(point));
        text += '.';
        text += digits.substr(static_cast<std::size_t>(point));
      }
    } else {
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
    if (shown < 10) text += '0';
    text += std::to_string(shown);
  }
  text += ' ';
  return text;
}

}  // namespace orvantis
