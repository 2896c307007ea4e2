// The terminal driver: glyphs, moves and the cursor as the bytes a terminal
// takes, gathered for one write.
#include "platform/terminal_screen.hpp"

#include <cctype>

#include "platform/code_page_437.hpp"

namespace orvantis {

namespace {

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

}  // namespace

TerminalScreen::TerminalScreen(Platform& system) : system_(system) {
  std::string terminal = system.environment("TERM");
  moves_cursor_ = !terminal.empty() && terminal != "dumb";
  all_glyphs_ = names_utf8(character_locale(system));
}

void TerminalScreen::draw(char16_t glyph) { out_ += glyph_text(glyph, all_glyphs_); }

void TerminalScreen::to_column(unsigned column) {
  out_ += column == 1 ? "\r" : "\x1b[" + std::to_string(column) + "G";
}

void TerminalScreen::show_cursor(bool shown) {
  if (shown) {
    out_ += SHOW_CURSOR;
    cursor_shown_since_flush_ = true;
  } else {
    out_ += "\x1b[?25l";
    system_.set_signal_exit_bytes(SHOW_CURSOR);
  }
}

void TerminalScreen::flush() {
  write_all(system_, 1, out_);
  out_.clear();
  // Shown on the terminal: a signal has nothing left to write.
  if (cursor_shown_since_flush_) system_.set_signal_exit_bytes("");
  cursor_shown_since_flush_ = false;
}

}  // namespace orvantis
