// Symbolic links for tests, on every system that has them (each system's
// support folder makes them its own way).
#pragma once

#include <filesystem>

namespace orvantis::testing {

// Makes `link` a symbolic link to the file `target`. False where the system
// made none (Wine answers the call but makes no reparse point); the test is
// then skipped.
bool make_symbolic_link(const std::filesystem::path& target, const std::filesystem::path& link);

inline constexpr const char* NO_SYMBOLIC_LINKS =
    "the system makes no symbolic links here (under Wine, CreateSymbolicLinkW makes none, and a Unix link made "
    "from the Linux side is no Windows link to the program: no reparse point, and a dangling one is not seen)";

}  // namespace orvantis::testing
