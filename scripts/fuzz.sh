#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer target with clang and fuzzes the
# extraction for SECONDS (default 60), starting from a copy of fuzz/corpus.
# Fails on any finding; prints the executions and their rate.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/setup.sh --fuzz
scripts/build.sh fuzz | tail -n 1
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
log="$work/fuzz.log"
status=0
build/fuzz/fuzz/orvantis-fuzz -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work" >"$log" 2>&1 || status=$?
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log"
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [ -e "$artifact" ] && { echo "finding: $(basename "$artifact")"; od -A d -t x1 "$artifact" | head -n 20; }
  done
  echo "fuzz: FAILED after ${runs:-?} executions"
  exit 1
fi
echo "fuzz: ${runs} executions in ${seconds} s (${rate} per second), no findings"
