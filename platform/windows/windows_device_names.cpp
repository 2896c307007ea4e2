// Windows' device names, matched as Windows matches them: the part before
// the first full stop, without its trailing blanks, in any letter case.
#include "platform/windows/windows_device_names.hpp"

#include <array>

#include "platform/ascii_letters.hpp"

namespace orvantis {

namespace {

constexpr unsigned char SUPERSCRIPT_TWO = 0xFD;  // code page 437

}  // namespace

bool is_windows_device_name(std::string_view name) {
  // Windows drops the blanks and full stops at the end of a whole name.
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  if (is_in_any_case(name, "CONIN$") || is_in_any_case(name, "CONOUT$")) return true;
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : std::array<std::string_view, 4>{"CON", "PRN", "AUX", "NUL"}) {
    if (is_in_any_case(base, device)) return true;
  }
  if (base.size() != 4 || !(is_in_any_case(base.substr(0, 3), "COM") || is_in_any_case(base.substr(0, 3), "LPT"))) {
    return false;
  }
  auto unit = static_cast<unsigned char>(base[3]);
  return (unit >= '1' && unit <= '9') || unit == SUPERSCRIPT_TWO;
}

}  // namespace orvantis
