// Builds resource archives byte by byte, for the sample archive and the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis::tools {

using Bytes = std::string;

struct Resource {
  std::string type;  // 4 bytes
  std::string name;  // up to 8 bytes, padded with NUL bytes
  Bytes data;
  std::optional<std::int32_t> length;  // stored length when it differs from data.size()
};

class ArchiveBuilder {
 public:
  ArchiveBuilder& add(std::string_view type, std::string_view name, Bytes data);
  ArchiveBuilder& add_with_length(std::string_view type, std::string_view name, Bytes data, std::int32_t length);
  ArchiveBuilder& directory_length(std::int32_t length);
  ArchiveBuilder& signature(std::string_view twelve_bytes);

  // Archive header, directory (one entry per resource, up to its length),
  // then every resource's header and data.
  Bytes build() const;

 private:
  std::vector<Resource> resources_;
  std::int32_t directory_length_ = 512;
  std::string signature_ = "RMAPresource";
};

Bytes int32_bytes(std::int32_t value);
// A 16-byte resource header.
Bytes resource_header(std::string_view type, std::string_view name, std::int32_t length);

}  // namespace orvantis::tools
