#!/usr/bin/env bash
# Builds the release extractor and runs the benchmark; arguments go to bench.py
# (--rounds N, --mib SIZE, --folder DIR, --cases LETTERS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release | tail -n 1
exec python3 bench/bench.py build/release/orvantis-extract "$@"
