// Track export: one music resource written out as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "extraction/resource_header.hpp"

namespace orvantis {

// The tag that opens a Standard MIDI File; a track starts at the first one.
constexpr std::string_view MTHD_TAG = "MThd";
constexpr std::string_view TRACK_EXTENSION = ".MID";
// The search reads the archive in blocks of this many bytes.
constexpr std::int64_t DEFAULT_SEARCH_BLOCK_SIZE = 1 << 20;

// The track file's name for a resource name of 8 bytes, NUL bytes already
// made blanks: the name without its trailing blanks, then ".MID".
std::string track_name(std::span<const unsigned char, 8> name);

// Writes the resource whose data starts at `data_position` of the archive
// and holds `data_length` bytes into its track file: from the first "MThd"
// at or after the first data byte to the last data byte, bytes past the end
// of the archive as 0x00. Without any "MThd" up to the end of the archive the
// track file stays empty. Turns the NUL bytes of the name in `type_and_name`
// into blanks. The archive must be open as ARCHIVE_FILE; the track file is
// TRACK_FILE while it is written.
void export_track(TypeAndName& type_and_name, std::int32_t data_position, std::int32_t data_length);

// Forgets what earlier searches of the archive found; the walk calls it once
// the archive is open.
void forget_earlier_searches();

// Makes the search read blocks of `bytes` bytes (at least 4, the tag's
// length) from now on; for tests, which search with tiny blocks to reach the
// blocks' edges. The tracks are the same for every block size.
void set_search_block_size(std::int64_t bytes);

}  // namespace orvantis
