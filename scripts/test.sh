#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: the layer rule, the debug
# build, the AddressSanitizer and UndefinedBehaviorSanitizer build, the
# portable POSIX build (with GCC and libstdc++, then with clang and libc++),
# the builds for i386, s390x (big-endian) and armhf (the last two under
# qemu-user), the Windows build under Wine, and the web build: its program for
# node against the end-to-end tests, the page in headless Chromium, and the
# page's zip writer in node.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "== layer rule (scripts/check-layers.sh)"
scripts/check-layers.sh
scripts/setup.sh --tests --windows --cross --libcxx --web
# JOBS=N limits the processors the builds and their tests use (all of them by
# default).
jobs="${JOBS:-$(nproc)}"
skips="$(mktemp)"
trap 'rm -f "$skips"' EXIT
# Every preset runs, whatever an earlier one gave; the failures are listed at
# the end, and any of them fails the whole.
failed=()
for preset in debug sanitize portable portable-libcxx i386 s390x armhf windows; do
  echo "== $preset build$([ "$preset" = windows ] && echo ", under Wine")"
  if ! { scripts/build.sh "$preset" && ctest --preset "$preset" -j "$jobs"; }; then
    failed+=("$preset")
  fi
  scripts/skipped_cases.py "$preset" "build/$preset" >>"$skips"
done
echo "== web build: the program for node against the end-to-end tests, and the page in headless Chromium"
if ! { scripts/build.sh web && scripts/build.sh web-node && ctest --preset web-node -j "$jobs" &&
  tests/web/page_test.py build/web/site build/debug/orvantis-extract build/debug/make-sample-archive &&
  tests/web/stored_zip_test.py web/stored_zip.js && node --test tests/web/*_test.mjs; }; then
  failed+=(web)
fi
scripts/skipped_cases.py web-node build/web-node >>"$skips"
echo "== skipped cases, with their reasons"
if [ -s "$skips" ]; then grep -v '^$' "$skips"; else echo "none"; fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "test: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test: every preset passed"
