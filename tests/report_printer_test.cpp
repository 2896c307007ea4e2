// Item texts, the line-fit rule, the bytes of the report stream and what the
// terminal is sent.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <limits>

#include "platform/code_page_437.hpp"
#include "runtime/report_printer.hpp"
#include "runtime/run_control.hpp"
#include "support/fake_console.hpp"
#include "support/recording_platform.hpp"
#include "support/system_code_page.hpp"

namespace orvantis {
namespace {

using testing::RecordingPlatform;
using testing::system_code_page_437_available;
using testing::system_code_page_437_utf8;

TEST(IntegerText, SignDigitsAndTrailingBlank) {
  struct Case {
    std::int32_t value;
    std::string text;
  };
  for (const Case& c : {Case{0, " 0 "}, Case{512, " 512 "}, Case{-1, "-1 "}, Case{7, " 7 "},
                        Case{2147483647, " 2147483647 "}, Case{-2147483647 - 1, "-2147483648 "}}) {
    EXPECT_EQ(integer_text(c.value), c.text) << c.value;
  }
}

TEST(CounterText, WholeNumbersReadAsIntegers) {
  struct Case {
    float value;
    std::string text;
  };
  for (const Case& c : {Case{1.0f, " 1 "}, Case{7.0f, " 7 "}, Case{32.0f, " 32 "}, Case{9999999.0f, " 9999999 "}}) {
    EXPECT_EQ(counter_text(c.value), c.text) << c.value;
    EXPECT_EQ(integer_text(static_cast<std::int32_t>(c.value)), c.text) << c.value;
  }
}

TEST(CounterText, PlainAndExponentFormsToSevenDigits) {
  struct Case {
    float value;
    std::string text;
  };
  for (const Case& c : {
           Case{10000000.0f, " 1E+07 "},
           Case{0.5f, " .5 "},
           Case{-0.5f, "-.5 "},
           Case{12.5f, " 12.5 "},
           Case{-2.25f, "-2.25 "},
           Case{1234.567f, " 1234.567 "},          // 1234.5670166... to seven digits
           Case{0.00001234f, " 1.234E-05 "},
           Case{0.1f, " .1 "},                      // 0.100000001490116... rounds to one digit
           Case{1234567.375f, " 1234567 "},        // eighth digit 3 is dropped
           Case{123456792.0f, " 1.234568E+08 "},   // eighth digit 9 rounds the seventh up
           Case{16777216.0f, " 1.677722E+07 "},
           Case{12345675.0f, " 1.234568E+07 "},    // an eighth digit 5 rounds up
           Case{19999996.0f, " 2E+07 "},           // the carry runs through every digit
           Case{0.99999994f, " .9999999 "},        // e = -7 still plain
           Case{0.099999994f, " 9.999999E-02 "},   // e = -8 gives the exponent form
           Case{9.9999997e-6f, " .00001 "},         // a carry out of the first digit
           Case{1e-8f, " 1E-08 "},
           Case{1e9f, " 1E+09 "},                  // the largest exponent written with a 0 before it
           Case{1.5e10f, " 1.5E+10 "},
           Case{-3.0f, "-3 "},
           Case{0.0f, " 0 "},
       }) {
    EXPECT_EQ(counter_text(c.value), c.text) << c.value;
  }
}

// The widest and narrowest real numbers keep the layout; one that is not a
// number, or is infinite, is written as a word with its sign.
TEST(CounterText, ExtremesAndValuesThatAreNoNumber) {
  struct Case {
    float value;
    std::string text;
  };
  for (const Case& c : {
           Case{std::numeric_limits<float>::max(), " 3.402823E+38 "},
           Case{-std::numeric_limits<float>::min(), "-1.175494E-38 "},
           Case{std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
           Case{std::numeric_limits<float>::infinity(), " INF "},
           Case{-std::numeric_limits<float>::infinity(), "-INF "},
           Case{std::numeric_limits<float>::quiet_NaN(), " NAN "},
       }) {
    EXPECT_EQ(counter_text(c.value), c.text) << c.value;
  }
}

class ReportPrinter : public ::testing::Test {
 protected:
  void start(int terminal_width = 0) {
    system_.standard_output.clear();
    system_.terminal_widths = {terminal_width, terminal_width, terminal_width};
    begin_run(system_);
  }
  std::string printed() const { return system_.standard_output; }

  RecordingPlatform system_;
};

TEST_F(ReportPrinter, DirectoryEntriesLineBytes) {
  start();
  print_text("Directory entries: ");
  print_counter(32.0f);
  end_line();
  EXPECT_EQ(printed(), std::string("Directory entries:  32 \r\n"));
  EXPECT_EQ(printed().size(), 25u);
}

TEST_F(ReportPrinter, NulBytesAreLeftOutAndNotCounted) {
  start();
  print_text(std::string("GMIDintro\0\0\0", 12));
  EXPECT_EQ(console_state().stream_column, 10u);
  print_text("  Length:");
  EXPECT_EQ(printed(), "GMIDintro  Length:");
}

TEST_F(ReportPrinter, StreamByteRules) {
  struct Case {
    std::string item;
    std::string bytes;
    unsigned column_after;
  };
  for (const Case& c : {
           Case{"ab\ncd", "ab\r\ncd", 3},
           Case{"ab\rcd", "ab\r\ncd", 3},
           Case{"abc\x0b", "abc\x0b", 1},
           Case{"abc\x0c", "abc\x0c", 1},
           Case{"\t", "\t", 9},
           Case{"abcdef\t", "abcdef\t", 9},
           Case{"abcdefg\t", "abcdefg\t", 17},
           Case{"\x01\x1b\xff", "\x01\x1b\xff", 4},
       }) {
    start();
    print_text(c.item);
    EXPECT_EQ(printed(), c.bytes) << c.item;
    EXPECT_EQ(console_state().stream_column, c.column_after) << c.item;
  }
}

TEST_F(ReportPrinter, LineWidthFromTheTerminalsOfTheStandardHandles) {
  struct Case {
    bool output_is_terminal;
    std::array<int, 3> widths;  // of standard input, output and error
    unsigned line_width;
  };
  for (const Case& c : {
           Case{false, {40, 0, 0}, 40},  Case{false, {0, 0, 40}, 40}, Case{false, {80, 0, 40}, 40},
           Case{false, {0, 0, 0}, 80},   Case{false, {132, 0, 132}, 80}, Case{true, {40, 80, 40}, 80},
           Case{true, {0, 40, 0}, 40},
       }) {
    SCOPED_TRACE(::testing::Message() << "output is a terminal: " << c.output_is_terminal << ", widths "
                                      << c.widths[0] << " " << c.widths[1] << " " << c.widths[2]);
    system_.output_is_terminal = c.output_is_terminal;
    system_.terminal_widths = c.widths;
    begin_run(system_);
    EXPECT_EQ(console_state().line_width, c.line_width);
  }
}

class DisplayPrinter : public ReportPrinter {
 protected:
  void start_display(const std::string& locale = "C.UTF-8") { start_display_with({{"LANG", locale}}); }
  void start_display_with(std::map<std::string, std::string> locale_variables) {
    system_.output_is_terminal = true;
    system_.variables = std::move(locale_variables);
    system_.variables["TERM"] = "xterm";
    start();
  }
  // What was drawn, without the cursor hiding that comes first.
  std::string drawn() const {
    std::string out = printed();
    return out.rfind("\x1b[?25l", 0) == 0 ? out.substr(6) : out;
  }
};

// The line-fit rule, on the redirected stream and on the display alike: an
// item that would pass the line's end on a line that holds text starts a new
// line first; every byte of it counts, NUL included, though a NUL is left out
// of the stream and drawn as an empty cell.
TEST_F(DisplayPrinter, ItemThatWouldPassTheLineEndStartsANewLine) {
  struct Case {
    const char* what;
    int terminal_width;
    unsigned line_width;
    std::string first, second;
    std::string streamed, drawn;
  };
  const std::string x69(69, 'x'), x70(70, 'x'), x75(75, 'x'), y100(100, 'y');
  const std::string number = " 123456789 ";
  for (const Case& c : {
           Case{"would end in column 81", 0, 80, x70, number, x70 + "\r\n" + number, x70 + "\r\n" + number},
           Case{"ends in column 80", 0, 80, x69, number, x69 + number, x69 + number},
           Case{"one byte, then an item that would end in column 81", 0, 80, "a", std::string(80, 'y'),
                "a\r\n" + std::string(80, 'y'), "a\r\n" + std::string(80, 'y')},
           Case{"long item on an empty line, written whole", 0, 80, y100, "z", y100 + "\r\nz",
                std::string(80, 'y') + "\r\n" + std::string(20, 'y') + "z"},
           Case{"NUL bytes count", 0, 80, x75, std::string("ab\0\0\0\0", 6), x75 + "\r\nab",
                x75 + "\r\nab    "},
           Case{"40 columns: would end in column 41", 40, 40, std::string(35, 'x'), "123456",
                std::string(35, 'x') + "\r\n123456", std::string(35, 'x') + "\r\n123456"},
           Case{"40 columns: ends in column 40", 40, 40, std::string(34, 'x'), "123456",
                std::string(34, 'x') + "123456", std::string(34, 'x') + "123456"},
           Case{"132 columns read as 80", 132, 80, x75, "123456", x75 + "\r\n123456", x75 + "\r\n123456"},
       }) {
    SCOPED_TRACE(c.what);
    for (bool display : {false, true}) {
      SCOPED_TRACE(display ? "display" : "stream");
      system_.output_is_terminal = display;
      system_.variables = {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}};
      start(c.terminal_width);
      EXPECT_EQ(console_state().line_width, c.line_width);
      print_text(c.first);
      print_text(c.second);
      EXPECT_EQ(display ? drawn() : printed(), display ? c.drawn : c.streamed);
    }
  }
}

// After a line end, an item as wide as the line fits on the new one.
TEST_F(DisplayPrinter, AfterALineEndAWholeLineFits) {
  for (bool display : {false, true}) {
    SCOPED_TRACE(display ? "display" : "stream");
    system_.output_is_terminal = display;
    system_.variables = {{"LANG", "C.UTF-8"}, {"TERM", "xterm"}};
    start();
    print_text("x");
    end_line();
    print_text(std::string(80, 'y'));
    EXPECT_EQ(display ? drawn() : printed(), "x\r\n" + std::string(80, 'y'));
  }
}

TEST_F(DisplayPrinter, ControlBytesActAsTheDisplayTableSays) {
  struct Case {
    std::string item;
    std::string drawn;
    unsigned column_after;
  };
  for (const Case& c : {
           Case{std::string("ab\0c", 4), "ab c", 5},
           Case{"a\tb", "a       b", 10},
           Case{"abcdefgh\t", "abcdefgh        ", 17},
           Case{"x\ay", "x\ay", 3},
           Case{"ab\x0b", "ab\x1b[H", 1},
           Case{"ab\x0c", "ab\x1b[H\x1b[2J", 1},
           Case{"ab\x1c", "ab\x1b[C", 4},
           Case{"ab\x1d", "ab\x1b[D", 2},
           Case{"a\x1d", "a\x1b[D", 1},                 // from column 2
           Case{"\x1d", "\x1b[A\x1b[80G", 80},          // from column 1 to the end of the row above
           Case{std::string(80, 'w') + "\x1d", std::string(80, 'w') + "\x1b[D", 79},
           Case{std::string(79, 'w') + "\x1c", std::string(79, 'w') + "\x1b[B\r", 1},  // from the last column
           Case{std::string(80, 'w') + "\x1c", std::string(80, 'w') + "\x1b[B\r", 1},
           Case{"ab\x1e\x1f", "ab\x1b[A\x1b[B", 3},
           Case{"a\rb", "a\r\nb", 2},
           Case{"\x1b\x01\x9b\x7f", "\xE2\x86\x90\xE2\x98\xBA\xC2\xA2\xE2\x8C\x82", 5},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.item));
    start_display();
    print_text(c.item);
    EXPECT_EQ(drawn(), c.drawn);
    EXPECT_EQ(console_state().display_column, c.column_after);
  }
}

// Code page 437 as UTF-8, independently of the program's table: the system's
// converter for the printable bytes, the standard chart's glyphs for the
// control bytes (which converters map to the control characters), and a
// blank for the empty cell of 0x00.
std::string utf8_of(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string code_page_437(unsigned char byte) {
  static constexpr char32_t CONTROL_GLYPHS[32] = {
      0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
      0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
      0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  if (byte < 0x20) return utf8_of(CONTROL_GLYPHS[byte]);
  if (byte == 0x7F) return utf8_of(0x2302);  // the house
  return system_code_page_437_utf8(byte);
}

std::string ascii_glyph(unsigned char byte) {
  if (byte == 0x00) return " ";
  return byte >= 0x20 && byte <= 0x7E ? std::string(1, static_cast<char>(byte)) : "?";
}

TEST_F(DisplayPrinter, EveryDrawnByteIsItsCodePage437Glyph) {
  if (!system_code_page_437_available()) GTEST_SKIP() << testing::NO_SYSTEM_CODE_PAGE;
  // The bytes that act on the cursor or ring the bell are not drawn.
  const std::string acting = "\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f";
  for (int value = 0; value <= 0xFF; ++value) {
    auto byte = static_cast<unsigned char>(value);
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", value);
    SCOPED_TRACE(name);
    EXPECT_EQ(glyph_text(code_page_437_glyph(byte), true), code_page_437(byte));
    EXPECT_EQ(glyph_text(code_page_437_glyph(byte), false), ascii_glyph(byte));
    if (acting.find(static_cast<char>(byte)) != std::string::npos) continue;
    start_display("C.UTF-8");
    print_text(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(drawn(), code_page_437(byte));
    start_display("C");
    print_text(std::string(1, static_cast<char>(byte)));
    EXPECT_EQ(drawn(), ascii_glyph(byte));
  }
}

// A glyph's text at the edges of printable ASCII and of the UTF-8 lengths.
TEST(GlyphText, EdgesOfTheEncodings) {
  struct Row {
    char16_t glyph;
    const char* utf8;
    const char* ascii;
  };
  for (Row row : {Row{0x1F, "\x1F", "?"}, Row{0x20, " ", " "}, Row{0x7E, "~", "~"}, Row{0x7F, "\x7F", "?"},
                  Row{0x80, "\xC2\x80", "?"}, Row{0x7FF, "\xDF\xBF", "?"}, Row{0x800, "\xE0\xA0\x80", "?"},
                  Row{0xFFFF, "\xEF\xBF\xBF", "?"}}) {
    SCOPED_TRACE(int{row.glyph});
    EXPECT_EQ(glyph_text(row.glyph, true), row.utf8);
    EXPECT_EQ(glyph_text(row.glyph, false), row.ascii);
  }
}

// The same code page as characters: the glyphs for consoles that take UTF-16,
// and the characters of file names, whose control bytes are themselves and
// whose every character maps back to its byte.
TEST(CodePage437, CharactersOfGlyphsAndNames) {
  if (!system_code_page_437_available()) GTEST_SKIP() << testing::NO_SYSTEM_CODE_PAGE;
  for (int value = 0; value <= 0xFF; ++value) {
    auto byte = static_cast<unsigned char>(value);
    SCOPED_TRACE(value);
    EXPECT_EQ(utf8_of(code_page_437_glyph(byte)), code_page_437(byte));
    char16_t character = code_page_437_character(byte);
    EXPECT_EQ(utf8_of(character), byte < 0x80 ? std::string(1, static_cast<char>(byte)) : code_page_437(byte));
    EXPECT_EQ(code_page_437_byte(character), byte);
  }
  for (char16_t missing : {u'\u0080', u'\u20AC', u'\u0100', u'\u263A', u'\uFFFD'}) {
    EXPECT_FALSE(code_page_437_byte(missing)) << int{missing};
  }
}

TEST_F(DisplayPrinter, LocaleDecidesTheGlyphsAsTheCLibraryWould) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  for (const Case& c : {
           Case{"", "", "en_US.UTF-8", true},        Case{"", "", "en_US.utf8", true},
           Case{"", "", "C.UTF-8", true},            Case{"", "", "POSIX", false},
           Case{"", "", "C", false},                 Case{"", "", "", false},
           Case{"", "en_US.UTF-8", "C", true},       Case{"", "POSIX", "en_US.UTF-8", false},
           Case{"C.UTF-8", "C", "C", true},          Case{"POSIX", "en_US.utf8", "C.UTF-8", false},
       }) {
    SCOPED_TRACE(::testing::Message() << "LC_ALL=" << c.lc_all << " LC_CTYPE=" << c.lc_ctype << " LANG=" << c.lang);
    std::map<std::string, std::string> variables;
    for (auto [name, value] : {std::pair{"LC_ALL", c.lc_all}, {"LC_CTYPE", c.lc_ctype}, {"LANG", c.lang}}) {
      if (*value != '\0') variables[name] = value;
    }
    start_display_with(variables);
    print_text("\x01~\x7f\x1b\x9b");
    EXPECT_EQ(drawn(), c.utf8 ? "\xE2\x98\xBA~\xE2\x8C\x82\xE2\x86\x90\xC2\xA2" : "?~???");
  }
}

TEST_F(DisplayPrinter, LongItemWrapsAtTheRightEdge) {
  start_display();
  print_text(std::string(85, 'w'));
  EXPECT_EQ(drawn(), std::string(80, 'w') + "\r\n" + std::string(5, 'w'));
  EXPECT_EQ(console_state().display_column, 6u);
}

TEST_F(DisplayPrinter, CharacterInTheLastColumnThenALineEndGivesOneBreak) {
  start_display();
  print_text(std::string(80, 'w'));
  EXPECT_EQ(console_state().display_column, 81u);
  end_line();
  print_text("next");
  EXPECT_EQ(drawn(), std::string(80, 'w') + "\r\nnext");
}

TEST_F(DisplayPrinter, CursorIsShownAgainAtTheEnd) {
  start_display();
  print_text("a");
  // A signal that ended the run now would show the cursor on its way out...
  EXPECT_EQ(system_.signal_exit_bytes, "\x1b[?25h");
  finish_console();
  EXPECT_EQ(printed(), "\x1b[?25la\x1b[?25h");
  // ...and once the report is done, has nothing left to write.
  EXPECT_EQ(system_.signal_exit_bytes, "");
}

// A console drawn through calls (Windows): the same glyphs, columns and
// moves, set cell by cell; no byte of an item reaches standard output.
class ConsolePrinter : public ReportPrinter {
 protected:
  void start_console(int width = 0) {
    system_.output_is_terminal = true;
    system_.console = &screen_;
    start(width);
  }
  testing::FakeConsole screen_{80, 5};
};

TEST_F(ConsolePrinter, EveryDrawnByteIsItsCodePage437Glyph) {
  if (!system_code_page_437_available()) GTEST_SKIP() << testing::NO_SYSTEM_CODE_PAGE;
  const std::string acting = "\x07\x09\x0a\x0b\x0c\x0d\x1c\x1d\x1e\x1f";
  start_console();
  for (int value = 0; value <= 0xFF; ++value) {
    auto byte = static_cast<unsigned char>(value);
    if (acting.find(static_cast<char>(byte)) != std::string::npos) continue;
    SCOPED_TRACE(value);
    screen_.clear();
    print_text(std::string(1, static_cast<char>(byte)));
    end_line();
    EXPECT_EQ(utf8_of(screen_.cell(1, 1)), code_page_437(byte));
  }
  EXPECT_EQ(printed(), "");
}

TEST_F(ConsolePrinter, ControlBytesActAsTheDisplayTableSays) {
  struct Case {
    std::string item;
    std::vector<std::string> rows;  // the first rows of the window afterwards
    unsigned column_after;
    unsigned row_after;
    int bells = 0;
  };
  const std::string w80(80, 'w');
  for (const Case& c : {
           Case{std::string("ab\0c", 4), {"ab c"}, 5, 1},
           Case{"a\tb", {"a       b"}, 10, 1},
           Case{"x\ay", {"xy"}, 3, 1, 1},
           Case{"abc\rd\ne", {"abc", "d", "e"}, 2, 3},
           Case{"ab\x0bX", {"Xb"}, 2, 1},
           Case{"ab\r\ncd\x0cX", {"X", ""}, 2, 1},
           Case{"ab\x1cX", {"ab X"}, 5, 1},
           Case{"ab\x1dX", {"aX"}, 3, 1},
           Case{"a\r\x1dX", {"a" + std::string(78, ' ') + "X", ""}, 80, 1},
           Case{w80 + "\x1cX", {w80, "X"}, 2, 2},
           Case{"a\r\rb\x1e\x1e\x1e" "c\x1f" "d", {"ac", "  d", "b"}, 4, 2},  // up stops at the top
           Case{std::string(85, 'w'), {w80, "wwwww"}, 6, 2},
           Case{"\x01\x9b\x7f", {"\xE2\x98\xBA\xC2\xA2\xE2\x8C\x82"}, 4, 1},
       }) {
    SCOPED_TRACE(::testing::PrintToString(c.item));
    testing::FakeConsole fresh(80, 5);
    screen_ = fresh;
    start_console();
    print_text(c.item);
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      EXPECT_EQ(screen_.row_text(static_cast<unsigned>(row + 1)), c.rows[row]) << "row " << row + 1;
    }
    EXPECT_EQ(screen_.column, c.column_after);
    EXPECT_EQ(screen_.row, c.row_after);
    EXPECT_EQ(screen_.bells, c.bells);
    EXPECT_EQ(printed(), "");
  }
}

TEST_F(ConsolePrinter, ItemsFitTheLineAndTheWindowScrolls) {
  start_console(40);
  EXPECT_EQ(console_state().line_width, 40u);
  for (int line = 1; line <= 6; ++line) {
    print_text(std::string(30, static_cast<char>('0' + line)));
    print_text("0123456789");  // ends in the last column: stays on the line
    print_text("x");           // passes the edge: a new row first
    end_line();
  }
  // Six lines of two rows each, and the row the cursor is on, in a window
  // of five rows: the last five remain.
  EXPECT_EQ(screen_.row_text(1), std::string(30, '5') + "0123456789");
  EXPECT_EQ(screen_.row_text(2), "x");
  EXPECT_EQ(screen_.row_text(3), std::string(30, '6') + "0123456789");
  EXPECT_EQ(screen_.row_text(4), "x");
  EXPECT_EQ(screen_.row_text(5), "");
  EXPECT_EQ(screen_.row, 5u);
  EXPECT_EQ(printed(), "");
}

TEST_F(ConsolePrinter, CursorHiddenWhileDrawnAndShownAtTheEnd) {
  start_console();
  EXPECT_TRUE(screen_.cursor_shown);
  print_text("a");
  print_text("b");
  EXPECT_FALSE(screen_.cursor_shown);
  finish_console();
  EXPECT_TRUE(screen_.cursor_shown);
  EXPECT_EQ(screen_.cursor_changes, 2);
  EXPECT_EQ(printed(), "");
}

}  // namespace
}  // namespace orvantis
