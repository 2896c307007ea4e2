// The run itself: the archive's checks and the walk over its resource headers.
#pragma once

namespace orvantis {

// Opens the archive, checks its signature and directory length, reports and
// visits the 32 resource headers after the directory, hands every music
// resource to export_track, and ends the run. Never returns.
[[noreturn]] void walk_archive();

}  // namespace orvantis
