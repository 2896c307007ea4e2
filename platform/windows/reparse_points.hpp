// What a Windows file's attributes and reparse tag make of it.
#pragma once

#include <cstdint>

#include "platform/platform.hpp"

namespace orvantis {

// Whether a reparse point of tag `tag` stands for another name: a symbolic
// link or a junction (the name-surrogate tags). Every other tag (a cloud
// placeholder such as OneDrive's, deduplicated or tiered storage) leaves an
// ordinary file.
bool is_name_surrogate(std::uint32_t tag);

// The kind of an entry with the file attributes `attributes` and, where they
// name a reparse point, the tag `reparse_tag`: only a name surrogate is a
// link; a folder is a folder; anything else is a file of its own.
EntryKind windows_entry_kind(std::uint32_t attributes, std::uint32_t reparse_tag);

}  // namespace orvantis
