// Code page 437, the PC's character set: the glyph that the display shows
// for each byte of a report item, and the characters of file names on
// systems that name files in Unicode (Windows).
#pragma once

#include <optional>
#include <string>

namespace orvantis {

// The glyph for `byte` as one character; 0x00 is an empty cell (a blank).
char16_t code_page_437_glyph(unsigned char byte);

// The text that shows `glyph` on a terminal: its UTF-8, or where the
// terminal can show only ASCII, the character itself from 0x20 to 0x7E and
// "?" for every other one.
std::string glyph_text(char16_t glyph, bool utf8);

// Code page 437 as a character set, for file names: the character of `byte`
// (ASCII below 0x80, where the control bytes are themselves), and the byte of
// `character`, or nothing when the code page has no such character.
char16_t code_page_437_character(unsigned char byte);
std::optional<unsigned char> code_page_437_byte(char16_t character);

}  // namespace orvantis
