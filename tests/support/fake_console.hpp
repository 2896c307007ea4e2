// A console drawn through calls, in memory: its cells, its cursor, and the
// bells rung, for tests of what the report draws.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace orvantis::testing {

class FakeConsole final : public Screen {
 public:
  // A window of `columns` x `rows` cells, all blank, the cursor at the top left.
  FakeConsole(unsigned columns, unsigned rows);

  void draw(char16_t glyph) override;
  void new_row() override;
  void bell() override { ++bells; }
  void home() override;
  void clear() override;
  void right() override;
  void left() override;
  void up() override;
  void down() override;
  void to_column(unsigned column) override;
  void show_cursor(bool shown) override;

  // Row `row` (from 1) as UTF-8, without its trailing blanks.
  std::string row_text(unsigned row) const;
  char16_t cell(unsigned at_column, unsigned at_row) const { return cells_[at_row - 1][at_column - 1]; }

  unsigned column = 1;  // the cursor
  unsigned row = 1;
  bool cursor_shown = true;
  int bells = 0;
  int cursor_changes = 0;  // how often show_cursor was called

 private:
  unsigned columns_;
  std::vector<std::u16string> cells_;
};

}  // namespace orvantis::testing
