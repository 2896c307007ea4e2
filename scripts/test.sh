#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the debug build, then the
# AddressSanitizer and UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests
jobs="$(nproc)"
for preset in debug sanitize; do
  echo "== $preset build"
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$jobs"
done
