// How the page reads a track before it draws or plays it, run in node: the
// chunks a track holds, the events of a track chunk, the header's fields, a
// track's clock, the bounds a track must keep to be played, the copy of a
// track that the synthesizer is given, and the loop rule.
//   node --test tests/web/midi_reading_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { Refusal } from "../../web/known_failures.js";
import { fadeStart, loopOf, trackTime } from "../../web/loop_rule.js";
import { be32, chunks } from "../../web/midi_chunks.js";
import { NO_EVENT, NO_STATUS, clockOf, headerOf, tempoOf, walkTrack } from "../../web/midi_events.js";
import { boundedTrack } from "../../web/track_bounds.js";
import { END, NOTE, be, bytes, chunk, headerChunk, tag, vlq } from "./midi_bytes.mjs";

// The walk of `body`: what its visitor heard, and what it gave.
function walked(body, most) {
  const heard = [];
  const result = walkTrack(bytes(body), {
    channel: (tick, status, first, second) => heard.push(["channel", tick, status, first, second]),
    meta: (tick, type, track, at, length) => heard.push(["meta", tick, type, [...track.subarray(at, at + length)]]),
    sysex: (tick, track, at, length) => heard.push(["sysex", tick, [...track.subarray(at, at + length)]]),
  }, most);
  return { heard, ...result };
}

test("a track chunk's walk hears every kind of event at its tick, running status undone", () => {
  const body = [
    0x00, 0x90, 0x3c, 0x40,  // a note on, at 0
    0x60, 0x3e, 0x50,  // running status, 96 ticks on
    0x81, 0x00, 0xc5, 0x07,  // a delta of two bytes (128): a program change, one data byte
    0x80, 0x00, 0xd5, 0x22,  // a delta of 0 written in two bytes: channel pressure, one data byte
    0x05, 0xe1, 0x01, 0x40,  // a pitch bend, two data bytes
    0x02, 0xff, 0x03, 0x02, 0x41, 0x42,  // a track name
    0x00, 0xff, 0x06, 0x00,  // a marker of no bytes
    0x07, 0xf0, 0x03, 0x7e, 0x7f, 0xf7,  // a SysEx
    0x00, 0xf7, 0x00,  // an escape of no bytes
    ...END,
  ];
  assert.deepEqual(walked(body), {
    heard: [
      ["channel", 0, 0x90, 0x3c, 0x40], ["channel", 96, 0x90, 0x3e, 0x50], ["channel", 224, 0xc5, 0x07, 0],
      ["channel", 224, 0xd5, 0x22, 0], ["channel", 229, 0xe1, 0x01, 0x40], ["meta", 231, 0x03, [0x41, 0x42]],
      ["meta", 231, 0x06, []], ["sysex", 238, [0x7e, 0x7f, 0xf7]], ["sysex", 238, []], ["meta", 238, 0x2f, []],
    ],
    events: 10, lastTick: 238, end: body.length, cut: false, fault: null,
  });
  assert.deepEqual(walked([]), { heard: [], events: 0, lastTick: 0, end: 0, cut: false, fault: null }, "no events");
});

test("a track chunk's walk stops where an event runs past its end, or at a byte that starts none", () => {
  const NOTE = [0x10, 0x90, 0x3c, 0x40];  // a whole event at tick 16, 4 bytes
  for (const [what, rest, cut, fault] of [
    ["a delta cut short", [0x81], true, null],
    ["a delta and nothing after it", [0x10], true, null],
    ["a meta without its type", [0x00, 0xff], true, null],
    ["a meta's length cut short", [0x00, 0xff, 0x01, 0x81], true, null],
    ["a meta's bytes one short", [0x00, 0xff, 0x01, 0x03, 0x41, 0x42], true, null],
    ["a meta's bytes well short", [0x00, 0xff, 0x01, 0x05, 0x41], true, null],
    ["a SysEx's length cut short", [0x00, 0xf0, 0x81], true, null],
    ["a SysEx's bytes one short", [0x00, 0xf0, 0x03, 0x01, 0x02], true, null],
    ["a SysEx's bytes well short", [0x00, 0xf7, 0x05, 0x01], true, null],
    ["a note without its velocity", [0x00, 0x90, 0x3c], true, null],
    ["a program change without its program", [0x00, 0xc0], true, null],
    ["a status that starts no event", [0x00, 0xf1, 0x00], false, NO_EVENT],
    ["a status that starts no event, in the system's common range", [0x00, 0xf4], false, NO_EVENT],
  ]) {
    const { heard, ...result } = walked([...NOTE, ...rest]);
    assert.deepEqual([heard.length, result], [1, { events: 1, lastTick: 16, end: 4, cut, fault }], what);
  }
  // Without an event before it, a data byte has no status to repeat; a delta alone is still a cut.
  assert.deepEqual(walked([0x00, 0x3c, 0x40]), { heard: [], events: 0, lastTick: 0, end: 0, cut: false, fault: NO_STATUS });
  assert.deepEqual(walked([0x10]), { heard: [], events: 0, lastTick: 0, end: 0, cut: true, fault: null });
  // Data that ends exactly at the chunk's end is whole.
  for (const [what, body] of [["a meta", [0x00, 0xff, 0x01, 0x02, 0x41, 0x42]], ["a SysEx", [0x00, 0xf0, 0x02, 0x01, 0x02]]]) {
    const { cut, events, end } = walked(body);
    assert.deepEqual({ cut, events, end }, { cut: false, events: 1, end: body.length }, what);
  }
});

test("a track chunk's walk goes one event past the most it is asked for, and stops there", () => {
  const body = [0x00, 0x90, 0x3c, 0x40, 0x01, 0x3c, 0x00, 0x01, 0x3e, 0x40, 0x01, 0x3e, 0x00, ...END];
  const { heard, ...result } = walked(body, 2);
  assert.deepEqual([heard.length, result], [3, { events: 3, lastTick: 2, end: 10, cut: false, fault: null }]);
});

test("the header's fields, and a tempo's microseconds a beat", () => {
  assert.deepEqual(headerOf(bytes(headerChunk(0, 0, 0))), {
    format: 0, named: 0, ticksPerBeat: 0, framesPerSecond: 0, ticksPerFrame: 0 });
  const head = bytes(tag("MThd"), be(6), 0x01, 0x02, 0x03, 0x04, 0x05, 0x06);
  assert.deepEqual(headerOf(head), { format: 0x102, named: 0x304, ticksPerBeat: 0x506, framesPerSecond: 0, ticksPerFrame: 0 });
  head[12] = 0xe2;  // -30: 30 frames a second
  assert.deepEqual(headerOf(head), { format: 0x102, named: 0x304, ticksPerBeat: 0, framesPerSecond: 30, ticksPerFrame: 6 });
  assert.equal(tempoOf(bytes(0xff, 0x12, 0x34, 0x56, 0xff), 1), 0x123456);
});

test("a track's clock steps from tempo to tempo, given in any order, a later one at a tick taking its place", () => {
  // One tick a beat: a tempo of 2,000,000 microseconds a beat is 2 s a tick.
  const header = headerOf(bytes(headerChunk(1, 1, 1)));
  const clock = clockOf(header, [[10, 4e6], [0, 2e6], [6, 5e5], [11, 1e6], [3, 1e6], [11, 3e6], [11, 1e6]]);
  const expected = [0, 2, 4, 6, 7, 8, 9, 9.5, 10, 10.5, 11, 15, 16, 17];
  assert.deepEqual(expected.map((_, tick) => clock(tick)), expected);
  // SMPTE frames without ticks in them: a tick a second.
  assert.equal(clockOf(headerOf(bytes(headerChunk(0, 1, 0xe700))), [[0, 1e6]])(3), 3);
});

// A MIDI file's header chunk with this division (its two bytes).
const header = (divisionHigh, divisionLow) => headerOf(bytes(headerChunk(1, 2, (divisionHigh << 8) | divisionLow)));

test("a clock of ticks a beat follows the tempo changes, in any order", () => {
  const clock = clockOf(header(0, 96), [[192, 250000], [96, 1000000]]);
  // 120 beats a minute to tick 96, then 60, then 240.
  for (const [tick, seconds] of [[0, 0], [48, 0.25], [96, 0.5], [144, 1], [192, 1.5], [288, 1.75]]) {
    assert.equal(clock(tick), seconds, `tick ${tick}`);
  }
});

test("a division of no ticks a beat is taken as 96", () => {
  assert.equal(clockOf(header(0, 0), [])(96), 0.5);
});

test("a clock of SMPTE frames counts ticks of a frame", () => {
  // 25 frames a second (0xE7 is -25), 40 ticks a frame: 1,000 ticks a second.
  const smpte = header(0xe7, 40);
  assert.deepEqual([smpte.framesPerSecond, smpte.ticksPerFrame, smpte.ticksPerBeat], [25, 40, 0]);
  const clock = clockOf(smpte, [[0, 1000000]]);  // tempo changes do not count
  assert.equal(clock(1000), 1);
  assert.equal(clock(250), 0.25);
});

test("a track's chunks: where each is, its kind, the bytes it claims and those that are there", () => {
  assert.equal(be32(bytes(0xff, 0x89, 0xab, 0xcd, 0xef), 1), 0x89abcdef);
  const walk = (file) => {
    const asked = [];
    const found = [...chunks(file.subarray(0, 14), file.length, (start, end) => {
      asked.push(end - start);
      return file.subarray(start, end);
    })];
    return { found, asked };
  };
  let file = bytes(headerChunk(1, 3, 96), chunk("MTrk", [1, 2, 3, 4]), chunk("XFIH", [5, 6]), chunk("MTrk", [7, 8, 9], 10));
  assert.deepEqual(walk(file), {
    found: [{ at: 14, kind: "MTrk", length: 4, there: 4 }, { at: 26, kind: "XFIH", length: 2, there: 2 },
            { at: 36, kind: "MTrk", length: 10, there: 3 }],
    asked: [8, 8, 8],
  });
  // A header chunk longer than its fields: the chunks follow all of it. A file ending exactly after a chunk ends there.
  file = bytes(headerChunk(1, 1, 96, [0, 0]), chunk("MTrk", END));
  assert.deepEqual(walk(file).found, [{ at: 16, kind: "MTrk", length: 4, there: 4 }]);
  // A file that ends inside a chunk's top.
  for (const cut of [1, 7]) {
    file = bytes(headerChunk(1, 2, 96), chunk("MTrk", END), chunk("MTrk", END).slice(0, cut));
    assert.deepEqual(walk(file), { found: [{ at: 14, kind: "MTrk", length: 4, there: 4 }, { at: 26, cut }],
                                   asked: [8, cut] }, `cut after ${cut}`);
  }
});

// A track of one track chunk at one tick a beat and a tempo of a second a
// beat (a tick a second): its events after `first`, then a last one `seconds`
// on, in deltas of at most 2^28 - 1.
function lasting(seconds, first = [0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40]) {
  const body = [...first];
  for (let left = seconds; left > 0; left -= Math.min(left, 0x0fffffff)) {
    body.push(...vlq(Math.min(left, 0x0fffffff)), 0xff, 0x01, 0x00);
  }
  return bytes(headerChunk(0, 1, 1), chunk("MTrk", [...body, ...END]));
}
const refusedFor = (file) => {
  try {
    boundedTrack(file);
    return null;
  } catch (error) {
    assert.ok(error instanceof Refusal, String(error));
    return error.message;
  }
};
const HOUR = 3600;
const DAY = 24 * HOUR;

test("a track plays for at most 24 hours, and a longer one is refused with its length in words", () => {
  const upTo = ", and the page plays tracks of up to 24 hours";
  for (const [seconds, words] of [
    [DAY, null],
    [DAY + 1, "it would play for 24.0 hours" + upTo],
    [90160, "it would play for 25.0 hours" + upTo],
    [90200, "it would play for 25.1 hours" + upTo],
    [47.5 * HOUR, "it would play for 47.5 hours" + upTo],
    [48 * HOUR, "it would play for 2 days" + upTo],
    [100 * DAY, "it would play for 100 days" + upTo],
    [729.5 * DAY, "it would play for 730 days" + upTo],
    [730 * DAY, "it would play for 2 years" + upTo],
    [3652.5 * DAY, "it would play for 10 years" + upTo],
  ]) {
    assert.equal(refusedFor(lasting(seconds)), words, `${seconds} s`);
  }
});

test("a track's length follows each tempo change of three bytes or more, up to 65,536 of them", () => {
  const TOO_LONG = "it would play for 24.0 hours, and the page plays tracks of up to 24 hours";
  // 86,400 ticks: 12 hours at the tempo of no tempo change, 24.0 at a tempo just over a second a beat.
  const over = [0x0f, 0x42, 0x41];
  const tempo = (value) => [0x00, 0xff, 0x51, 0x03, value >> 16, (value >> 8) & 255, value & 255];
  for (const [what, first, words] of [
    ["a tempo of three bytes", [0x00, 0xff, 0x51, 0x03, ...over], TOO_LONG],
    ["a tempo of four bytes", [0x00, 0xff, 0x51, 0x04, ...over, 0x00], TOO_LONG],
    ["a tempo of two bytes, not read", [0x00, 0xff, 0x51, 0x02, 0x0f, 0x42], null],
    ["another meta of three bytes, no tempo", [0x00, 0xff, 0x7f, 0x03, ...over], null],
    ["the 65,536th tempo change", [...Array(65535).fill(tempo(500000)).flat(), ...tempo(1000001)], TOO_LONG],
    ["the 65,537th, past the most read", [...Array(65536).fill(tempo(500000)).flat(), ...tempo(1000001)], null],
  ]) {
    assert.equal(refusedFor(lasting(DAY, first)), words, what);
  }
});

test("a track plays with up to 256 track chunks and 2,000,000 events", () => {
  const ofChunks = (held, named) => bytes(headerChunk(1, named, 96), Array(held).fill(chunk("MTrk", END)).flat());
  assert.equal(boundedTrack(ofChunks(256, 300)).byteLength, 14 + 256 * 12);
  assert.equal(refusedFor(ofChunks(257, 300)),
               "it holds more than 256 track chunks (its header names 300), and the page plays tracks of up to 256");
  // Program changes, of running status after the first: two bytes an event, in two track chunks.
  const programChanges = (events) => {
    const body = new Uint8Array(2 * events + 1);
    body[1] = 0xc0;
    for (let at = 2; at < body.length; at += 2) body[at] = 0x05;
    return chunk("MTrk", body);
  };
  const ofEvents = (first, second) => bytes(headerChunk(1, 2, 96), programChanges(first), programChanges(second));
  assert.equal(refusedFor(ofEvents(1000000, 1000000)), null);
  assert.equal(refusedFor(ofEvents(1000000, 1000001)),
               "it holds 2,000,001 events, and the page plays tracks of up to 2,000,000");
});

// The chunks of the synthesizer's copy of a track, each [tag, body], its
// header's fields, and the bytes left after its last chunk.
function copied(buffer) {
  const copy = new Uint8Array(buffer);
  const view = new DataView(buffer);
  const found = [];
  let at = 8 + view.getUint32(4);
  for (; at + 8 <= copy.length; at += 8 + view.getUint32(at + 4)) {
    found.push([String.fromCharCode(...copy.subarray(at, at + 4)), [...copy.subarray(at + 8, at + 8 + view.getUint32(at + 4))]]);
  }
  return { headerLength: view.getUint32(4), format: view.getUint16(8), named: view.getUint16(10), chunks: found,
           after: copy.length - at };
}

test("the synthesizer's copy: a header of its three fields, the chunks named, each to its last whole event, closed", () => {
  for (const [what, file, chunks, format = 1] of [
    ["a whole file", bytes(headerChunk(1, 1, 96), chunk("MTrk", [...NOTE, ...END])), [["MTrk", [...NOTE, ...END]]]],
    ["a format 0 file of two track chunks, played as format 1",
     bytes(headerChunk(0, 2, 96), chunk("MTrk", [...NOTE, ...END]), chunk("MTrk", END)), [["MTrk", [...NOTE, ...END]], ["MTrk", END]]],
    ["a header that names three track chunks before two", bytes(headerChunk(1, 3, 96), chunk("MTrk", END), chunk("MTrk", END)),
     [["MTrk", END], ["MTrk", END]]],
    ["a chunk of another kind left out",
     bytes(headerChunk(1, 2, 96), chunk("XFIH", [1, 2, 3]), chunk("MTrk", END), chunk("MTrk", END)), [["MTrk", END], ["MTrk", END]]],
    ["a chunk cut inside an event, closed after its last whole one",
     bytes(headerChunk(0, 1, 96), chunk("MTrk", [...NOTE, 0x00, 0x90, 0x3e])), [["MTrk", [...NOTE, ...END]]], 0],
    ["a chunk without an end of track, closed", bytes(headerChunk(0, 1, 96), chunk("MTrk", NOTE)), [["MTrk", [...NOTE, ...END]]], 0],
    ["a header that names one track chunk before two", bytes(headerChunk(1, 1, 96), chunk("MTrk", NOTE), chunk("MTrk", END)),
     [["MTrk", [...NOTE, ...END]]]],
    ["a header chunk of 8 bytes", bytes(headerChunk(1, 1, 96, [7, 7]), chunk("MTrk", END)), [["MTrk", END]]],
    ["an empty track chunk", bytes(headerChunk(1, 1, 96), chunk("MTrk", [])), [["MTrk", END]]],
    ["an end of track that holds a byte, last", bytes(headerChunk(1, 1, 96), chunk("MTrk", [...NOTE, 0x00, 0xff, 0x2f, 0x01, 0x09])),
     [["MTrk", [...NOTE, 0x00, 0xff, 0x2f, 0x01, 0x09]]]],
    ["a chunk that ends inside a program change, before another", bytes(headerChunk(1, 2, 96), chunk("MTrk", [...NOTE, 0x00, 0xc0]),
                                                                         chunk("MTrk", END)),
     [["MTrk", [...NOTE, ...END]], ["MTrk", END]]],
    ["an end of track before the last event", bytes(headerChunk(1, 1, 96), chunk("MTrk", [...END, ...NOTE])),
     [["MTrk", [...END, ...NOTE, ...END]]]],
  ]) {
    assert.deepEqual(copied(boundedTrack(file)), { headerLength: 6, format, named: chunks.length, chunks, after: 0 }, what);
  }
});

test("a track that the page cannot play is refused", () => {
  // A delta of 0x0FFFFFFF ticks at 96 a beat and 120 beats a minute: about 388 hours.
  const long = [0x8f, 0xff, 0xff, 0x7f, 0x90, 0x3c, 0x40, ...END];
  for (const [what, file, words] of [
    ["no header chunk", bytes(chunk("MTrk", [])), /not one of a MIDI file/],
    ["a header chunk of 5 bytes", bytes(tag("MThd"), be(5), 0, 0, 0, 1, 0, 0x60, chunk("MTrk", END)), /not one of a MIDI file/],
    ["a division of 0 ticks a beat", bytes(headerChunk(0, 1, 0), chunk("MTrk", END)), /no ticks to a beat/],
    ["a division of 0 ticks a frame", bytes(headerChunk(0, 1, 0xe700), chunk("MTrk", END)), /no ticks to a frame/],
    ["no track chunk", bytes(headerChunk(1, 1, 96), chunk("XFIH", [1])), /no track chunk/],
    ["a track that would play for days", bytes(headerChunk(0, 1, 96), chunk("MTrk", long)), /would play for .* hours/],
  ]) {
    assert.match(String(refusedFor(file)), words, what);
  }
  assert.equal(refusedFor(bytes(headerChunk(1, 1, 96))), "it holds no track chunk");
  assert.equal(refusedFor(bytes(headerChunk(1, 1, 96)).subarray(0, 13)), "its header chunk is not one of a MIDI file");
});

test("the loop rule: a track's loop, where its fade begins, and its own time as it plays", () => {
  const midi = (start, end, firstNoteOn = 0, lastVoiceEventTick = 960) =>
    ({ loop: { start, end }, firstNoteOn, lastVoiceEventTick, midiTicksToSeconds: (tick) => tick / 96 });
  for (const [what, track, loop] of [
    ["a loop from 1 s to 4 s", midi(96, 384), { start: 1, end: 4 }],
    ["a loop from the first note to a marker", midi(0, 384), { start: 0, end: 4 }],
    ["a loop from a marker to the last event", midi(96, 960), { start: 1, end: 10 }],
    ["the library's loop when it finds none", midi(0, 960), null],
    ["a loop that ends where it starts", midi(96, 96), null],
    ["a loop that ends before it starts", midi(384, 96), null],
    ["no loop's end", midi(96, undefined), null],
  ]) {
    assert.deepEqual(loopOf(track), loop, what);
  }
  const loop = { start: 1, end: 4 };
  assert.equal(fadeStart(loop), 7, "the intro and two loops");
  for (const [played, time] of [[0.5, 0.5], [3.5, 3.5], [4, 1], [5.5, 2.5], [7, 1], [9.25, 3.25]]) {
    assert.equal(trackTime(loop, played), time, `${played} s played`);
  }
  assert.equal(trackTime(null, 9.25), 9.25, "no loop");
});
