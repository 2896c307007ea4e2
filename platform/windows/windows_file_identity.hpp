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

// The identity from the 128-bit id where the system gives a real one (ReFS's
// ids do not fit in the 64-bit file index), else from the volume's serial
// number and the 64-bit file index where that index is a real one. An id of
// all zero bits or of all one bits is none: a file system without ids says
// 0 (FILE_ID_INFO's documentation: the id "must be ignored" then; WebDAV
// drives give 0 for the index too), and one that cannot establish a unique
// id for a file gives all ones, which must be ignored as well (the file
// system protocols' FileId fields, 64 and 128 bits alike). Taken as an id,
// all ones would make every file of such a share the same file. Where
// neither is a real id, the identity is not known.
inline FileIdentity windows_file_identity(const std::optional<WideFileId>& wide, std::uint64_t volume_serial,
                                          std::uint64_t file_index) {
  constexpr std::uint64_t ALL_ONES = ~std::uint64_t{0};
  if (wide) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (int i = 7; i >= 0; --i) {
      low = low << 8 | wide->id[static_cast<std::size_t>(i)];
      high = high << 8 | wide->id[static_cast<std::size_t>(i) + 8];
    }
    const bool no_id = (low == 0 && high == 0) || (low == ALL_ONES && high == ALL_ONES);
    if (!no_id) return FileIdentity{wide->volume, low, high};
  }
  if (file_index != 0 && file_index != ALL_ONES) return FileIdentity{volume_serial, file_index, 0};
  return FileIdentity{.known = false};
}

}  // namespace orvantis
