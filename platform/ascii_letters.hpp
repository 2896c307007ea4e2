// Letter case as file names on every system know it: the ASCII letters a
// to z and A to Z, every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace orvantis {

constexpr char ascii_capital(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

// `text` with its letters a to z made A to Z.
inline std::string in_ascii_capitals(std::string_view text) {
  std::string capitals(text);
  for (char& byte : capitals) byte = ascii_capital(byte);
  return capitals;
}

// Whether `text` is `capitals` in any letter case.
constexpr bool is_in_any_case(std::string_view text, std::string_view capitals) {
  if (text.size() != capitals.size()) return false;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (ascii_capital(text[index]) != capitals[index]) return false;
  }
  return true;
}

}  // namespace orvantis
