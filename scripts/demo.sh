#!/usr/bin/env bash
# Sets up, builds, and runs the extractor on the sample archive that it
# generates in build/sample, then lists the track files it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Only the program and the sample tool: the suite is scripts/test.sh's.
# JOBS=N builds with N processors at the most (all of them by default).
cmake --preset release -DORVANTIS_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release ${JOBS:+-j "$JOBS"} --target orvantis-extract make-sample-archive | tail -n 1
sample=build/sample
rm -rf "$sample"
build/release/make-sample-archive "$sample"
cd "$sample"
status=0
../release/orvantis-extract || status=$?
echo
echo "exit status $status; track files in $sample:"
ls -l -- *.MID
for tune in tunes/*.MID; do
  cmp -s "$tune" "$(basename "$tune")" || { echo "demo: $(basename "$tune") differs from its tune" >&2; exit 1; }
done
echo "every track equals the tune it was made from"
