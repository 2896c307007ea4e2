// The page's text screen.
#include "platform/web/page_screen.hpp"

#include <algorithm>

#include "platform/code_page_437.hpp"

namespace orvantis {

void PageScreen::draw(char16_t glyph) {
  window_[row_][column_] = glyph;
  // The column stops at 79 rather than wrapping, so each further glyph on a full row overwrites
  // its last cell.
  if (column_ + 1 < COLUMNS) ++column_;
}

void PageScreen::line_feed() {
  if (row_ + 1 < ROWS) {
    ++row_;
    return;
  }
  // The top row is saved before it is erased, and a blank one joins the bottom: the window keeps
  // its 25 rows, so row_, still 24, stays a valid index.
  scrolled_.push_back(window_.front());
  window_.erase(window_.begin());
  window_.emplace_back(COLUMNS, u' ');
}

void PageScreen::new_row() {
  column_ = 0;
  line_feed();
}

void PageScreen::clear() {
  // Only the window is blanked; rows already in scrolled_ stay and still come out in text().
  for (std::u16string& cells : window_) cells.assign(COLUMNS, u' ');
  home();
}

void PageScreen::right() {
  if (column_ + 1 < COLUMNS) ++column_;
}

void PageScreen::left() {
  if (column_ > 0) --column_;
}

void PageScreen::up() {
  if (row_ > 0) --row_;
}

void PageScreen::down() {
  if (row_ + 1 < ROWS) ++row_;
}

void PageScreen::to_column(unsigned column) {
  // Column 0 gives index 0, and 100 gives 79.
  column_ = std::clamp<unsigned>(column, 1, COLUMNS) - 1;  // columns count from 1
}

void PageScreen::type(std::string_view bytes) {
  for (char byte : bytes) {
    switch (byte) {
      case '\r': column_ = 0; break;
      case '\n': line_feed(); break;
      default: draw(code_page_437_glyph(static_cast<unsigned char>(byte))); break;
    }
  }
}

std::string PageScreen::text() const {
  std::vector<std::string> rows;
  for (const auto* part : {&scrolled_, &window_}) {
    for (const std::u16string& cells : *part) {
      std::string row;
      // On a blank row this is npos, so the loop adds nothing and the row stays empty, which the
      // trimming below relies on.
      std::size_t used = cells.find_last_not_of(u' ');
      for (std::size_t at = 0; used != std::u16string::npos && at <= used; ++at) row += glyph_text(cells[at], true);
      rows.push_back(row);
    }
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string all;
  for (const std::string& row : rows) all += row + "\n";
  return all;
}

}  // namespace orvantis
