#!/usr/bin/env bash
# midi_readers_test.sh PROGRAM SAMPLE_TOOL: extracts the sample archive and has
# two independent MIDI readers (mido and midicsv) read every track; the tracks
# must equal the generator's tunes byte for byte.
set -euo pipefail
program="$1"
sample_tool="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "MIDI readers test: $*" >&2; exit 1; }

"$sample_tool" "$work" >/dev/null
(cd "$work" && "$program" >/dev/null) || fail "the extractor failed"
count=0
for tune in "$work"/tunes/*.MID; do
  track="$work/$(basename "$tune")"
  cmp -s "$tune" "$track" || fail "$(basename "$track") differs from its tune"
  /usr/bin/python3 - "$track" <<'PY' || fail "mido cannot read $(basename "$track")"
import sys
import mido
song = mido.MidiFile(sys.argv[1])
notes = sum(1 for track in song.tracks for message in track if message.type == "note_on")
assert song.type in (0, 1) and notes > 0, (song.type, notes)
PY
  csv="$(midicsv "$track")" || fail "midicsv cannot read $(basename "$track")"
  grep -q ', Header, ' <<<"$csv" || fail "midicsv found no header in $(basename "$track")"
  grep -q ', Note_on_c, ' <<<"$csv" || fail "midicsv found no notes in $(basename "$track")"
  count=$((count + 1))
done
[ "$count" -ge 4 ] || fail "only $count tracks"
echo "MIDI readers test: $count tracks read by mido and midicsv, each equal to its tune"
