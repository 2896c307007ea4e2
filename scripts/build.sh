#!/usr/bin/env bash
# build.sh [PRESET]: configures and builds one CMake preset of CMakePresets.json
# (release when none is given); docs/HACKING.md lists them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
