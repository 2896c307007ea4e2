// Track export: the name fix-up, the search for "MThd" and the copy.
#include "extraction/track_export.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <span>
#include <vector>

#include "runtime/file_layer.hpp"

namespace orvantis {

namespace {

constexpr std::size_t WINDOW_SIZE = MTHD_TAG.size();
constexpr std::int64_t LAST_POSITION = std::numeric_limits<std::int32_t>::max();

// Index of the first "MThd" in `bytes`, or bytes.size() when there is none.
// Blocks of 64 windows are tested without branching, so that the compiler
// can use vector instructions, and at the same speed whatever the bytes are.
std::size_t index_of_mthd(std::span<const unsigned char> bytes) {
  if (bytes.size() < WINDOW_SIZE) return bytes.size();
  const std::size_t windows = bytes.size() - (WINDOW_SIZE - 1);
  const unsigned char* p = bytes.data();
  const auto tag = [](std::size_t i) { return static_cast<unsigned char>(MTHD_TAG[i]); };
  auto matches_at = [p, tag](std::size_t i) {
    return static_cast<unsigned>(p[i] == tag(0)) & static_cast<unsigned>(p[i + 1] == tag(1)) &
           static_cast<unsigned>(p[i + 2] == tag(2)) & static_cast<unsigned>(p[i + 3] == tag(3));
  };
  constexpr std::size_t STRIDE = 64;
  std::size_t i = 0;
  for (; i + STRIDE <= windows; i += STRIDE) {
    unsigned any = 0;
    for (std::size_t j = 0; j < STRIDE; ++j) any |= matches_at(i + j);
    if (any != 0) break;
  }
  for (; i < windows; ++i) {
    if (matches_at(i) != 0) return i;
  }
  return bytes.size();
}

// Ends the run as the search's next window read ends it, when that window
// starts at a position below 1: at the start of a resource whose data
// position wrapped, or past the largest position, which wraps to the
// smallest. The read itself is made, so that the file layer refuses it with
// error 63 and its own error location, exactly as a search that read window
// after window would be refused.
[[noreturn]] void refuse_window_at(std::int32_t position) {
  std::array<unsigned char, WINDOW_SIZE> window{};
  read_at(ARCHIVE_FILE, position, window);
  std::abort();  // read_at refuses every position below 1, and a refusal ends the run
}

}  // namespace

MthdSearch::MthdSearch(std::int64_t block_size)
    : block_size_(std::max(block_size, static_cast<std::int64_t>(WINDOW_SIZE))) {}

// Scans the archive, `archive_length` bytes long, for the first window that
// reads "MThd" and starts from position `from` up to `until`, block by block;
// a match may straddle two blocks. Only full windows inside the archive are
// examined. Without `until` the scan runs to the archive's end.
std::optional<std::int64_t> MthdSearch::scan(std::int64_t from, std::optional<std::int64_t> until,
                                             std::int64_t archive_length) {
  constexpr auto window = static_cast<std::int64_t>(WINDOW_SIZE);
  const std::int64_t last_window = archive_length - window + 1;
  const std::int64_t last_start = std::min({last_window, LAST_POSITION, until.value_or(LAST_POSITION)});
  std::vector<unsigned char> block;
  for (std::int64_t start = from; start <= last_start;) {
    std::int64_t length = std::min(block_size_, last_start - start + window);
    block.resize(static_cast<std::size_t>(length));
    read_at(ARCHIVE_FILE, static_cast<std::int32_t>(start), block);
    std::size_t found = index_of_mthd(block);
    if (found != block.size()) return start + static_cast<std::int64_t>(found);
    start += length - (window - 1);
  }
  // The next window starts past the largest position, which wraps around.
  if (!until && last_window > LAST_POSITION) refuse_window_at(std::numeric_limits<std::int32_t>::min());
  return std::nullopt;
}

std::optional<std::int64_t> MthdSearch::first_from(std::int32_t data_position) {
  if (data_position < 1) refuse_window_at(data_position);
  FileStamp archive = file_stamp(ARCHIVE_FILE);
  bool remembered = memo_ && memo_->archive == archive;
  if (remembered && data_position < memo_->from) {
    // Moving back: only the windows before the remembered start are new.
    std::optional<std::int64_t> earlier = scan(data_position, memo_->from - 1, archive.length);
    memo_->from = data_position;
    if (earlier) memo_->match = earlier;
  } else if (!remembered || (memo_->match && data_position > *memo_->match)) {
    memo_ = Memo{archive, data_position, scan(data_position, std::nullopt, archive.length)};
  }
  return memo_->match;
}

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
  open_binary(track_name(name), TRACK_FILE, true);

  std::optional<std::int64_t> mthd = search.first_from(data_position);
  std::int32_t last = wrapping_add(wrapping_add(data_position, data_length), -1);
  if (mthd && *mthd <= last) copy_between(ARCHIVE_FILE, *mthd, TRACK_FILE, 1, last - *mthd + 1);
  close_file(TRACK_FILE);
}

}  // namespace orvantis
