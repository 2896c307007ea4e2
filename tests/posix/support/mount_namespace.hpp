// Runs of the program in a private mount namespace (unshare -m), where a test
// may mount what it likes without touching the machine's own mounts.
#pragma once

#include <cstdlib>
#include <string>

#include "support/program_runner.hpp"

namespace orvantis::testing {

inline constexpr const char* NO_MOUNT_NAMESPACE = "no private mount namespace here (unshare -m refused)";

// Whether this machine lets the tests make a private mount namespace.
inline bool mount_namespaces_work() { return std::system("unshare -m true >/dev/null 2>&1") == 0; }

// Starts the program through `script`, a shell script run in a private mount
// namespace in the run's folder, where "$0" is the program's path.
inline void run_in_mount_namespace(RunOptions& options, const std::string& script) {
  options.wrapper = {"unshare", "-m", "sh", "-c", script};
}

}  // namespace orvantis::testing
