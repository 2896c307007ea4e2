// The in-memory console: cells change only through the calls, and moves stop
// at the window's edges, as on the system's console.
#include "support/fake_console.hpp"

#include "platform/code_page_437.hpp"

namespace orvantis::testing {

// Keeps a grid of cells and a cursor whose column and row count from 1, so each access to the grid
// subtracts 1. The moves stop at the edges because draw writes at the cursor without a bounds
// check.
FakeConsole::FakeConsole(unsigned columns, unsigned rows)
    : columns_(columns), cells_(rows, std::u16string(columns, u' ')) {}

void FakeConsole::draw(char16_t glyph) {
  cells_[row - 1][column - 1] = glyph;
  // In the last column the cursor stays put, so the next glyph overwrites this cell instead of
  // wrapping.
  if (column < columns_) ++column;
}

void FakeConsole::new_row() {
  column = 1;
  if (row < cells_.size()) {
    ++row;
    return;
  }
  // On the bottom row the top row is dropped and a blank one added, so the row count and the
  // cursor's row stay the same.
  cells_.erase(cells_.begin());
  cells_.emplace_back(columns_, u' ');
}

void FakeConsole::home() {
  column = 1;
  row = 1;
}

void FakeConsole::clear() {
  for (std::u16string& cells : cells_) cells.assign(columns_, u' ');
  home();
}

void FakeConsole::right() {
  if (column < columns_) ++column;
}

void FakeConsole::left() {
  if (column > 1) --column;
}

void FakeConsole::up() {
  if (row > 1) --row;
}

void FakeConsole::down() {
  if (row < cells_.size()) ++row;
}

void FakeConsole::to_column(unsigned wanted) { column = wanted < 1 ? 1 : wanted > columns_ ? columns_ : wanted; }

void FakeConsole::show_cursor(bool shown) {
  cursor_shown = shown;
  ++cursor_changes;
}

std::string FakeConsole::row_text(unsigned wanted) const {
  std::u16string cells = cells_[wanted - 1];
  while (!cells.empty() && cells.back() == u' ') cells.pop_back();
  std::string out;
  for (char16_t c : cells) out += glyph_text(c, true);
  return out;
}

}  // namespace orvantis::testing
