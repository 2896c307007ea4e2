// The words of a Windows run as a console's UTF-16 or a stream's bytes: portable code, tried on every system.
#include "platform/windows/console_text.hpp"

#include <cstdint>

namespace orvantis {

namespace {

constexpr char16_t REPLACEMENT = u'\uFFFD';

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The character that starts at `text[at]`, and how many bytes it takes;
// nothing (a length of 0) where the bytes there are not well-formed UTF-8.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 0;
};

Decoded decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t character = 0;
  char32_t least = 0;  // the smallest value of this length: anything below is an overlong form
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    character = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    character = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    character = lead & 0x07;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at < length) return {};
  for (std::size_t index = 1; index < length; ++index) {
    const auto byte = static_cast<unsigned char>(text[at + index]);
    if (!is_continuation(byte)) return {};
    character = character << 6 | (byte & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) return {};
  return {character, length};
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string console_units(std::string_view text) {
  std::u16string units;
  units.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode(text, at);
    if (decoded.length == 0) {
      units += REPLACEMENT;
      ++at;
      continue;
    }
    if (decoded.character == U'\n' && (units.empty() || units.back() != u'\r')) units += u'\r';
    if (decoded.character >= 0x10000) {
      const char32_t above = decoded.character - 0x10000;
      units += static_cast<char16_t>(0xD800 + (above >> 10));
      units += static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    } else {
      units += static_cast<char16_t>(decoded.character);
    }
    at += decoded.length;
  }
  return units;
}

std::string stream_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 32);
  for (char byte : text) {
    if (byte == '\n' && (bytes.empty() || bytes.back() != '\r')) bytes += '\r';
    bytes += byte;
  }
  return bytes;
}

std::size_t console_piece_end(std::u16string_view units, std::size_t start, std::size_t most) {
  if (units.size() - start <= most) return units.size();
  std::size_t end = start + most;
  if (is_high_surrogate(units[end - 1])) --end;
  return end;
}

}  // namespace orvantis
