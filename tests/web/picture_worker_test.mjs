// The pictures' worker, run in node as the page runs it: a worker's scope
// whose reads of a Blob are synchronous, here a test's file of bytes. Each
// picture is asked for as the page asks (a "picture" message), and its
// pixels, sizes, notes and words are what comes back.
//   node --test tests/web/picture_worker_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { END, NOTE, be, bytes, chunk, headerChunk, tag } from "./midi_bytes.mjs";

const posted = [];
globalThis.self = { postMessage: (message) => posted.push(message), addEventListener() {} };
// The worker reads a slice of its file at a time: here a file's slice is its bytes.
globalThis.FileReaderSync = class {
  readAsArrayBuffer(slice) {
    return slice.buffer;
  }
};
await import("../../web/picture_worker.js");

const smf = (named, division, ...bodies) => bytes(headerChunk(1, named, division), bodies.flatMap((body) => chunk("MTrk", body)));
const fileOf = (data) => ({ size: data.length, slice: (start, end) => data.slice(start, end) });

// The page's picture of `data`: as high as the page draws it, from 600 to 2,400 pixels wide at 16 a second.
function pictured(data, { width = 600, widest = 2400, perSecond = 16, height = 96 } = {}) {
  posted.length = 0;
  self.onmessage({ data: { kind: "picture", id: 7, file: fileOf(data), width, widest, perSecond, height } });
  assert.equal(posted.length, 1);
  const [picture] = posted;
  assert.deepEqual([picture.kind, picture.id], ["picture", 7]);
  return { ...picture, pixels: new Uint8Array(picture.pixels) };
}

// The pixels that are not 0, as [channel + 1, top, bottom, left, right] boxes, row by row merged.
function boxes({ pixels, width, height }) {
  const found = [];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width;) {
      const value = pixels[y * width + x];
      let end = x + 1;
      while (end < width && pixels[y * width + end] === value) ++end;
      if (value !== 0) {
        const above = found.find((box) => box[0] === value && box[2] === y && box[3] === x && box[4] === end);
        if (above) ++above[2];
        else found.push([value, y, y + 1, x, end]);
      }
      x = end;
    }
  }
  return found;
}

test("a track's notes are drawn where they sound, each key a band with room between, in its channel", () => {
  // 96 ticks a beat at 120 beats a minute: a beat is half a second; the track ends at 2 s.
  const track = smf(1, 96, [
    0x00, 0xff, 0x01, 0x03, 0x41, 0x42, 0x43,  // a text of three bytes: no tempo
    0x00, 0xb0, 111, 0x00,  // the loop's start
    0x00, 0x90, 60, 0x40, 0x60, 0x80, 60, 0x40,  // channel 1, middle C, 0 to 0.5 s
    0x60, 0x93, 62, 0x40, 0x81, 0x40, 0x93, 62, 0x00,  // channel 4, D, 1 to 2 s (an off as a note on of velocity 0)
    0x00, 0x91, 61, 0x01, 0x00, 0x81, 61, 0x00,  // channel 2, C sharp, at 2 s for no time, as softly as may be
    0x00, 0x80, 60, 0x40, 0x00, 0x80, 70, 0x40,  // offs with no note held: nothing
    ...END,
  ]);
  const picture = pictured(track);
  assert.deepEqual(
    { width: picture.width, height: picture.height, duration: picture.duration, channels: picture.channels,
      low: picture.low, high: picture.high, notes: picture.notes, words: picture.words, parsed: picture.parsed },
    { width: 600, height: 96, duration: 2, channels: { 0: 1, 1: 1, 3: 1 }, low: 60, high: 62, notes: 3, words: [],
      parsed: true });
  // Five rows of 19.2 pixels, from key 63 at the top to 59; each note a pixel short of its row's end.
  assert.deepEqual(boxes(picture).sort((a, b) => a[1] - b[1]), [
    [4, 19, 37, 300, 600],
    [2, 38, 56, 597, 600],  // at least 3 pixels wide, and inside the picture
    [1, 57, 75, 0, 150],
  ]);
  const about = new Map(picture.about);
  assert.deepEqual([about.get("Length"), about.get("Text"), about.get("Loop")],
                   ["0:02.0 to its last note, 0:02.0 to its end", "ABC", "from 0:00.0 to its last event"]);
});

test("the highest and lowest keys each have a row, however thin, and channel 16 is drawn too", () => {
  // 128 rows in 96 pixels: the top key's row is the first, the bottom key's the last.
  const picture = pictured(smf(1, 96, [0x00, 0x9f, 127, 0x40, 0x00, 0x90, 0, 0x40, 0x60, 0x8f, 127, 0x40,
                                       0x00, 0x80, 0, 0x40, ...END]));
  assert.deepEqual([picture.low, picture.high, picture.channels], [0, 127, { 0: 1, 15: 1 }]);
  assert.deepEqual(boxes(picture), [[16, 0, 1, 0, 600], [1, 95, 96, 0, 600]]);
});

test("a picture is 16 pixels a second, from its view's width to its widest", () => {
  // One tick a beat at the slowest tempo, 16.777215 s a tick.
  const lasting = (ticks) => smf(1, 1, [0x00, 0xff, 0x51, 0x03, 0xff, 0xff, 0xff, 0x00, 0x90, 60, 0x40,
                                        ticks, 0x80, 60, 0x40, ...END]);
  for (const [ticks, width] of [[1, 600], [3, 806], [9, 2400]]) {
    const picture = pictured(lasting(ticks));
    assert.equal(picture.width, width, `${ticks} ticks`);
    assert.deepEqual(boxes(picture).map((box) => [box[3], box[4]]), [[0, width]], `${ticks} ticks: the note spans it`);
  }
});

test("a picture's clock takes every chunk's tempo changes, and its length the longest chunk", () => {
  // The first chunk sets a tempo of a second a beat at its start; the second's notes follow it.
  const track = smf(2, 96, [0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40, ...END],
                    [0x00, 0x95, 70, 0x40, 0x81, 0x40, 0x85, 70, 0x40, ...END]);
  const picture = pictured(track);
  assert.deepEqual([picture.duration, picture.channels, picture.notes], [2, { 5: 1 }, 1]);
  assert.equal(new Map(picture.about).get("Tempo"), "60 BPM");
  // A tempo change of two bytes is not read: the next event's byte is no part of it.
  const short = pictured(smf(1, 96, [0x00, 0xff, 0x51, 0x02, 0x0f, 0x42, 0x60, 0x90, 60, 0x40, 0x60, 0x80, 60, 0x40, ...END]));
  assert.equal(short.duration, 1);
});

test("notes that all sound at the track's start for no time are drawn at its left edge", () => {
  const picture = pictured(smf(1, 96, [0x00, 0x90, 60, 0x40, 0x00, 0x80, 60, 0x40, ...END]));
  assert.deepEqual([picture.duration, boxes(picture).map((box) => [box[3], box[4]])], [0, [[0, 3]]]);
});

test("a chunk that does not parse is said and gives no notes; the others are drawn", () => {
  // The first chunk's note comes before its fault, where the picture would show it, and is not drawn either.
  const track = smf(3, 96, [0x00, 0x91, 64, 0x40, 0x30, 0x81, 64, 0x40, 0x00, 0xf1],
                    [0x30, 0x92, 64, 0x40, 0x30, 0x82, 64, 0x40, ...END], [0x00, 0x3c, 0x40]);
  const picture = pictured(track);
  assert.deepEqual([picture.channels, picture.notes, picture.low, picture.high, picture.words],
                   [{ 2: 1 }, 1, 64, 64, ["Track chunk 1 of 3 does not parse: the track holds a byte that starts no MIDI event.",
                                          "Track chunk 3 of 3 does not parse: an event of the track has no status " +
                                          "byte, and none before it to repeat."]]);
  assert.deepEqual(boxes(picture).map((box) => [box[0], box[3], box[4]]), [[3, 300, 600]]);
});

test("a note still held at its chunk's end ends there; a track without notes draws none", () => {
  const held = pictured(smf(1, 96, [0x00, 0x95, 100, 0x40, 0x81, 0x40, 0xff, 0x01, 0x00]));
  assert.deepEqual([held.duration, held.channels, held.low, held.high, boxes(held).map((box) => [box[0], box[3], box[4]])],
                   [1, { 5: 1 }, 100, 100, [[6, 0, 600]]]);
  // No more than 256 of a key and channel are held: the oldest ends as the next begins, on its own channel.
  const many = pictured(smf(1, 96, [...Array(257).fill([0x01, 0x93, 64, 0x40]).flat(), 0x60, 0xff, 0x01, 0x00]));
  assert.deepEqual([many.channels, many.notes], [{ 3: 257 }, 257]);
  const silent = pictured(smf(1, 96, [0x00, 0xc0, 0x05, 0x60, 0xff, 0x01, 0x00, ...END]));
  assert.deepEqual([silent.width, silent.duration, silent.notes, silent.low, silent.high, boxes(silent)],
                   [600, 0.5, 0, 127, 0, []]);
});

test("a picture is timed by a track's first 65,536 tempo changes, and says so where it has more", () => {
  const tempo = (microseconds) => [0x00, 0xff, 0x51, 0x03, microseconds >> 16, (microseconds >> 8) & 255, microseconds & 255];
  // The last change at tick 0 sets the pace: a second a beat where it counts.
  const ofTempi = (count) => smf(1, 1, [...Array(count - 1).fill(tempo(500000)).flat(), ...tempo(1000000),
                                        0x01, 0xff, 0x01, 0x00]);
  const most = pictured(ofTempi(65536));
  assert.deepEqual([most.duration, most.words], [1, []]);
  const more = pictured(ofTempi(65537));
  assert.deepEqual([more.duration, more.words], [0.5, ["The picture is timed by the track's first 65,536 tempo changes."]]);
});

test("a track whose header names no track chunk carries its chunks as bytes after its last", () => {
  const track = smf(0, 96, [0x00, 0x90, 60, 0x40, 0x60, 0x80, 60, 0x40, ...END]);
  const picture = pictured(track);
  assert.deepEqual([picture.notes, picture.words, picture.parsed],
                   [0, ["The track carries 20 bytes after its last chunk."], true]);
});

test("what of a track cannot be read is said, and a track that is no MIDI file is drawn as nothing", () => {
  const head = (named, length = 6) => headerChunk(1, named, 96, Array(length - 6).fill(0));
  const TUNE = [...NOTE, ...END];
  const notMidi = "This track does not parse as a MIDI file: ";
  for (const [what, data, words, parsed = true] of [
    ["a header chunk cut short", bytes(head(1).slice(0, 10)), [notMidi + "its header chunk is cut short after 10 bytes."], false],
    ["a header chunk a byte short", bytes(head(1).slice(0, 13)), [notMidi + "its header chunk is cut short after 13 bytes."], false],
    ["a header chunk of another kind", bytes(tag("RIFF"), head(1).slice(4), chunk("MTrk", TUNE)),
     [notMidi + "its header chunk is not one of a MIDI file."], false],
    ["a header chunk of 5 bytes", bytes(tag("MThd"), be(5), head(1).slice(8), chunk("MTrk", TUNE)),
     [notMidi + "its header chunk is not one of a MIDI file."], false],
    ["a header chunk of 8 bytes", bytes(head(1, 8), chunk("MTrk", TUNE)), []],
    ["a chunk's top cut short", bytes(head(1), chunk("MTrk", [], 4).slice(0, 5)),
     ["Track chunk 1 of 1 is cut short in its chunk header, after 5 bytes.",
      "The track ends after 0 track chunks of the 1 track chunk its header names."]],
    ["a chunk cut short", bytes(head(1), chunk("MTrk", TUNE, 20)), ["Track chunk 1 of 1 is cut short after 12 bytes (it claims 20 bytes)."]],
    ["bytes after the last chunk named", bytes(head(1), chunk("MTrk", TUNE), [1, 2, 3]),
     ["The track carries 3 bytes after its last chunk."]],
    ["fewer chunks than named, one of another kind among them", bytes(head(2), chunk("XFIH", [1, 2, 3]), chunk("MTrk", TUNE)),
     ["The track ends after 1 track chunk of the 2 track chunks its header names."]],
  ]) {
    const picture = pictured(data);
    assert.deepEqual([picture.words, picture.parsed], [words, parsed], what);
    if (!parsed) {
      assert.deepEqual([picture.width, picture.height, picture.pixels.length, boxes(picture)], [600, 96, 600 * 96, []], what);
    }
  }
});

test("a track is read for its picture up to 64 MiB, and the picture says how much it shows", () => {
  const MOST = 64 << 20;
  // A chunk of one meta event that runs to its end, `length` bytes in all.
  const metaChunk = (data, at, length) => {
    data.set([...tag("MTrk"), ...be(length), 0x00, 0xff, 0x7f, 0xff, 0xff, 0xff, 0x7f], at);
  };
  const header = headerChunk(1, 2, 96);
  // One chunk past the read.
  let data = new Uint8Array(MOST + 100);
  data.set(header);
  metaChunk(data, 14, MOST + 100 - 22);
  assert.deepEqual(pictured(data).words, ["The picture shows the first 67,108,842 bytes of track chunk 1 of 2 (67,108,942 bytes)."]);
  // The read ends inside the second chunk's top.
  data = new Uint8Array(MOST + 9);
  data.set(header);
  metaChunk(data, 14, MOST - 3 - 22);
  data.set([...chunk("MTrk", END)], MOST - 3);
  assert.deepEqual(pictured(data).words, ["The picture shows the track's first 67,108,864 bytes (of 67,108,873 bytes)."]);
  // The read ends exactly where the first chunk does.
  data = new Uint8Array(MOST + 12);
  data.set(header);
  metaChunk(data, 14, MOST - 22);
  data.set([...chunk("MTrk", END)], MOST);
  assert.deepEqual(pictured(data).words, ["The picture shows the track's first 67,108,864 bytes (of 67,108,876 bytes)."]);
});
