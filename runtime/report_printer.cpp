// Item texts, the line-fit rule, the bytes of the report stream and the
// drawing of the report on a terminal.
#include "runtime/report_printer.hpp"

#include <cctype>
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
// Standard output's console when the system draws on it through calls, taken
// once at the start of the run; nullptr for a terminal or a stream.
Screen* console_calls = nullptr;

constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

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

// A terminal as a screen: the glyphs as UTF-8 or ASCII, the moves and the
// cursor as escape sequences, all gathered for one write.
class TerminalScreen final : public Screen {
 public:
  std::string out;

  void draw(char16_t glyph) override { out += glyph_text(glyph, console.display_all_glyphs); }
  void new_row() override { out += "\r\n"; }
  void bell() override { out += '\a'; }
  void home() override { out += "\x1b[H"; }
  void clear() override { out += "\x1b[H\x1b[2J"; }
  void right() override { out += "\x1b[C"; }
  void left() override { out += "\x1b[D"; }
  void up() override { out += "\x1b[A"; }
  void down() override { out += "\x1b[B"; }
  void to_column(unsigned column) override { out += column == 1 ? "\r" : "\x1b[" + std::to_string(column) + "G"; }
  void show_cursor(bool shown) override { out += shown ? SHOW_CURSOR : HIDE_CURSOR; }
};

// Drawing on the display, a terminal or a console: glyphs, and the moves the
// control bytes ask for, with the cursor's column kept here.
class DisplayWriter {
 public:
  explicit DisplayWriter(Screen& screen) : screen_(screen) {}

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

// Draws `item` on the console, or on the terminal in one write. The cursor
// is hidden while the report is drawn, from its first item on; a process
// ended by a signal shows a terminal's cursor again on its way out.
void draw_item(std::string_view item) {
  TerminalScreen terminal;
  Screen& screen = console_calls != nullptr ? *console_calls : terminal;
  if (console.display_moves && !console.cursor_hidden) {
    console.cursor_hidden = true;
    screen.show_cursor(false);
    if (console_calls == nullptr) platform().set_signal_exit_bytes(SHOW_CURSOR);
  }
  DisplayWriter display(screen);
  for (char byte : item) display.byte(static_cast<unsigned char>(byte));
  write_all(platform(), 1, terminal.out);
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

bool names_utf8(std::string locale) {
  for (char& c : locale) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return locale.find("utf-8") != std::string::npos || locale.find("utf8") != std::string::npos;
}

// The locale that decides the character type: LC_ALL, else LC_CTYPE, else LANG.
std::string character_locale(Platform& system) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = system.environment(name);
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
  console_calls = nullptr;
  console.stdout_redirected = !system.isatty(1);
  console.stdin_is_console = system.isatty(0);
  bool narrow = console.stdout_redirected
                    ? has_narrow_terminal(system, 0) || has_narrow_terminal(system, 2)
                    : has_narrow_terminal(system, 1);
  console.line_width = narrow ? NARROW_WIDTH : WIDE_WIDTH;
  if (console.stdout_redirected) return;
  console_calls = system.console_screen();
  if (console_calls != nullptr) {
    // A console drawn through calls moves its cursor and shows every glyph.
    console.display_moves = true;
    console.display_all_glyphs = true;
    return;
  }
  std::string terminal = system.environment("TERM");
  console.display_moves = !terminal.empty() && terminal != "dumb";
  console.display_all_glyphs = names_utf8(character_locale(system));
}

void print_text(std::string_view bytes) { print_item(bytes); }

void print_integer(std::int32_t value) { print_item(integer_text(value)); }

void print_counter(float value) { print_item(counter_text(value)); }

void end_line() {
  if (console_calls != nullptr) {
    console_calls->new_row();
  } else {
    write_all(platform(), 1, "\r\n");
  }
  console.stream_column = 1;
  console.display_column = 1;
}

void finish_console() {
  if (!console.cursor_hidden) return;
  TerminalScreen terminal;
  (console_calls != nullptr ? *console_calls : terminal).show_cursor(true);
  write_all(platform(), 1, terminal.out);
  console.cursor_hidden = false;
  platform().set_signal_exit_bytes("");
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
