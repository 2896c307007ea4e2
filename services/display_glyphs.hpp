// The display's characters: what each byte of a report item looks like on a
// terminal, as the PC's character set (code page 437) draws it.
#pragma once

#include <optional>
#include <string_view>

namespace orvantis {

// The UTF-8 text of the glyph for `byte`; 0x00 is an empty cell (a blank).
std::string_view glyph_utf8(unsigned char byte);

// The glyph for `byte` on a terminal that can show only ASCII: the byte
// itself from 0x20 to 0x7E, a blank for 0x00, "?" for every other byte.
std::string_view glyph_ascii(unsigned char byte);

// The glyph for `byte` as one UTF-16 character (0x00 a blank), for consoles
// that take characters rather than bytes.
char16_t glyph_unicode(unsigned char byte);

// Code page 437 as a character set, for file names: the character of `byte`
// (ASCII below 0x80, where the control bytes are themselves), and the byte of
// `character`, or nothing when the code page has no such character.
char16_t code_page_437_character(unsigned char byte);
std::optional<unsigned char> code_page_437_byte(char16_t character);

}  // namespace orvantis
