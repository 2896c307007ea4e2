// The message table: every message number beside its text.
#include "runtime/messages.hpp"

#include <array>

namespace orvantis {

namespace {

struct Message {
  std::uint16_t number;
  std::string_view text;
};

constexpr std::array MESSAGES{
    Message{MESSAGE_IN, " in "},
    Message{MESSAGE_MODULE, "module "},
    Message{MESSAGE_AT_ADDRESS, " at address "},
    Message{MESSAGE_END_PROMPT, "Hit any key to return to system"},
    Message{MESSAGE_REQUIRES_NEWER_SYSTEM, "Requires DOS 2.10 or later"},
    Message{0x1000 + 5, "Illegal function call"},
    Message{0x1000 + 6, "Overflow"},
    Message{0x1000 + 7, "Out of memory"},
    Message{0x1000 + 11, "Division by zero"},
    Message{0x1000 + 14, "Out of string space"},
    Message{0x1000 + 24, "Device timeout"},
    Message{0x1000 + 25, "Device fault"},
    Message{0x1000 + 27, "Out of paper"},
    Message{0x1000 + 52, "Bad file name or number"},
    Message{0x1000 + 53, "File not found"},
    Message{0x1000 + 55, "File already open"},
    Message{0x1000 + 57, "Device I/O error"},
    Message{0x1000 + 61, "Disk full"},
    Message{0x1000 + 63, "Bad record number"},
    Message{0x1000 + 64, "Bad file name"},
    Message{0x1000 + 67, "Too many files"},
    Message{0x1000 + 68, "Device unavailable"},
    Message{0x1000 + 70, "Permission denied"},
    Message{0x1000 + 71, "Disk not ready"},
    Message{0x1000 + 72, "Disk-media error"},
    Message{0x1000 + 75, "Path/File access error"},
    Message{0x1000 + 76, "Path not found"},
    Message{UNPRINTABLE_ERROR_MESSAGE, "Unprintable error"},
};

}  // namespace

std::string_view message_text(std::uint16_t number) {
  for (const Message& message : MESSAGES) {
    if (message.number == number) return message.text;
  }
  return message_text(UNPRINTABLE_ERROR_MESSAGE);
}

}  // namespace orvantis
