// The run-time error numbers and the message table.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvantis {

// Run-time error N has message number ERROR_MESSAGE_BASE + N.
constexpr std::uint16_t ERROR_MESSAGE_BASE = 0x1000;
constexpr std::uint16_t UNPRINTABLE_ERROR_MESSAGE = 0x10FF;

// Pieces of the error report, the end prompt, and the text of the start-up
// failure on a system too old to run on, which the table keeps with the rest
// though no system this program is built for is too old.
constexpr std::uint16_t MESSAGE_IN = 0x0001;
constexpr std::uint16_t MESSAGE_MODULE = 0x0002;
constexpr std::uint16_t MESSAGE_AT_ADDRESS = 0x0003;
constexpr std::uint16_t MESSAGE_END_PROMPT = 0x0004;
constexpr std::uint16_t MESSAGE_REQUIRES_NEWER_SYSTEM = 0x0005;

constexpr int ERROR_ILLEGAL_FUNCTION_CALL = 5;
constexpr int ERROR_OVERFLOW = 6;
constexpr int ERROR_OUT_OF_MEMORY = 7;
constexpr int ERROR_DIVISION_BY_ZERO = 11;
constexpr int ERROR_OUT_OF_STRING_SPACE = 14;
constexpr int ERROR_DEVICE_TIMEOUT = 24;
constexpr int ERROR_DEVICE_FAULT = 25;
constexpr int ERROR_OUT_OF_PAPER = 27;
constexpr int ERROR_BAD_FILE_NAME_OR_NUMBER = 52;
constexpr int ERROR_FILE_NOT_FOUND = 53;
constexpr int ERROR_FILE_ALREADY_OPEN = 55;
constexpr int ERROR_DEVICE_IO = 57;
constexpr int ERROR_DISK_FULL = 61;
constexpr int ERROR_BAD_RECORD_NUMBER = 63;
constexpr int ERROR_BAD_FILE_NAME = 64;
constexpr int ERROR_TOO_MANY_FILES = 67;
constexpr int ERROR_DEVICE_UNAVAILABLE = 68;
constexpr int ERROR_PERMISSION_DENIED = 70;
constexpr int ERROR_DISK_NOT_READY = 71;
constexpr int ERROR_DISK_MEDIA = 72;
constexpr int ERROR_PATH_FILE_ACCESS = 75;
constexpr int ERROR_PATH_NOT_FOUND = 76;

// The message number of run-time error `error_number`.
constexpr std::uint16_t error_message_number(int error_number) {
  return static_cast<std::uint16_t>(ERROR_MESSAGE_BASE + error_number);
}

// The text of message `number`; a number without an entry gives the text of
// UNPRINTABLE_ERROR_MESSAGE ("Unprintable error").
std::string_view message_text(std::uint16_t number);

}  // namespace orvantis
