// The real system of a POSIX build.
#include "platform/posix/posix_platform.hpp"

namespace orvantis {

Platform& system_platform() {
  static PosixPlatform system;
  return system;
}

}  // namespace orvantis
