// The search for "MThd": windows examined in blocks, and the ranges already
// examined kept with every "MThd" they hold.
#include "extraction/mthd_search.hpp"

#include <algorithm>
#include <limits>

#include "extraction/mthd_scan.hpp"
#include "extraction/run_files.hpp"
#include "runtime/messages.hpp"

namespace orvantis {

namespace {

constexpr std::int64_t WINDOW_SIZE = static_cast<std::int64_t>(MTHD_TAG.size());
// The bytes of a window after its first.
constexpr std::int64_t WINDOW_TAIL = WINDOW_SIZE - 1;
constexpr std::int64_t LAST_POSITION = std::numeric_limits<std::int32_t>::max();
// The most "MThd" kept from the block in which a search finds its first:
// the block's windows after the next one are left unexamined, so that an
// archive full of the tag cannot fill memory.
constexpr std::size_t MOST_MATCHES_KEPT = 64;

// Notes in `found` every "MThd" among the windows of `bytes`, whose first
// byte is at position `start`, until `found` holds MOST_MATCHES_KEPT; gives
// the position of the last window examined: the last one, or the one before
// the first "MThd" that `found` has no room for.
std::int64_t scan_windows(std::span<const unsigned char> bytes, std::int64_t start, std::vector<std::int64_t>& found) {
  const std::int64_t last = start + static_cast<std::int64_t>(bytes.size()) - WINDOW_SIZE;
  for (std::size_t offset = 0;;) {
    const std::size_t index = offset + index_of_mthd(bytes.subspan(offset));
    if (index == bytes.size()) return last;
    const std::int64_t match = start + static_cast<std::int64_t>(index);
    if (found.size() == MOST_MATCHES_KEPT) return match - 1;
    found.push_back(match);
    offset = index + static_cast<std::size_t>(WINDOW_SIZE);  // no "MThd" begins inside another
  }
}

// Ends the run as the search's next window read ends it, when that window
// starts at a position below 1: at the start of a resource whose data
// position wrapped, or past the largest position, which wraps to the
// smallest. The file layer refuses every read there with error 63, at its
// read's error location, exactly as a search that read window after window
// would be refused.
[[noreturn]] void refuse_window_below_first_position() {
  raise_run_error(ERROR_BAD_RECORD_NUMBER, location_of(FileOperation::READ, ARCHIVE_FILE));
}

}  // namespace

MthdSearch::MthdSearch(std::int64_t block_size) : block_size_(std::max(block_size, WINDOW_SIZE)) {}

std::optional<std::int64_t> MthdSearch::first_from(std::int32_t data_position) {
  if (data_position < 1) refuse_window_below_first_position();
  FileStamp archive = file_stamp(ARCHIVE_FILE);
  if (archive_ != archive) {
    archive_ = archive;
    ranges_.clear();
    matches_.clear();
  }
  // Only whole windows inside the archive, and none past the largest position.
  const std::int64_t last_window = archive.length - WINDOW_TAIL;
  const std::int64_t last_start = std::min(last_window, LAST_POSITION);
  std::int64_t position = data_position;
  while (position <= last_start) {
    // The range that holds `position`, or else the first one after it.
    auto range = std::lower_bound(ranges_.begin(), ranges_.end(), position,
                                  [](const Examined& examined, std::int64_t at) { return examined.to < at; });
    if (range != ranges_.end() && range->from <= position) {
      auto match = std::lower_bound(matches_.begin(), matches_.end(), position);
      if (match != matches_.end() && *match <= range->to) return *match;
      position = range->to + 1;
      continue;
    }
    const std::int64_t gap_end = range != ranges_.end() ? range->from - 1 : last_start;
    if (std::optional<std::int64_t> found = examine(position, gap_end)) return found;
    position = gap_end + 1;
  }
  // The next window starts past the largest position, which wraps around.
  if (last_window > LAST_POSITION) refuse_window_below_first_position();
  return std::nullopt;
}

std::optional<std::int64_t> MthdSearch::examine(std::int64_t from, std::int64_t to) {
  // The windows need the bytes from `from` to `last_byte`. Those that a range
  // ending within three bytes before `from` read with its last window come
  // from it, and so do the three that a range starting at to + 1 begins with.
  const std::int64_t last_byte = to + WINDOW_TAIL;
  auto following = std::upper_bound(ranges_.begin(), ranges_.end(), from,
                                    [](std::int64_t at, const Examined& examined) { return at < examined.from; });
  const Examined* before = following != ranges_.begin() && std::prev(following)->to >= from - WINDOW_TAIL
                               ? &*std::prev(following)
                               : nullptr;
  const Examined* after = following != ranges_.end() && following->from == to + 1 ? &*following : nullptr;
  const Needed needed{.to = to, .read_last = after != nullptr ? to : last_byte, .last_byte = last_byte, .after = after};

  // The archive's bytes from position `start` on: the last three of a block
  // and the next block, with room for the three bytes known at either end.
  std::vector<unsigned char>& bytes = block_;
  bytes.resize(static_cast<std::size_t>(block_size_ + 2 * WINDOW_TAIL));
  std::size_t held = 0;
  if (before != nullptr) {
    const auto known = static_cast<std::ptrdiff_t>(before->to + WINDOW_SIZE - from);
    held = static_cast<std::size_t>(std::copy(before->bytes_after.end() - known, before->bytes_after.end(),
                                              bytes.begin()) - bytes.begin());
  }
  std::int64_t start = from;
  std::int64_t next = from + static_cast<std::int64_t>(held);  // the next position to take

  Examined examined{.from = from};  // its end is set with each block
  std::vector<std::int64_t> found;
  while (next <= last_byte) {
    held = gather(held, next, needed);
    if (start == from) std::copy_n(bytes.begin(), examined.first_bytes.size(), examined.first_bytes.begin());
    // The windows whose four bytes are all here, up to `to`.
    const std::int64_t last_here = std::min(start + static_cast<std::int64_t>(held) - WINDOW_SIZE, to);
    examined.to = scan_windows(std::span<const unsigned char>(bytes).first(
                                   static_cast<std::size_t>(last_here - start + WINDOW_SIZE)),
                               start, found);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(examined.to + 1 - start), examined.bytes_after.size(),
                examined.bytes_after.begin());
    if (!found.empty()) break;
    // The last three bytes begin the next block's first windows.
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(held) - WINDOW_TAIL,
              bytes.begin() + static_cast<std::ptrdiff_t>(held), bytes.begin());
    held = WINDOW_TAIL;
    start = next - WINDOW_TAIL;
  }
  if (examined.to >= examined.from) keep(examined, found);
  if (found.empty()) return std::nullopt;
  return found.front();
}

std::size_t MthdSearch::gather(std::size_t held, std::int64_t& next, const Needed& needed) {
  std::vector<unsigned char>& bytes = block_;
  if (next <= needed.read_last) {
    const std::int64_t length = std::min(block_size_, needed.read_last - next + 1);
    read_at_64_bit_position(ARCHIVE_FILE, next, std::span(bytes).subspan(held, static_cast<std::size_t>(length)));
    held += static_cast<std::size_t>(length);
    next += length;
  }
  for (; next > needed.read_last && next <= needed.last_byte; ++next) {
    bytes[held++] = needed.after->first_bytes[static_cast<std::size_t>(next - (needed.to + 1))];
  }
  return held;
}

void MthdSearch::keep(const Examined& range, std::span<const std::int64_t> found) {
  // No range held them: every "MThd" found lies between those kept already.
  auto at = std::lower_bound(matches_.begin(), matches_.end(), range.from);
  matches_.insert(at, found.begin(), found.end());

  auto following = std::upper_bound(ranges_.begin(), ranges_.end(), range.from,
                                    [](std::int64_t from, const Examined& examined) { return from < examined.from; });
  auto kept = ranges_.insert(following, range);
  if (auto next = std::next(kept); next != ranges_.end() && kept->to + 1 == next->from) {
    kept->to = next->to;
    kept->bytes_after = next->bytes_after;
    ranges_.erase(next);
  }
  if (kept != ranges_.begin()) {
    if (auto previous = std::prev(kept); previous->to + 1 == kept->from) {
      previous->to = kept->to;
      previous->bytes_after = kept->bytes_after;
      ranges_.erase(kept);
    }
  }
}

}  // namespace orvantis
