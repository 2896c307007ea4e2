#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the debug build, the
# AddressSanitizer and UndefinedBehaviorSanitizer build, the portable POSIX
# build, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests --windows
jobs="$(nproc)"
for preset in debug sanitize portable; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
echo "== windows build, under Wine"
scripts/build.sh windows
ctest --preset windows -j "$jobs"
