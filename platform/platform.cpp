// Holds the platform that the current run talks to.
#include "platform/platform.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/system_error.hpp"

namespace orvantis {

namespace {
Platform* current_platform = nullptr;
}

Platform& platform() {
  if (current_platform == nullptr) {
    // A run always begins with begin_run, which names its platform; code that
    // reaches the system without one is a fault, and must not touch the disk.
    std::fputs("orvantis-extract: no platform set before the first system call\n", stderr);
    std::abort();
  }
  return *current_platform;
}

void write_all(Platform& system, int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    SysResult written = system.write(handle, bytes.data(), bytes.size());
    if (is_interruption(written)) continue;
    if (written.failed() || written.value <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written.value));
  }
}

void Platform::write_text(int handle, std::string_view text) { write_all(*this, handle, text); }

void use_platform(Platform& system) { current_platform = &system; }

}  // namespace orvantis
