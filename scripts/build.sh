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
# JOBS=N builds with N processors at the most (all of them by default).
cmake --build --preset "$preset" ${JOBS:+-j "$JOBS"}
