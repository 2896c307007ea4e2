#!/usr/bin/env bash
# build.sh [PRESET]: configures and builds one CMake preset of CMakePresets.json
# (release when none is given); docs/HACKING.md lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
if [ "$preset" = web ]; then
  # Debian's emscripten: its toolchain through emcmake.
  emcmake cmake --preset web >/dev/null
else
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset"
