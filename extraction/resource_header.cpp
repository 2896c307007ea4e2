// Decoding of resource headers and the position arithmetic of the walk.
#include "extraction/resource_header.hpp"

#include <algorithm>

namespace orvantis {

// Turns a header's raw bytes into values that the walk can compare, print and add, alike on
// processors of either byte order.
bool ResourceHeader::has_type(std::string_view type) const {
  return type.size() == TYPE_SIZE &&
         std::equal(type.begin(), type.end(), type_and_name.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// A view into this header, NUL padding included: it changes when the next header is read into it.
std::string_view ResourceHeader::type_and_name_text() const {
  return std::string_view(reinterpret_cast<const char*>(type_and_name.data()), type_and_name.size());
}

std::int32_t decode_int32(std::span<const unsigned char, 4> bytes) {
  // The bytes 00 02 00 00 give 512.
  std::uint32_t value = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                        std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
  return static_cast<std::int32_t>(value);
}

// Added as unsigned, since signed overflow is undefined: 2147483647 + 1 gives -2147483648.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace orvantis
