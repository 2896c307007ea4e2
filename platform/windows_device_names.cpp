// Windows' device names, matched as Windows matches them: the part before
// the first full stop, without its trailing blanks, in any letter case.
#include "platform/windows_device_names.hpp"

#include <array>

namespace orvantis {

namespace {

constexpr unsigned char SUPERSCRIPT_TWO = 0xFD;  // code page 437

bool same_letters(std::string_view name, std::string_view capitals) {
  if (name.size() != capitals.size()) return false;
  for (std::size_t index = 0; index < name.size(); ++index) {
    char byte = name[index];
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    if (byte != capitals[index]) return false;
  }
  return true;
}

}  // namespace

bool is_windows_device_name(std::string_view name) {
  // Windows drops the blanks and full stops at the end of a whole name.
  while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.remove_suffix(1);
  if (same_letters(name, "CONIN$") || same_letters(name, "CONOUT$")) return true;
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : std::array<std::string_view, 4>{"CON", "PRN", "AUX", "NUL"}) {
    if (same_letters(base, device)) return true;
  }
  if (base.size() != 4 || !(same_letters(base.substr(0, 3), "COM") || same_letters(base.substr(0, 3), "LPT"))) {
    return false;
  }
  auto unit = static_cast<unsigned char>(base[3]);
  return (unit >= '1' && unit <= '9') || unit == SUPERSCRIPT_TWO;
}

}  // namespace orvantis
