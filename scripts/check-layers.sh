#!/usr/bin/env bash
# check-layers.sh [ROOT]: checks the layer rule of the source tree at ROOT
# (this checkout by default), as docs/HACKING.md gives it:
# - only the per-system folders (platform/posix/, platform/windows/,
#   platform/web/, tests/posix/, tests/windows/, tests/web/) include system
#   headers (any <*.h> but GoogleTest's) or ask which system they are built
#   for. Those folders also hold their system's portable rules (Windows'
#   error table and device names, the page's text screen), built and tested
#   on every system, which must do neither: `portable` lists them;
# - includes run downward only: platform/ includes only platform/, runtime/
#   only runtime/ and platform/, extraction/ only extraction/ and runtime/.
# Prints every line that breaks the rule and fails when there is one.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"
sources=(--include='*.cpp' --include='*.hpp')
broken=0

report() {
  if [ -n "$2" ]; then
    echo "check-layers: $1:" >&2
    printf '%s\n' "$2" >&2
    broken=1
  fi
}

per_system='^(platform|tests)/(posix|windows|web)/'
portable=(platform/windows/console_presence.hpp platform/windows/console_text.cpp
  platform/windows/console_text.hpp platform/windows/windows_device_names.cpp
  platform/windows/windows_device_names.hpp platform/windows/windows_error_codes.hpp
  platform/windows/windows_error_table.cpp platform/windows/windows_file_identity.hpp
  platform/windows/windows_folder_path.hpp platform/windows/windows_halves.hpp
  platform/windows/windows_filled_text.hpp platform/windows/windows_open_failure.hpp
  platform/web/page_screen.cpp platform/web/page_screen.hpp)
headers=$(grep -rnE "${sources[@]}" '^\s*#\s*include\s*<[^>]*\.h>' main.cpp command_line.hpp command_line.cpp extraction runtime platform tests tools fuzz |
  grep -vE "$per_system" | grep -vE ':\s*#\s*include\s*<(gtest|gmock)/' || true)
report "a system header outside the per-system folders" "$headers"
report "a system header in a portable rule" \
  "$(grep -nHE '^\s*#\s*include\s*<[^>]*\.h>' "${portable[@]}" || true)"

systems='_WIN32|_WIN64|__MINGW32__|__MINGW64__|__CYGWIN__|_MSC_VER|__linux__|__gnu_linux__|__ANDROID__|__APPLE__|__MACH__|__unix__|__FreeBSD__|__NetBSD__|__OpenBSD__|__DragonFly__|__sun|__EMSCRIPTEN__'
conditionals=$(grep -rnE "${sources[@]}" "^\s*#\s*(el)?if.*\b($systems)\b" main.cpp command_line.hpp command_line.cpp extraction runtime platform tests tools fuzz |
  grep -vE "$per_system" || true)
report "a check of the system outside the per-system folders" "$conditionals"
report "a check of the system in a portable rule" \
  "$(grep -nHE "^\s*#\s*(el)?if.*\b($systems)\b" "${portable[@]}" || true)"

# The quoted includes of `layer` that name no folder of `allowed`.
upward() {
  local layer="$1" allowed="$2"
  grep -rnE "${sources[@]}" '^\s*#\s*include\s*"' "$layer" | grep -vE ":\s*#\s*include\s*\"($allowed)/" || true
}
report "platform/ includes only platform/" "$(upward platform 'platform')"
report "runtime/ includes only runtime/ and platform/" "$(upward runtime 'runtime|platform')"
report "extraction/ includes only extraction/ and runtime/" "$(upward extraction 'extraction|runtime')"

exit "$broken"
