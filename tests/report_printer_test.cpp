// Item texts, the line-fit rule and the bytes of the report stream.
#include <gtest/gtest.h>

#include "services/report_printer.hpp"
#include "services/run_control.hpp"
#include "support/recording_platform.hpp"

namespace orvantis {
namespace {

using testing::RecordingPlatform;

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
  for (float value : {1.0f, 7.0f, 32.0f, 9999999.0f}) {
    EXPECT_EQ(counter_text(value), integer_text(static_cast<std::int32_t>(value))) << value;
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
           Case{0.00001234f, " 1.234E-05 "},
           Case{0.1f, " .1 "},                      // 0.100000001490116... rounds to one digit
           Case{1234567.375f, " 1234567 "},        // eighth digit 3 is dropped
           Case{123456792.0f, " 1.234568E+08 "},   // eighth digit 9 rounds the seventh up
           Case{16777216.0f, " 1.677722E+07 "},
           Case{0.99999994f, " .9999999 "},        // e = -7 still plain
           Case{0.099999994f, " 9.999999E-02 "},   // e = -8 gives the exponent form
           Case{9.9999997e-6f, " .00001 "},         // a carry out of the first digit
           Case{1e-8f, " 1E-08 "},
           Case{1.5e10f, " 1.5E+10 "},
           Case{-3.0f, "-3 "},
           Case{0.0f, " 0 "},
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

TEST_F(ReportPrinter, ItemThatWouldPassTheEdgeStartsANewLine) {
  start();
  print_text(std::string(70, 'x'));
  print_integer(123456789);  // 11 bytes: would end in column 81
  end_line();
  EXPECT_EQ(printed(), std::string(70, 'x') + "\r\n 123456789 \r\n");
}

TEST_F(ReportPrinter, ItemEndingInTheLastColumnStaysOnItsLine) {
  start();
  print_text(std::string(69, 'x'));
  print_integer(123456789);
  end_line();
  EXPECT_EQ(printed(), std::string(69, 'x') + " 123456789 \r\n");
}

TEST_F(ReportPrinter, LongItemOnAnEmptyLineIsWrittenWhole) {
  start();
  print_text(std::string(100, 'y'));
  print_text("z");
  EXPECT_EQ(printed(), std::string(100, 'y') + "\r\nz");
}

TEST_F(ReportPrinter, NulBytesCountForTheLineFitRule) {
  start();
  print_text(std::string(75, 'x'));
  print_text(std::string("ab\0\0\0\0", 6));  // 75 + 6 > 80, though only 2 bytes show
  EXPECT_EQ(printed(), std::string(75, 'x') + "\r\nab");
}

TEST_F(ReportPrinter, FortyColumnTerminalNarrowsTheLine) {
  start(40);
  EXPECT_EQ(console_state().line_width, 40u);
  print_text(std::string(35, 'x'));
  print_text("123456");
  EXPECT_EQ(printed(), std::string(35, 'x') + "\r\n123456");

  start(132);
  EXPECT_EQ(console_state().line_width, 80u);
}

class DisplayPrinter : public ReportPrinter {
 protected:
  void start_display(const std::string& locale = "C.UTF-8") {
    system_.output_is_terminal = true;
    system_.variables = {{"TERM", "xterm"}, {"LANG", locale}};
    start();
  }
  // What was drawn, without the cursor hiding that comes first.
  std::string drawn() const {
    std::string out = printed();
    return out.rfind("\x1b[?25l", 0) == 0 ? out.substr(6) : out;
  }
};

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
           Case{"\x1d", "\x1b[A\x1b[80G", 80},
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

TEST_F(DisplayPrinter, AsciiLocaleShowsQuestionMarks) {
  start_display("C");
  print_text("\x1b\x01\x9bok");
  EXPECT_EQ(drawn(), "???ok");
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

TEST_F(DisplayPrinter, NulCellsCountForTheLineFitRule) {
  start_display();
  print_text(std::string(75, 'x'));
  print_text(std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(drawn(), std::string(75, 'x') + "\r\nab    ");
}

TEST_F(DisplayPrinter, CursorIsShownAgainAtTheEnd) {
  start_display();
  print_text("a");
  finish_console();
  EXPECT_EQ(printed(), "\x1b[?25la\x1b[?25h");
}

}  // namespace
}  // namespace orvantis
