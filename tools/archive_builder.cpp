// Archive bytes from a list of resources.
#include "tools/archive_builder.hpp"

namespace orvantis::tools {

// Two's complement, lowest byte first whatever the host's byte order: 5 gives 05 00 00 00, -1
// gives FF FF FF FF.
Bytes int32_bytes(std::int32_t value) {
  auto bits = static_cast<std::uint32_t>(value);
  Bytes bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return bytes;
}

// Always 16 bytes: a longer type or name is cut, a shorter one padded with NULs, so "ONE" gets
// five.
Bytes resource_header(std::string_view type, std::string_view name, std::int32_t length) {
  Bytes header(type.substr(0, 4));
  header.resize(4, '\0');
  Bytes padded(name.substr(0, 8));
  padded.resize(8, '\0');
  return header + padded + int32_bytes(length);
}

ArchiveBuilder& ArchiveBuilder::add(std::string_view type, std::string_view name, Bytes data) {
  resources_.push_back(Resource{std::string(type), std::string(name), std::move(data), std::nullopt});
  return *this;
}

// `length` goes into both copies of the header while `data` is written whole, so the two may
// disagree.
ArchiveBuilder& ArchiveBuilder::add_with_length(std::string_view type, std::string_view name, Bytes data,
                                                std::int32_t length) {
  resources_.push_back(Resource{std::string(type), std::string(name), std::move(data), length});
  return *this;
}

ArchiveBuilder& ArchiveBuilder::directory_length(std::int32_t length) {
  directory_length_ = length;
  return *this;
}

// Stored at any length; build() cuts or pads it to 12.
ArchiveBuilder& ArchiveBuilder::signature(std::string_view twelve_bytes) {
  signature_ = twelve_bytes;
  return *this;
}

Bytes ArchiveBuilder::build() const {
  Bytes directory;
  Bytes body;
  for (const Resource& resource : resources_) {
    std::int32_t length = resource.length.value_or(static_cast<std::int32_t>(resource.data.size()));
    Bytes header = resource_header(resource.type, resource.name, length);
    directory += header;
    // The body repeats each header directly before its data.
    body += header + resource.data;
  }
  // Counts bytes, not entries: with two resources (32 bytes), 16 drops the second from the
  // directory but not the body, and 48 appends 16 NULs. A negative length empties the directory,
  // yet is still written as given.
  std::size_t size = directory_length_ > 0 ? static_cast<std::size_t>(directory_length_) : 0;
  directory.resize(size, '\0');
  Bytes signature = signature_;
  signature.resize(12, '\0');
  return signature + int32_bytes(directory_length_) + directory + body;
}

}  // namespace orvantis::tools
