// The display's characters: what each byte of a report item looks like on a
// terminal, as the PC's character set (code page 437) draws it.
#pragma once

#include <string_view>

namespace orvantis {

// The UTF-8 text of the glyph for `byte`; 0x00 is an empty cell (a blank).
std::string_view glyph_utf8(unsigned char byte);

// The glyph for `byte` on a terminal that can show only ASCII: the byte
// itself from 0x20 to 0x7E, a blank for 0x00, "?" for every other byte.
std::string_view glyph_ascii(unsigned char byte);

}  // namespace orvantis
