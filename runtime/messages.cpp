// The message table: every message number beside its text.
#include "runtime/messages.hpp"

#include <array>

namespace orvantis {

namespace {

// Maps a message number to fixed text through one constant table that is searched from the top.
// Plain messages and run-time errors share the number space: errors are entered through
// error_message_number, so error 61 is stored as 0x1000 + 61 = 0x103D. A number without an entry
// ends at the table's last one.
struct Message {
  std::uint16_t number;
  std::string_view text;
};

// The array's length is deduced from the entries, so a new message needs only a new line here. The
// spaces inside the quotes are part of the text.
constexpr std::array MESSAGES{
    Message{MESSAGE_IN, " in "},
    Message{MESSAGE_MODULE, "module "},
    Message{MESSAGE_AT_ADDRESS, " at address "},
    Message{MESSAGE_END_PROMPT, "Hit any key to return to system"},
    Message{MESSAGE_REQUIRES_NEWER_SYSTEM, "Requires DOS 2.10 or later"},
    Message{error_message_number(ERROR_ILLEGAL_FUNCTION_CALL), "Illegal function call"},
    Message{error_message_number(ERROR_OVERFLOW), "Overflow"},
    Message{error_message_number(ERROR_OUT_OF_MEMORY), "Out of memory"},
    Message{error_message_number(ERROR_DIVISION_BY_ZERO), "Division by zero"},
    Message{error_message_number(ERROR_OUT_OF_STRING_SPACE), "Out of string space"},
    Message{error_message_number(ERROR_DEVICE_TIMEOUT), "Device timeout"},
    Message{error_message_number(ERROR_DEVICE_FAULT), "Device fault"},
    Message{error_message_number(ERROR_OUT_OF_PAPER), "Out of paper"},
    Message{error_message_number(ERROR_BAD_FILE_NAME_OR_NUMBER), "Bad file name or number"},
    Message{error_message_number(ERROR_FILE_NOT_FOUND), "File not found"},
    Message{error_message_number(ERROR_FILE_ALREADY_OPEN), "File already open"},
    Message{error_message_number(ERROR_DEVICE_IO), "Device I/O error"},
    Message{error_message_number(ERROR_DISK_FULL), "Disk full"},
    Message{error_message_number(ERROR_BAD_RECORD_NUMBER), "Bad record number"},
    Message{error_message_number(ERROR_BAD_FILE_NAME), "Bad file name"},
    Message{error_message_number(ERROR_TOO_MANY_FILES), "Too many files"},
    Message{error_message_number(ERROR_DEVICE_UNAVAILABLE), "Device unavailable"},
    Message{error_message_number(ERROR_PERMISSION_DENIED), "Permission denied"},
    Message{error_message_number(ERROR_DISK_NOT_READY), "Disk not ready"},
    Message{error_message_number(ERROR_DISK_MEDIA), "Disk-media error"},
    Message{error_message_number(ERROR_PATH_FILE_ACCESS), "Path/File access error"},
    Message{error_message_number(ERROR_PATH_NOT_FOUND), "Path not found"},
    Message{UNPRINTABLE_ERROR_MESSAGE, "Unprintable error"},
};

}  // namespace

std::string_view message_text(std::uint16_t number) {
  // The first match wins, so a second entry with the same number would never be reached.
  for (const Message& message : MESSAGES) {
    if (message.number == number) return message.text;
  }
  // This ends after one more call only because the table holds UNPRINTABLE_ERROR_MESSAGE; without
  // that entry the recursion would not stop. Error 99, for example, becomes 0x1063, matches
  // nothing and comes back as "Unprintable error".
  return message_text(UNPRINTABLE_ERROR_MESSAGE);
}

}  // namespace orvantis
