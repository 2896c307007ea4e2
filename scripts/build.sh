#!/usr/bin/env bash
# build.sh PRESET: configures and builds one CMake preset (release, debug, sanitize).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
