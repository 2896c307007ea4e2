// Symbolic links through CreateSymbolicLinkW, where the C++ library has none.
#include <windows.h>

#include "support/links.hpp"

namespace orvantis::testing {

bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  constexpr DWORD ALLOW_UNPRIVILEGED_CREATE = 0x2;  // with developer mode, no administrator needed
  if (!::CreateSymbolicLinkW(link.c_str(), target.c_str(), ALLOW_UNPRIVILEGED_CREATE)) return false;
  DWORD attributes = ::GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace orvantis::testing
