// Where in the archive a run is, from its report's bytes as the program
// writes them and the track files it closes, run in node.
//   node --test tests/web/run_place_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { RunPlace } from "../../web/run_place.js";

// A place that has heard `text` (a report's lines, each ended CR LF) byte by byte.
function heard(text, place = new RunPlace()) {
  for (const byte of Buffer.from(text, "latin1")) place.byte(byte);
  return place;
}
const START = "Opening ORVANTIS.LFD for input.\r\nProper .LFD file structure so far . . .\r\nDirectory length:  512 \r\n";

test("a run's place: the directory's count, each entry line, and where an error end stopped", () => {
  for (const [what, report, closed, place] of [
    ["before the directory is read", "Opening ORVANTIS.LFD for input.\r\n", false, { entry: 0, name: null, entries: null }],
    ["with the directory read, before any entry", START + "Directory entries:  32 \r\n", false,
     { entry: 1, name: null, entries: 32 }],
    ["after an entry skipped", START + "Directory entries:  32 \r\nEntry 1 not a GMID file; skipping.\r\n", false,
     { entry: 2, name: null, entries: 32 }],
    ["while a track is written", START + "Directory entries:  32 \r\nProcessing entry 12 : GMIDMARCH  Length: 143 \r\n",
     false, { entry: 12, name: "MARCH", entries: 32 }],
    ["its track closed with nothing reported since", START + "Directory entries:  32 \r\n" +
     "Processing entry 12 : GMIDMARCH  Length: 143 \r\n", true, { entry: 13, name: null, entries: 32 }],
    ["its track closed after the error report", START + "Directory entries:  32 \r\n" +
     "Processing entry 7 : GMIDFANFARE  Length: 80 \r\nDisk full in module ORVANT2\r\n", true,
     { entry: 7, name: "FANFARE", entries: 32 }],
    ["a name with spaces and high bytes, read as code page 437", START + "Directory entries:  2 \r\n" +
     "Processing entry 2 : GMIDA B\x80\xe9  Length: 9 \r\n", false, { entry: 2, name: "A B\u00c7\u0398", entries: 2 }],
    ["after the last entry", START + "Directory entries:  1 \r\nEntry 1 not a GMID file; skipping.\r\n", false,
     { entry: 2, name: null, entries: 1 }],
  ]) {
    const at = heard(report);
    if (closed) at.fileClosed();
    assert.deepEqual(at.stoppedAt(), place, what);
  }
});

test("a run's place: a line is read only once it ends, carriage returns apart", () => {
  const first = START + "Directory entries:  32 \r\nProcessing entry 3 : GMIDTUNE  Length: 9 ";
  const place = heard(first);
  assert.deepEqual(place.stoppedAt(), { entry: 1, name: null, entries: 32 }, "a line not yet ended");
  heard("\n", place);
  assert.deepEqual(place.stoppedAt(), { entry: 3, name: "TUNE", entries: 32 }, "a line ended by LF alone");
  assert.equal(place.written, first.length + 1, "every byte counted, CRs too");
  // Another line before the close: the track's export did not end there.
  heard("Entry 4 not a GMID file; skipping.\r\n", place);
  place.fileClosed();
  assert.deepEqual(place.stoppedAt(), { entry: 5, name: null, entries: 32 });
});
