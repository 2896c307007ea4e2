// Symbolic links: std::filesystem on POSIX; CreateSymbolicLinkW on Windows,
// where the C++ library has none.
#include "support/links.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace orvantis::testing {

bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link) {
#ifdef _WIN32
  constexpr DWORD ALLOW_UNPRIVILEGED_CREATE = 0x2;  // with developer mode, no administrator needed
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), ALLOW_UNPRIVILEGED_CREATE)) return false;
  DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
  std::filesystem::create_symlink(target, link);
  return true;
#endif
}

}  // namespace orvantis::testing
