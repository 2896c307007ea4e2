// Track export: one music resource written out as a Standard MIDI File.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "extraction/resource_header.hpp"
#include "extraction/run_files.hpp"
#include "runtime/file_layer.hpp"

namespace orvantis {

// The tag that opens a Standard MIDI File; a track starts at the first one.
constexpr std::string_view MTHD_TAG = "MThd";
constexpr std::string_view TRACK_EXTENSION = ".MID";
// The search reads the archive in blocks of this many bytes.
constexpr std::int64_t DEFAULT_SEARCH_BLOCK_SIZE = 1 << 20;

// The track file's name for a resource name of 8 bytes, NUL bytes already
// made blanks: the name without its trailing blanks, then ".MID".
std::string track_name(std::span<const unsigned char, 8> name);

// The search for "MThd" in the archive over one run, with what its earlier
// searches found: the first "MThd" at or after a position, read in blocks of
// `block_size` bytes (at least 4, the tag's length). The tracks are the same
// for every block size; tests search with tiny blocks to reach the blocks'
// edges. The archive must be open as ARCHIVE_FILE for as long as it is used.
class MthdSearch {
 public:
  explicit MthdSearch(std::int64_t block_size = DEFAULT_SEARCH_BLOCK_SIZE);

  // The position of the first "MThd" at or after `data_position`, or nothing
  // when there is none up to the end of the archive. A position below 1, or
  // a search that would go on past the largest position, ends the run with
  // error 63, as the read of that window would.
  std::optional<std::int64_t> first_from(std::int32_t data_position);

 private:
  // What the searches so far found: the first "MThd" at or after `from`
  // starts at `match`, or there is none up to the end of the archive. A
  // search from a position between the two has the same answer; one from
  // before `from` need only look at the windows before it. The answer holds
  // only for the archive as it was: `archive` is its length and last change
  // at the time.
  struct Memo {
    FileStamp archive;
    std::int64_t from = 0;
    std::optional<std::int64_t> match;
  };

  std::optional<std::int64_t> scan(std::int64_t from, std::optional<std::int64_t> until, std::int64_t archive_length);

  std::int64_t block_size_;
  std::optional<Memo> memo_;
};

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
