// How a Windows run writes its words (a refusal, the usage text, the
// version, the end prompt after a refusal) to a standard handle: the rule,
// apart from the calls, so that every case is tried on every system. The
// report is not such a text: its bytes go out as they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvantis {

// How the words reach a handle.
enum class TextRoute {
  // A console: UTF-16 through WriteConsoleW, which the console shows as the
  // characters they are, whatever its output code page (bytes written with
  // WriteFile are read in that code page: UTF-8 becomes mojibake in 437).
  CONSOLE_UNITS,
  // A file, a pipe, or a device that is no console: UTF-8 bytes, with CR LF
  // line ends as Windows' text files have them.
  STREAM_BYTES,
};

// The route to a handle that is a console's (GetConsoleMode answers for it)
// or not. A console handle that refuses UTF-16 before taking any of it (an
// input handle given as an output) is sent the stream's bytes instead.
constexpr TextRoute text_route(bool handle_is_console, bool units_refused) {
  return handle_is_console && !units_refused ? TextRoute::CONSOLE_UNITS : TextRoute::STREAM_BYTES;
}

// `text` (UTF-8, its lines ended by LF) as UTF-16 for a console, every LF
// not already after a CR made CR LF. A byte that is no part of a well-formed
// UTF-8 character (a stray continuation byte, a sequence cut short, an
// overlong form, a surrogate's or a value past U+10FFFF) becomes U+FFFD,
// one for each such byte, so that nothing after it is lost.
std::u16string console_units(std::string_view text);

// `text` (UTF-8, its lines ended by LF) as the bytes for a file or a pipe:
// every LF not already after a CR made CR LF; every other byte as it is.
std::string stream_bytes(std::string_view text);

// Where the piece of `units` that starts at `start` ends when a console
// takes at most `most` units (at least 2) in one call: never between the two
// halves of a surrogate pair, so that each call writes whole characters.
std::size_t console_piece_end(std::u16string_view units, std::size_t start, std::size_t most);

}  // namespace orvantis
