// The run itself: the archive's checks and the walk over its resource headers.
#pragma once

#include <cstdint>

#include "extraction/track_export.hpp"

namespace orvantis {

// Opens the archive, checks its signature and directory length, reports and
// visits the 32 resource headers after the directory, hands every music
// resource to export_track, and gives the exit status of the run's ordinary
// end: EXIT_ARCHIVE_REJECTED after a failed check (the archive still open),
// else EXIT_COMPLETED after the closing banner. The search for "MThd" reads
// the archive in blocks of `search_block_size` bytes.
[[nodiscard]] int walk_archive(std::int64_t search_block_size = DEFAULT_SEARCH_BLOCK_SIZE);

}  // namespace orvantis
