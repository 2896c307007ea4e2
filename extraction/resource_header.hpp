// The 16-byte resource header of the archive, and the archive's layout.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvantis {

constexpr int RESOURCE_HEADER_SIZE = 16;
constexpr int TYPE_AND_NAME_SIZE = 12;
constexpr int TYPE_SIZE = 4;
// A header's length field follows its type and name.
constexpr int LENGTH_OFFSET = TYPE_AND_NAME_SIZE;
constexpr std::int32_t REQUIRED_DIRECTORY_LENGTH = 512;
constexpr std::int32_t DIRECTORY_ENTRY_SIZE = 16;

// The archive begins with a resource header: its type and name are the
// signature, its length is the directory's; the directory follows it, and
// the first resource's header follows the directory. Positions are 1-based.
constexpr std::int32_t SIGNATURE_POSITION = 1;
constexpr std::int32_t DIRECTORY_LENGTH_POSITION = SIGNATURE_POSITION + LENGTH_OFFSET;
constexpr std::int32_t DIRECTORY_POSITION = SIGNATURE_POSITION + RESOURCE_HEADER_SIZE;

constexpr std::string_view ARCHIVE_SIGNATURE = "RMAPresource";
constexpr std::string_view MUSIC_TYPE = "GMID";

using TypeAndName = std::array<unsigned char, TYPE_AND_NAME_SIZE>;

// A resource header: the type tag (4 bytes), the name (8 bytes, padded on
// the right with NUL bytes) and the data length, stored little-endian.
struct ResourceHeader {
  TypeAndName type_and_name{};
  std::int32_t length = 0;

  bool has_type(std::string_view type) const;
  std::string_view type_and_name_text() const;
};

// A 32-bit signed integer from its 4 little-endian bytes.
std::int32_t decode_int32(std::span<const unsigned char, 4> bytes);

// 32-bit signed addition that wraps around, as positions in the archive do.
std::int32_t wrapping_add(std::int32_t a, std::int32_t b);

}  // namespace orvantis
