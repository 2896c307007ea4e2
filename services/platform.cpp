// Holds the platform that the current run talks to.
#include "services/platform.hpp"

#include <cerrno>

namespace orvantis {

namespace {
// Keeps the one platform pointer of the process: use_platform sets it, and platform() falls back
// to the POSIX one if nothing was set before.
Platform* current_platform = nullptr;
}

Platform& platform() {
  if (current_platform == nullptr) current_platform = &posix_platform();
  return *current_platform;
}

void write_all(Platform& system, int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    SysResult written = system.write(handle, bytes.data(), bytes.size());
    if (written.failed() && written.error == EINTR) continue;
    // Stopping on a count of zero prevents an endless loop; the remaining bytes are dropped.
    if (written.failed() || written.value <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written.value));
  }
}

void use_platform(Platform& system) { current_platform = &system; }

}  // namespace orvantis
