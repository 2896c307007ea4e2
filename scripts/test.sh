#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the debug build, the
# AddressSanitizer and UndefinedBehaviorSanitizer build, and the portable
# POSIX build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs="$(nproc)"
for preset in debug sanitize portable; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
