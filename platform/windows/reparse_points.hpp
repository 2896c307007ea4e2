// What a Windows file's attributes and reparse tag make of it.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace orvantis {

// The kind of an entry with the file attributes `attributes` and, where they
// name a reparse point, the tag `reparse_tag`. Only a reparse point that
// stands for another name (a symbolic link or a junction: the name-surrogate
// tags) is a link; every other tag (a cloud placeholder such as OneDrive's,
// deduplicated or tiered storage) leaves an ordinary file or folder.
EntryKind windows_entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace orvantis
