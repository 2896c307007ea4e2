// Track export: the name fix-up, the track's name and the copy.
#include "extraction/track_export.hpp"

#include <algorithm>
#include <span>

#include "runtime/file_layer.hpp"

namespace orvantis {

// Writes a music resource to a file named after it, from the first "MThd" found to the resource's
// last byte. Padding must become blanks before track_name runs, as it trims only blanks.
std::string track_name(std::span<const unsigned char, 8> name) {
  std::string text(reinterpret_cast<const char*>(name.data()), name.size());
  text.erase(text.find_last_not_of(' ') + 1);
  text += TRACK_EXTENSION;
  return text;
}

void export_track(TypeAndName type_and_name, std::int32_t data_position, std::int32_t data_length,
                  MthdSearch& search) {
  auto name = std::span(type_and_name).subspan<TYPE_SIZE>();
  std::replace(name.begin(), name.end(), static_cast<unsigned char>(0), static_cast<unsigned char>(' '));
  // Opened before the search, so this happens even when no "MThd" follows.
  open_binary(track_name(name), TRACK_FILE, true);

  std::optional<std::int64_t> mthd = search.first_from(data_position);
  std::int32_t last = wrapping_add(wrapping_add(data_position, data_length), -1);
  // A tag past `last` lies outside this resource. Data at 545 of length 100 ends at 644; a tag at
  // 553 copies 92 bytes.
  if (mthd && *mthd <= last) copy_between(ARCHIVE_FILE, *mthd, TRACK_FILE, 1, last - *mthd + 1);
  close_file(TRACK_FILE);
}

}  // namespace orvantis
