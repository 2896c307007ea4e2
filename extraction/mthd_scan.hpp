// The scan for the first "MThd" in bytes held in memory: the search's inner
// loop, at the speed of memory on every processor.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace orvantis {

// The tag that opens a Standard MIDI File; a track starts at the first one.
constexpr std::string_view MTHD_TAG = "MThd";

// Index of the first "MThd" in `bytes`, or bytes.size() when there is none.
// It takes the same time whatever the bytes are, up to the first "MThd".
std::size_t index_of_mthd(std::span<const unsigned char> bytes);

// One way of scanning that this build holds; index_of_mthd takes the fastest
// of those that this processor runs. Tests and benchmarks try each of them.
struct MthdScanner {
  std::string_view name;
  bool runs_here;
  std::size_t (*scan)(std::span<const unsigned char> bytes);
};
std::span<const MthdScanner> mthd_scanners();

}  // namespace orvantis
