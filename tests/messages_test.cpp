// The message table and the error report.
#include <gtest/gtest.h>

#include "runtime/run_control.hpp"
#include "runtime/messages.hpp"

namespace orvantis {
namespace {

TEST(MessageTable, EveryRunTimeErrorText) {
  struct Row {
    int error;
    std::string_view text;
  };
  for (const Row& row : {
           Row{5, "Illegal function call"}, Row{6, "Overflow"}, Row{7, "Out of memory"},
           Row{11, "Division by zero"}, Row{14, "Out of string space"}, Row{24, "Device timeout"},
           Row{25, "Device fault"}, Row{27, "Out of paper"}, Row{52, "Bad file name or number"},
           Row{53, "File not found"}, Row{55, "File already open"}, Row{57, "Device I/O error"},
           Row{61, "Disk full"}, Row{63, "Bad record number"}, Row{64, "Bad file name"},
           Row{67, "Too many files"}, Row{68, "Device unavailable"}, Row{70, "Permission denied"},
           Row{71, "Disk not ready"}, Row{72, "Disk-media error"}, Row{75, "Path/File access error"},
           Row{76, "Path not found"},
       }) {
    // Messages are looked up by the error number plus ERROR_MESSAGE_BASE; that sum is an int,
    // hence the cast. A mismatch does not stop the loop, so the error number is printed to show
    // which row failed.
    EXPECT_EQ(message_text(static_cast<std::uint16_t>(ERROR_MESSAGE_BASE + row.error)), row.text) << row.error;
  }
}

TEST(MessageTable, OtherTextsAndTheFallback) {
  EXPECT_EQ(message_text(MESSAGE_END_PROMPT), "Hit any key to return to system");
  EXPECT_EQ(message_text(MESSAGE_REQUIRES_NEWER_SYSTEM), "Requires DOS 2.10 or later");
  // An id without a text of its own still yields a printable message. 0x1000 + 254 is 0x10FE, so
  // the last two checks cover neighbouring ids.
  EXPECT_EQ(message_text(0x1000 + 1), "Unprintable error");
  EXPECT_EQ(message_text(0x1000 + 254), "Unprintable error");
  EXPECT_EQ(message_text(0x10FF), "Unprintable error");
}

TEST(ErrorReport, MessageLineBetweenLineEnds) {
  // The report takes the bare error number, 61, without ERROR_MESSAGE_BASE. Both spaces before
  // "at" belong to the expected text.
  EXPECT_EQ(error_report(61, ErrorLocation{0x0003, 0x0002}),
            "\r\nDisk full in module ORVANT2  at address 0003:0002\r\n");
  // The fallback text also serves inside a report. Each half of the address is upper-case
  // hexadecimal padded to four digits, so 0x00A0 prints as 00A0.
  EXPECT_EQ(error_report(200, ErrorLocation{0xBEEF, 0x00A0}),
            "\r\nUnprintable error in module ORVANT2  at address BEEF:00A0\r\n");
}

}  // namespace
}  // namespace orvantis
