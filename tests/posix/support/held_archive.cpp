// The pseudo-terminal behind a held archive.
#include "posix/support/held_archive.hpp"

#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

namespace orvantis::testing {

HeldArchive::HeldArchive(const std::filesystem::path& folder) {
  if (::openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios raw{};
  ::tcgetattr(device_, &raw);
  ::cfmakeraw(&raw);  // every byte as it is, none taken as a signal or a line end
  ::tcsetattr(device_, TCSANOW, &raw);
  std::filesystem::create_symlink(::ttyname(device_), folder / "orvantis.lfd");
}

HeldArchive::~HeldArchive() {
  ::close(device_);
  ::close(controller_);
}

void HeldArchive::release(const std::string& bytes) {
  if (::write(controller_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("release");
  }
}

}  // namespace orvantis::testing
