// Item texts, the line-fit rule and the bytes of the report stream.
#include "services/report_printer.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "services/platform.hpp"

namespace orvantis {

namespace {

constexpr unsigned NARROW_WIDTH = 40;
constexpr unsigned WIDE_WIDTH = 80;
constexpr int COUNTER_DIGITS = 7;

ConsoleState console;

unsigned current_column() { return console.stream_column - 1; }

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

void print_item(std::string_view item) {
  unsigned column = current_column();
  if (column > 0 && column + item.size() > console.line_width) end_line();
  write_all(platform(), 1, stream_bytes(item));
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
  bool narrow = console.stdout_redirected
                    ? has_narrow_terminal(system, 0) || has_narrow_terminal(system, 2)
                    : has_narrow_terminal(system, 1);
  console.line_width = narrow ? NARROW_WIDTH : WIDE_WIDTH;
  console.stream_column = 1;
}

void print_text(std::string_view bytes) { print_item(bytes); }

void print_integer(std::int32_t value) { print_item(integer_text(value)); }

void print_counter(float value) { print_item(counter_text(value)); }

void end_line() {
  write_all(platform(), 1, "\r\n");
  console.stream_column = 1;
}

void finish_console() {}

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
