// The run itself: the archive's checks and the walk over its resource headers.
#pragma once

#include <cstdint>

#include "extraction/track_export.hpp"

namespace orvantis {

// Opens the archive, checks its signature and directory length, reports and
// visits the 32 resource headers after the directory, hands every music
// resource to export_track, and ends the run. Never returns. The search for
// "MThd" reads the archive in blocks of `search_block_size` bytes.
[[noreturn]] void walk_archive(std::int64_t search_block_size = DEFAULT_SEARCH_BLOCK_SIZE);

}  // namespace orvantis
