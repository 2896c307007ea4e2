// The text that a Win32 call fills a given buffer with (GetFullPathNameW,
// GetShortPathNameW, GetFinalPathNameByHandleW): a rule apart from the
// calls, built on every system so that every answer can be tried.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvantis {

// Such a call answers the length of the text it wrote, its NUL left out;
// where the buffer is too small, the size the text needs, its NUL included;
// and 0 where it fails. `fill(buffer, size)` makes the call. The text is
// asked for in a buffer of `first_size` units, and where that is too small,
// once more in one of the size answered; nothing where the call fails or
// the text has outgrown that second buffer meanwhile.
template <typename Fill>
std::optional<std::wstring> filled_text(Fill fill, std::size_t first_size) {
  std::wstring text(first_size, L'\0');
  std::uint32_t length = fill(text.data(), static_cast<std::uint32_t>(text.size()));
  if (length >= text.size()) {
    text.resize(length);
    length = fill(text.data(), static_cast<std::uint32_t>(text.size()));
  }
  if (length == 0 || length >= text.size()) return std::nullopt;
  text.resize(length);
  return text;
}

}  // namespace orvantis
