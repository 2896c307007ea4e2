// Code page 437 through Windows' own tables.
#include <windows.h>

#include <stdexcept>

#include "support/system_code_page.hpp"

namespace orvantis::testing {

// Goes through UTF-16, as Windows has no direct conversion: 0x82 becomes U+00E9, then the two
// bytes C3 A9.
std::string system_code_page_437_utf8(unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  wchar_t wide[2] = {};
  if (::MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, in, 1, wide, 2) != 1) {
    throw std::runtime_error("CP437 byte not converted");
  }
  char out[8] = {};
  int length = ::WideCharToMultiByte(CP_UTF8, 0, wide, 1, out, sizeof out, nullptr, nullptr);
  if (length <= 0) throw std::runtime_error("UTF-8 not made");
  // The explicit length keeps byte 0 as a one-character string.
  return std::string(out, static_cast<std::size_t>(length));
}

// Where this is false, the conversion above throws.
bool system_code_page_437_available() { return ::IsValidCodePage(437) != 0; }

}  // namespace orvantis::testing
