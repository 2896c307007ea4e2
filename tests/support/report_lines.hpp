// The report lines of a run, written out for comparison with what the
// extractor prints.
#pragma once

#include <cstdint>
#include <string>

namespace orvantis::testing {

inline const std::string OPENING_LINE = "Opening ORVANTIS.LFD for input.\r\n";
inline const std::string BAD_SIGNATURE_LINE = "Invalid .LFD file signature, so there.\r\n";
inline const std::string GOOD_SIGNATURE_LINE = "Proper .LFD file structure so far . . .\r\n";
inline const std::string BAD_DIRECTORY_LINE = "Improper directory length, so there.\r\n";
inline const std::string DIRECTORY_LINES = "Directory length:  512 \r\nDirectory entries:  32 \r\n";
inline const std::string CLOSING_BANNER_LINE = "ORVANTIS Extractor v1.0 by the orvantis-extract developers, 2026\r\n";

// Everything up to the first visit of an archive that passes its checks.
inline const std::string REPORT_HEAD = OPENING_LINE + GOOD_SIGNATURE_LINE + DIRECTORY_LINES;

inline std::string skip_line(int entry) {
  return "Entry " + std::to_string(entry) + " not a GMID file; skipping.\r\n";
}

// `shown_name` is the name as the stream shows it: without its NUL bytes.
inline std::string processing_line(int entry, const std::string& shown_name, std::int32_t length) {
  std::string number = length < 0 ? std::to_string(length) : " " + std::to_string(length);
  return "Processing entry " + std::to_string(entry) + " : GMID" + shown_name + "  Length:" + number + " \r\n";
}

// Skip lines for the visits `first` to 32.
inline std::string skip_lines_from(int first) {
  std::string lines;
  for (int entry = first; entry <= 32; ++entry) lines += skip_line(entry);
  return lines;
}

inline std::string error_lines(const std::string& message, const std::string& location) {
  return "\r\n" + message + " in module ORVANT2  at address " + location + "\r\n";
}

}  // namespace orvantis::testing
