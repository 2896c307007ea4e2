// Reparse points: links and junctions apart from every other tag.
#include "platform/windows/reparse_points.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace orvantis {

EntryKind windows_entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(reparse_tag)) {
    return EntryKind::SYMBOLIC_LINK;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::DIRECTORY;
  return EntryKind::REGULAR;
}

}  // namespace orvantis
