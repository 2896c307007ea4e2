// Code page 437 as the system's own converter reads it, for checking the
// program's table against an independent one.
#pragma once

#include <string>

namespace orvantis::testing {

// The UTF-8 of the character that the system's converter gives for `byte`
// of code page 437: the C library's iconv on POSIX, Windows' code page 437.
// Throws where the system has no such converter.
std::string system_code_page_437_utf8(unsigned char byte);

// Whether the system has that converter: a statically linked C library
// (the cross builds) has none of its converters.
bool system_code_page_437_available();
inline constexpr const char* NO_SYSTEM_CODE_PAGE = "the C library here has no code page 437 converter (a static build)";

}  // namespace orvantis::testing
