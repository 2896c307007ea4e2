// Code page 437 through the C library's iconv.
#include <iconv.h>

#include <stdexcept>

#include "support/system_code_page.hpp"

namespace orvantis::testing {

std::string system_code_page_437_utf8(unsigned char byte) {
  char in[1] = {static_cast<char>(byte)};
  iconv_t converter = ::iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP437 converter in the C library");
  char out[8] = {};
  char* in_at = in;
  char* out_at = out;
  std::size_t in_left = 1;
  std::size_t out_left = sizeof out;
  std::size_t converted = ::iconv(converter, &in_at, &in_left, &out_at, &out_left);
  ::iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("CP437 byte not converted");
  return std::string(out, sizeof out - out_left);
}

// Only a static C library has a reason to lack the converter (its iconv
// cannot load the modules that hold it): in any other build the tests that
// need it run, and fail without it rather than skip.
bool system_code_page_437_available() {
#ifndef ORVANTIS_STATIC_C_LIBRARY
  return true;
#endif
  iconv_t converter = ::iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  ::iconv_close(converter);
  return true;
}

}  // namespace orvantis::testing
