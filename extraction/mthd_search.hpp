// The search for "MThd" in the archive over one run, which reads each
// archive byte at most once, whatever order the walk's searches come in.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "extraction/mthd_scan.hpp"
#include "runtime/file_layer.hpp"

namespace orvantis {

// The search reads the archive in blocks of this many bytes.
constexpr std::int64_t DEFAULT_SEARCH_BLOCK_SIZE = 1 << 20;

// The first "MThd" at or after a position of the archive, read in blocks of
// `block_size` bytes (at least 4, the tag's length). The answers are the same
// for every block size; tests search with tiny blocks to reach the blocks'
// edges. The archive must be open as ARCHIVE_FILE for as long as it is used.
//
// The search keeps what it has looked at: the ranges of windows (the four
// bytes from a position on) that it has examined, with every "MThd" among
// them, so that a later search is answered from them and from windows never
// examined before, read only where their bytes were never read. A change of
// the archive (its length or its time) forgets everything.
class MthdSearch {
 public:
  explicit MthdSearch(std::int64_t block_size = DEFAULT_SEARCH_BLOCK_SIZE);

  // The position of the first "MThd" at or after `data_position`, or nothing
  // when there is none up to the end of the archive. A position below 1, or
  // a search that would go on past the largest position, ends the run with
  // error 63, as the read of that window would.
  std::optional<std::int64_t> first_from(std::int32_t data_position);

  // How many ranges the search keeps. Ranges that meet are merged, so that
  // what is kept grows with the gaps between them, not with the searches.
  std::size_t ranges_kept() const { return ranges_.size(); }
  // How many "MThd" the ranges hold.
  std::size_t matches_kept() const { return matches_.size(); }

 private:
  using TagBytes = std::array<unsigned char, 3>;

  // Windows from `from` to `to` (the positions of their first bytes) are
  // examined. `first_bytes` are the archive's bytes at from to from + 2, and
  // `bytes_after` those at to + 1 to to + 3, which its last window read: a
  // range examined later next to this one needs them, and finds them here.
  struct Examined {
    std::int64_t from = 0;
    std::int64_t to = 0;
    TagBytes first_bytes{};
    TagBytes bytes_after{};
  };

  // Examines the windows from `from` up to `to`, which no range holds, until
  // the end of the block in which the first "MThd" is found; gives that
  // "MThd", and keeps what was examined.
  std::optional<std::int64_t> examine(std::int64_t from, std::int64_t to);

  // The bytes that the windows of a gap need, up to the last window `to`:
  // the archive's own up to `read_last`, then those that `after` (the range
  // that begins at to + 1, where there is one) holds, up to `last_byte`.
  struct Needed {
    std::int64_t to = 0;
    std::int64_t read_last = 0;
    std::int64_t last_byte = 0;
    const Examined* after = nullptr;
  };

  // Takes the next block of the needed bytes from position `next` on into
  // block_, after the `held` bytes there; gives how many it holds then, and
  // moves `next` past what it took.
  std::size_t gather(std::size_t held, std::int64_t& next, const Needed& needed);
  void keep(const Examined& range, std::span<const std::int64_t> found);

  std::int64_t block_size_;
  std::vector<unsigned char> block_;  // the bytes that a search examines, made with its first
  std::optional<FileStamp> archive_;  // the archive that the ranges were examined in
  std::vector<Examined> ranges_;      // in order; no two overlap or meet
  std::vector<std::int64_t> matches_;  // in order: every "MThd" that the ranges hold
};

}  // namespace orvantis
