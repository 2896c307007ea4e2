// The page's text screen: a window of 25 rows of 80 cells, as the PC's text
// mode has, with the rows that scroll out of it kept above it, so that the
// page can show the whole report as the screen drew it. Portable code, built
// natively for its tests as well.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace orvantis {

class PageScreen final : public Screen {
 public:
  static constexpr unsigned COLUMNS = 80;
  static constexpr std::size_t ROWS = 25;

  void draw(char16_t glyph) override;
  void new_row() override;
  void bell() override {}
  void home() override { row_ = column_ = 0; }
  void clear() override;
  void right() override;
  void left() override;
  void up() override;
  void down() override;
  void to_column(unsigned column) override;
  void show_cursor(bool) override {}

  // Bytes written to standard output itself rather than drawn through the
  // screen (the numbered error's report), shown as a terminal shows them: a
  // carriage return goes to the row's first column, a line feed to the next
  // row, and every other byte is its code page 437 glyph.
  void type(std::string_view bytes);

  // Every row, the scrolled ones first, as UTF-8 without trailing blanks,
  // and without the blank rows at the end.
  std::string text() const;

 private:
  // To the next row, the window scrolled where the cursor is on its last.
  void line_feed();

  std::vector<std::u16string> window_ = std::vector<std::u16string>(ROWS, std::u16string(COLUMNS, u' '));
  std::vector<std::u16string> scrolled_;
  std::size_t row_ = 0;
  unsigned column_ = 0;
};

}  // namespace orvantis
