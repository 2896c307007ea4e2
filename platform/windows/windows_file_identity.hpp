// Which file a Windows handle reaches, from what the system says of it: a
// rule of the Windows platform apart from its calls, so that every case is
// tried on every system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/platform.hpp"

namespace orvantis {

// A file's 128-bit id and its volume's serial number (FILE_ID_INFO), its
// bytes as the system gives them, least significant first.
struct WideFileId {
  std::uint64_t volume = 0;
  std::array<std::uint8_t, 16> id{};
};

// The identity from the 128-bit id where the system gives one that is not 0
// (ReFS's ids do not fit in the 64-bit file index), else from the volume's
// serial number and the 64-bit file index where that index is not 0. A file
// system without ids of either kind says 0 (FILE_ID_INFO's documentation:
// the id "must be ignored" then; WebDAV drives give 0 for the index too): the
// identity is then not known.
inline FileIdentity windows_file_identity(const std::optional<WideFileId>& wide, std::uint64_t volume_serial,
                                          std::uint64_t file_index) {
  if (wide) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 7; i >= 0; --i) {
      low = low << 8 | wide->id[static_cast<std::size_t>(i)];
      high = high << 8 | wide->id[static_cast<std::size_t>(i) + 8];
    }
    if (low != 0 || high != 0) return FileIdentity{wide->volume, low, high};
  }
  if (file_index != 0) return FileIdentity{volume_serial, file_index, 0};
  return FileIdentity{.known = false};
}

}  // namespace orvantis
