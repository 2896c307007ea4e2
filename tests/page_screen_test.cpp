// The page's text screen: what the report draws and what is written to
// standard output itself both reach its text, the rows that scrolled out of
// the window included.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

}  // namespace
}  // namespace orvantis
