#!/usr/bin/env bash
# sample_maker_test.sh SAMPLE_MAKER...: make-sample-archive answers --help and
# refuses options, making no folder of their names; given a folder, it makes
# the sample archive there.
set -euo pipefail
maker=("$@")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "sample maker test: $*" >&2; exit 1; }
cd "$work"
"${maker[@]}" --help | grep -q '^usage: make-sample-archive FOLDER$' || fail "--help gives no usage"
for option in --hlep -v -; do
  status=0
  "${maker[@]}" "$option" 2>/dev/null || status=$?
  [ "$status" -eq 2 ] || fail "$option: exit status $status, not 2"
done
[ -z "$(ls -A)" ] || fail "an option made a folder: $(ls -A)"
"${maker[@]}" sample && [ -s sample/ORVANTIS.LFD ] || fail "no sample archive in the folder given"
echo "sample maker test: --help answers, options are refused, a folder gets the sample"
