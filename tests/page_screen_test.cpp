// The page's text screen: what the report draws and what is written to
// standard output itself both reach its text, the rows that scrolled out of
// the window included.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/web/page_screen.hpp"

namespace orvantis {
namespace {

void draw_row(PageScreen& screen, std::u16string_view glyphs) {
  for (char16_t glyph : glyphs) screen.draw(glyph);
  screen.new_row();
}

// The numbered error's report follows the drawn rows as the redirected
// report has it: one empty row, then the message.
TEST(PageScreen, ShowsBytesWrittenToStandardOutputAfterTheDrawnRows) {
  PageScreen screen;
  draw_row(screen, u"Processing entry 1 : GMIDa.b.c  Length: 50");
  screen.type("\r\nBad file name in module ORVANT2  at address 0001:0002\r\n");
  EXPECT_EQ(screen.text(),
            "Processing entry 1 : GMIDa.b.c  Length: 50\n"
            "\n"
            "Bad file name in module ORVANT2  at address 0001:0002\n");
}

// A report longer than the window keeps every row, in order; bytes typed on
// the last row scroll the window as a new row does; high bytes are glyphs.
TEST(PageScreen, KeepsTheRowsThatScrollOutAndTypesGlyphs) {
  PageScreen screen;
  std::string expected;
  for (int row = 1; row <= 30; ++row) {
    const std::string text = "row " + std::to_string(row);
    draw_row(screen, std::u16string(text.begin(), text.end()));
    expected += text + "\n";
  }
  screen.type("\x80\xe9\r\n");
  expected += "\xc3\x87\xce\x98\n";  // Ç and Θ
  EXPECT_EQ(screen.text(), expected);
}

// A carriage return goes back to the first column, over what the row holds.
TEST(PageScreen, CarriageReturnWritesOverTheRow) {
  PageScreen screen;
  screen.type("abcdef\rXY\n");
  EXPECT_EQ(screen.text(), "XYcdef\n");
}

// Where the next glyph lands: a mark drawn there, found in the text as its
// row and column counted from 0.
std::pair<std::size_t, std::size_t> where_the_next_glyph_lands(PageScreen& screen) {
  screen.draw(u'#');
  std::istringstream rows(screen.text());
  std::string row;
  for (std::size_t index = 0; std::getline(rows, row); ++index) {
    if (std::size_t column = row.find('#'); column != std::string::npos) return {index, column};
  }
  return {PageScreen::ROWS, PageScreen::COLUMNS};
}

// The cursor's moves stop at the window's edges, the last row and column
// included: none scrolls the window or wraps to another row.
TEST(PageScreen, CursorMovesStopAtTheWindowsEdges) {
  auto times = [](int count, void (PageScreen::*move)()) {
    return [count, move](PageScreen& screen) {
      for (int i = 0; i < count; ++i) (screen.*move)();
    };
  };
  struct Case {
    const char* what;
    std::vector<std::function<void(PageScreen&)>> moves;
    std::size_t row;
    std::size_t column;
  };
  for (const Case& c : {
           Case{"down to the row before the last", {times(23, &PageScreen::down)}, 23, 0},
           Case{"down to the last row", {times(24, &PageScreen::down)}, 24, 0},
           Case{"down past the last row", {times(30, &PageScreen::down)}, 24, 0},
           Case{"up past the first row", {times(30, &PageScreen::down), times(31, &PageScreen::up)}, 0, 0},
           Case{"right to the column before the last", {times(78, &PageScreen::right)}, 0, 78},
           Case{"right to the last column", {times(79, &PageScreen::right)}, 0, 79},
           Case{"right past the last column", {times(90, &PageScreen::right)}, 0, 79},
           Case{"left past the first column", {times(5, &PageScreen::right), times(6, &PageScreen::left)}, 0, 0},
           Case{"to column 0", {times(9, &PageScreen::right), [](PageScreen& s) { s.to_column(0); }}, 0, 0},
           Case{"to column 1", {times(9, &PageScreen::right), [](PageScreen& s) { s.to_column(1); }}, 0, 0},
           Case{"to column 80", {[](PageScreen& s) { s.to_column(80); }}, 0, 79},
           Case{"to column 81", {[](PageScreen& s) { s.to_column(81); }}, 0, 79},
           Case{"home from the far corner",
                {times(30, &PageScreen::down), times(90, &PageScreen::right), [](PageScreen& s) { s.home(); }}, 0, 0},
       }) {
    SCOPED_TRACE(c.what);
    PageScreen screen;
    for (const auto& move : c.moves) move(screen);
    EXPECT_EQ(where_the_next_glyph_lands(screen), std::make_pair(c.row, c.column));
  }
}

// A new row from the row before the last goes to the last row; only a new
// row from the last one scrolls the window, by one row.
TEST(PageScreen, OnlyANewRowFromTheLastRowScrolls) {
  PageScreen screen;
  std::string rows;
  for (int row = 1; row <= 24; ++row) {
    draw_row(screen, u"r" + std::u16string(1, static_cast<char16_t>(u'A' + row - 1)));
    rows += "r" + std::string(1, static_cast<char>('A' + row - 1)) + "\n";
  }
  screen.home();
  screen.draw(u'#');
  EXPECT_EQ(screen.text(), "#A" + rows.substr(2));  // nothing scrolled: the first row is the window's
  screen.to_column(1);
  screen.draw(u'r');
  for (int down = 0; down < 24; ++down) screen.down();
  screen.to_column(1);
  draw_row(screen, u"last");
  screen.home();
  screen.draw(u'#');
  EXPECT_EQ(screen.text(), "rA\n#B" + rows.substr(5) + "last\n");
}

// A row drawn past its last column keeps writing the last cell; a clear
// empties the window and draws again from its first cell.
TEST(PageScreen, DrawingPastTheLastColumnAndClearing) {
  PageScreen screen;
  for (char16_t glyph : std::u16string(79, u'a') + u"bcd") screen.draw(glyph);
  EXPECT_EQ(screen.text(), std::string(79, 'a') + "d\n");
  screen.down();
  screen.clear();
  EXPECT_EQ(screen.text(), "");
  EXPECT_EQ(where_the_next_glyph_lands(screen), std::make_pair(std::size_t{0}, std::size_t{0}));
}

}  // namespace
}  // namespace orvantis
