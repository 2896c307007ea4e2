// The terminal driver: a Screen that a terminal shows by the bytes it is
// sent, the glyphs as UTF-8 or ASCII and the moves as escape sequences.
// Every terminal that takes bytes is drawn through it: on POSIX and in the
// page, and on Windows where standard output is a console handle without a
// screen buffer of its own.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.hpp"

namespace orvantis {

class TerminalScreen final : public Screen {
 public:
  // The terminal on standard output of `system`, as its environment
  // describes it: it takes cursor sequences when TERM is set and not "dumb",
  // and shows every glyph when the locale (LC_ALL, else LC_CTYPE, else LANG)
  // is UTF-8; elsewhere the characters 0x20 to 0x7E are shown as they are
  // and every other glyph as "?". No byte of what is drawn reaches the
  // terminal as a control byte or an escape sequence of its own.
  explicit TerminalScreen(Platform& system);

  // The bytes that show a hidden cursor again.
  static constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

  void draw(char16_t glyph) override;
  void new_row() override { out_ += "\r\n"; }
  void bell() override { out_ += '\a'; }
  void home() override { out_ += "\x1b[H"; }
  void clear() override { out_ += "\x1b[H\x1b[2J"; }
  void right() override { out_ += "\x1b[C"; }
  void left() override { out_ += "\x1b[D"; }
  void up() override { out_ += "\x1b[A"; }
  void down() override { out_ += "\x1b[B"; }
  void to_column(unsigned column) override;
  // While the cursor is hidden, a signal that ends the process shows it on
  // its way out (Platform::set_signal_exit_bytes).
  void show_cursor(bool shown) override;
  bool moves_cursor() const override { return moves_cursor_; }
  // Everything drawn since the last flush, in one write.
  void flush() override;

 private:
  Platform& system_;
  bool moves_cursor_ = false;
  bool all_glyphs_ = false;
  bool cursor_shown_since_flush_ = false;
  std::string out_;
};

}  // namespace orvantis
