// The hostile-folder rows of Windows: none beyond the shared ones, since a
// folder there holds no FIFOs, sockets or devices; its read-only entries and
// links are in the shared rows.
#include "support/hostile_folder.hpp"

namespace orvantis::testing {

std::vector<HostileFolder> system_hostile_folders(const HostileArchive&) { return {}; }

}  // namespace orvantis::testing
