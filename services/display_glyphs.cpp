// Code page 437 in UTF-8, one glyph per byte value.
#include "services/display_glyphs.hpp"

#include <array>
#include <cstddef>

namespace orvantis {

namespace {

// Maps each byte value to the glyph that code page 437 draws for it, through one table indexed by
// the byte, and holds no changing state. The UTF-8 view comes straight out of the table, and the
// UTF-16 form is decoded from that same text on every call, so the two cannot drift apart. The
// character-set pair for file names differs from the glyph functions below 0x80, where a byte
// stands for its ASCII character instead of its picture. The way back from character to byte
// searches the upper half of the same table.
constexpr std::array<std::string_view, 256> CODE_PAGE_437 = {
    " ", "\xE2\x98\xBA", "\xE2\x98\xBB", "\xE2\x99\xA5", "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "\xE2\x80\xA2",  // 00
    "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82", "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",  // 08
    "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "\xE2\x80\xBC", "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",  // 10
    "\xE2\x86\x91", "\xE2\x86\x93", "\xE2\x86\x92", "\xE2\x86\x90", "\xE2\x88\x9F", "\xE2\x86\x94", "\xE2\x96\xB2", "\xE2\x96\xBC",  // 18
    " ", "!", "\"", "#", "$", "%", "&", "'",  // 20
    "(", ")", "*", "+", ",", "-", ".", "/",  // 28
    "0", "1", "2", "3", "4", "5", "6", "7",  // 30
    "8", "9", ":", ";", "<", "=", ">", "?",  // 38
    "@", "A", "B", "C", "D", "E", "F", "G",  // 40
    "H", "I", "J", "K", "L", "M", "N", "O",  // 48
    "P", "Q", "R", "S", "T", "U", "V", "W",  // 50
    "X", "Y", "Z", "[", "\\", "]", "^", "_",  // 58
    "`", "a", "b", "c", "d", "e", "f", "g",  // 60
    "h", "i", "j", "k", "l", "m", "n", "o",  // 68
    "p", "q", "r", "s", "t", "u", "v", "w",  // 70
    "x", "y", "z", "{", "|", "}", "~", "\xE2\x8C\x82",  // 78
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",  // 80
    "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",  // 88
    "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",  // 90
    "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",  // 98
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",  // A0
    "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",  // A8
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",  // B0
    "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",  // B8
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",  // C0
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",  // C8
    "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",  // D0
    "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",  // D8
    "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",  // E0
    "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",  // E8
    "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",  // F0
    "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",  // F8
};

// The one character of a glyph's UTF-8 text; every glyph lies in the Basic
// Multilingual Plane, so it takes at most three bytes.
char16_t decoded(std::string_view utf8) {
  // The inner cast keeps bytes from 0x80 up from turning negative where char is signed; a
  // sign-extended value would spoil the shifts below.
  auto unit = [&](std::size_t index) { return static_cast<unsigned>(static_cast<unsigned char>(utf8[index])); };
  if (utf8.size() == 1) return static_cast<char16_t>(unit(0));
  // Five payload bits of the lead byte, then six of the second: C3 87 gives (0x03 << 6) | 0x07 =
  // 0xC7.
  if (utf8.size() == 2) return static_cast<char16_t>(((unit(0) & 0x1F) << 6) | (unit(1) & 0x3F));
  // Reached with three bytes, as the lengths one and two have returned: E2 98 BA gives 0x2000 |
  // 0x600 | 0x3A = 0x263A.
  return static_cast<char16_t>(((unit(0) & 0x0F) << 12) | ((unit(1) & 0x3F) << 6) | (unit(2) & 0x3F));
}

}  // namespace

// The index needs no range check, since the table has an entry for all 256 values of an unsigned
// char.
char16_t glyph_unicode(unsigned char byte) { return decoded(CODE_PAGE_437[byte]); }

// Byte 0x01 stays U+0001 here, while glyph_unicode gives its picture U+263A. From 0x80 up the two
// functions agree.
char16_t code_page_437_character(unsigned char byte) { return byte < 0x80 ? char16_t{byte} : glyph_unicode(byte); }

// The inverse of code_page_437_character. Pictures that the table holds below 0x80, such as U+263A
// at 0x01, are therefore not found and give nothing.
std::optional<unsigned char> code_page_437_byte(char16_t character) {
  if (character < 0x80) return static_cast<unsigned char>(character);
  // The counter is wider than a byte so that it can reach 0x100 and end the loop; an unsigned char
  // would wrap from 0xFF to 0.
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (glyph_unicode(static_cast<unsigned char>(byte)) == character) return static_cast<unsigned char>(byte);
  }
  return std::nullopt;
}

// The view points into the constant table, so it stays valid for the whole run.
std::string_view glyph_utf8(unsigned char byte) { return CODE_PAGE_437[byte]; }

std::string_view glyph_ascii(unsigned char byte) {
  if (byte == 0x00) return " ";
  // 0x7F is left out because its table entry is a three-byte glyph, not ASCII.
  if (byte >= 0x20 && byte < 0x7F) return CODE_PAGE_437[byte];
  return "?";
}

}  // namespace orvantis
