// Symbolic links through std::filesystem, which POSIX systems always make.
#include "support/links.hpp"

namespace orvantis::testing {

bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  std::filesystem::create_symlink(target, link);
  return true;
}

}  // namespace orvantis::testing
