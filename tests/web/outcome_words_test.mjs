// What the page says of a run's end, and the report's bytes as text, run in
// node.
//   node --test tests/web/outcome_words_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { codePage437Text, streamText } from "../../web/code_page_437.js";
import { outcomeWords } from "../../web/outcome_words.js";

const latin = (text) => Uint8Array.from(Buffer.from(text, "latin1"));

test("the report's bytes as text: CR LF ends a line, control bytes are dots, the high half code page 437's", () => {
  assert.equal(codePage437Text(latin("A ~\x1f\x7f\x80\xe9\xfe\xff")), "A ~\u00b7\u00b7\u00c7\u0398\u25a0\u00a0");
  assert.equal(streamText(latin("one\r\ntwo\rthree\nfour\r\n\r\nlast")), "one\ntwo\u00b7three\u00b7four\n\nlast");
  assert.equal(streamText(latin("ends\r")), "ends\u00b7", "a CR at the end, with no LF after it");
  assert.equal(streamText(new Uint8Array(0)), "");
});

test("a run's end in words, for each exit status, with none, one and several tracks", () => {
  const report = (last) => latin("Opening ORVANTIS.LFD for input.\r\n" + last + "\r\n\r\n");
  const disk = report("Disk full in module ORVANT2  at address 0001:0002");
  const at = (entry, name, entries = 32) => ({ entry, name, entries });
  for (const [what, end, words] of [
    ["finished, no tracks", { status: 0, tracks: 0 }, "Finished: the archive holds no music resources, so no tracks were written."],
    ["finished, one track", { status: 0, tracks: 1 },
     "Finished: every music resource in the archive is ready to save as a MIDI file (1 track)."],
    ["finished, saved", { status: 0, tracks: 1200, saved: true },
     "Finished: every music resource in the archive was saved as a MIDI file (1,200 tracks)."],
    ["no archive", { status: 1, tracks: 0 }, "This file is not an archive of the kind this program reads (its signature " +
     "or its directory is not what such an archive has), so nothing was written."],
    ["an error before any entry", { status: 2, report: disk, at: at(0, null, null), tracks: 0 },
     "Stopped by an error before any entry of the archive was read: Disk full, as the end of the report says. " +
     "No track was written before it."],
    ["an error with no place", { status: 2, report: disk, at: null, tracks: 0 },
     "Stopped by an error before any entry of the archive was read: Disk full, as the end of the report says. " +
     "No track was written before it."],
    ["an error in an entry's header", { status: 2, report: disk, at: at(5, null), tracks: 1 },
     "Stopped by an error reading the header of entry 5: Disk full, as the end of the report says. Entry 5 and the " +
     "entries after it were not read. The 1 track written before it is complete and ready to save."],
    ["an error in a track", { status: 2, report: disk, at: at(7, "FANFARE"), tracks: 2, saved: true },
     "Stopped by an error at entry 7 (\u201cFANFARE\u201d): Disk full, as the end of the report says. The entries " +
     "after it were not read. The 2 tracks written before it are complete and saved."],
    ["an error after the last entry", { status: 2, report: disk, at: at(33, null), tracks: 1, saved: true },
     "Stopped by an error after the last entry: Disk full, as the end of the report says. The 1 track written " +
     "before it is complete and saved."],
    ["an error at the last entry", { status: 2, report: disk, at: at(32, null), tracks: 3 },
     "Stopped by an error reading the header of entry 32: Disk full, as the end of the report says. Entry 32 and " +
     "the entries after it were not read. The 3 tracks written before it are complete and ready to save."],
    ["an error whose report does not say it", { status: 2, report: report("in module ORVANT2"), at: at(0, null), tracks: 0 },
     "Stopped by an error before any entry of the archive was read, as the end of the report says. No track was " +
     "written before it."],
    ["no status", { status: null, tracks: 0 }, null],
  ]) {
    assert.equal(outcomeWords(end), words, what);
  }
});
