// Track export: one music resource written out as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "extraction/mthd_search.hpp"
#include "extraction/resource_header.hpp"
#include "extraction/run_files.hpp"

namespace orvantis {

constexpr std::string_view TRACK_EXTENSION = ".MID";

// The track file's name for a resource name of 8 bytes, NUL bytes already
// made blanks: the name without its trailing blanks, then ".MID".
std::string track_name(std::span<const unsigned char, 8> name);

// Writes the resource whose data starts at `data_position` of the archive
// and holds `data_length` bytes into its track file: from the first "MThd"
// at or after the first data byte to the last data byte, bytes past the end
// of the archive as 0x00. Without any "MThd" up to the end of the archive the
// track file stays empty. The track's name comes from the name bytes of
// `type_and_name`, NUL bytes made blanks. The archive must be open as
// ARCHIVE_FILE; the track file is TRACK_FILE while it is written. `search` is
// the run's search of the archive.
void export_track(TypeAndName type_and_name, std::int32_t data_position, std::int32_t data_length,
                  MthdSearch& search);

}  // namespace orvantis
