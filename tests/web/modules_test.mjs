// The page's modules that are plain code, run in node: the words of a share
// done and of a time, both sides of a worker's messages, the lines that sum
// up what a track holds, and the levels of a block of sound. How a track is
// read is midi_reading_test.mjs's.
//   node --test tests/web/modules_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

import { CEILING, RELEASE, fade, limit } from "../../web/block_levels.js";
import { EXTRACTION, serve, startWorker } from "../../web/protocol.js";
import { TrackSummary } from "../../web/track_summary.js";
import { clockTime, percent } from "../../web/words.js";
import { bytes } from "./midi_bytes.mjs";

test("a share done is whole percent, rounded down, and all of nothing", () => {
  for (const [done, total, share] of [[0, 10, 0], [0, 1, 0], [1, 3, 33], [2, 3, 66], [10, 10, 100], [0, 0, 100]]) {
    assert.equal(percent(done, total), share, `${done} of ${total}`);
  }
});

test("a time as a clock shows it, to the tenth, its seconds rounded before they are carried", () => {
  for (const [seconds, words] of [[0, "0:00.0"], [-3, "0:00.0"], [9.96, "0:10.0"], [59.5, "0:59.5"], [59.96, "1:00.0"],
                                  [60.5, "1:00.5"], [75.25, "1:15.3"], [3599.96, "60:00.0"]]) {
    assert.equal(clockTime(seconds), words, `${seconds} s`);
  }
});

test("a worker's side of its messages: its own kinds go out, and whatever fails goes out as a failure", async () => {
  const posted = [];
  const listeners = {};
  globalThis.self = { postMessage: (message) => posted.push(message),
                      addEventListener: (type, listener) => { listeners[type] = listener; } };
  const side = serve(EXTRACTION, {
    run: (message) => {
      if (message.refused) return Promise.reject(new TypeError("a read refused by the test"));
      throw new Error("a run refused by the test");
    },
  });
  side.post("report", { bytes: 1 });
  assert.deepEqual(posted.splice(0), [{ bytes: 1, kind: "report" }]);
  assert.throws(() => side.post("picture", {}), { message: "no message picture in the extraction protocol" });
  assert.deepEqual(posted, []);

  const unknown = "something failed that the page does not know (the details say what)";
  let prevented = 0;
  const event = (fields) => ({ ...fields, preventDefault: () => ++prevented });
  self.onmessage({ data: { kind: "picture" } });
  self.onmessage({ data: null });
  self.onmessage({ data: { kind: "run", id: 7 } });
  side.stage = "zip";
  self.onmessage({ data: { kind: "run", refused: true } });
  await new Promise((resolve) => setTimeout(resolve, 0));
  listeners.error(event({ error: new RangeError("an uncaught error of the test") }));
  listeners.error(event({ message: "an uncaught error's words" }));
  side.stage = null;
  listeners.unhandledrejection(event({ reason: "a rejection of the test" }));
  assert.deepEqual(posted, [
    { kind: "failure", stage: "message", text: unknown, detail: "a message of no known kind (picture)" },
    { kind: "failure", stage: "message", text: unknown, detail: "a message of no known kind (undefined)" },
    { kind: "failure", stage: "run", text: unknown, detail: "a run refused by the test", id: 7 },
    { kind: "failure", stage: "zip", text: unknown, detail: "TypeError: a read refused by the test" },
    { kind: "failure", stage: "zip", text: unknown, detail: "RangeError: an uncaught error of the test" },
    { kind: "failure", stage: "zip", text: unknown, detail: "an uncaught error's words" },
    { kind: "failure", stage: "worker", text: unknown, detail: "a rejection of the test" },
  ]);
  assert.equal(prevented, 3, "none of the uncaught ones left for the console as well");
  delete globalThis.self;
});

test("the page's side of a worker: one address for each source, its messages sent, and its failures said", async () => {
  const made = [];
  const sources = [];
  const createObjectURL = URL.createObjectURL;
  URL.createObjectURL = (blob) => {
    sources.push(blob);
    return "blob:" + sources.length;
  };
  globalThis.Worker = class {
    constructor(address) {
      Object.assign(this, { address, posted: [], ended: false });
      made.push(this);
    }
    postMessage(message, transfer) {
      this.posted.push([message, transfer]);
    }
    terminate() {
      this.ended = true;
    }
  };
  try {
    const failures = [];
    const reports = [];
    const handlers = { failure: (failure) => failures.push(failure), report: (message) => reports.push(message) };
    let stage = "run";
    const worker = startWorker("// source A", EXTRACTION, handlers, () => stage);
    startWorker("// source A", EXTRACTION, handlers);
    startWorker("// source B", EXTRACTION, handlers);
    assert.deepEqual(made.map((made) => made.address), ["blob:1", "blob:1", "blob:2"]);
    assert.deepEqual([sources[0].type, await sources[0].text(), await sources[1].text()],
                     ["text/javascript", "// source A", "// source B"]);

    const buffer = new ArrayBuffer(4);
    worker.send("run", { archive: "the archive" }, [buffer]);
    assert.deepEqual(made[0].posted, [[{ archive: "the archive", kind: "run" }, [buffer]]]);
    assert.throws(() => worker.send("report"), { message: "no message report in the extraction protocol" });
    made[0].onmessage({ data: { kind: "report", bytes: 1 } });
    assert.deepEqual(reports, [{ kind: "report", bytes: 1 }]);

    let prevented = 0;
    const preventDefault = () => ++prevented;
    const unknown = "something failed that the page does not know (the details say what)";
    made[0].onerror({ message: "a script error of the test", preventDefault });
    made[0].onerror({ message: "", preventDefault });
    stage = "zip";
    made[0].onmessageerror({});
    assert.deepEqual([failures, prevented], [[
      { stage: "run", text: unknown, detail: "a script error of the test" },
      { stage: "run", text: unknown, detail: "the worker stopped on an error" },
      { stage: "zip", text: unknown, detail: "a message from the worker could not be read" },
    ], 2]);
    assert.equal(made[0].ended, false);
    worker.stop();
    assert.deepEqual(made.map((made) => made.ended), [true, false, false]);
  } finally {
    URL.createObjectURL = createObjectURL;
    delete globalThis.Worker;
  }
});

// A summary of the events `visit(summary)` hands it, as a map of its lines,
// at a tick a second.
function summed(visit, { duration = 10, notes = 0, named = 1, held = 1 } = {}) {
  const summary = new TrackSummary();
  visit(summary);
  return new Map(summary.lines((tick) => tick, duration, notes, named, held));
}
const latin = (words) => [...words].map((character) => character.charCodeAt(0));
const meta = (summary, type, values, tick = 0) => summary.meta(tick, type, bytes(values), 0, values.length);

test("a track's summary: what it always says, from a track that holds nothing", () => {
  assert.deepEqual([...summed(() => {}, { duration: 75.25, notes: 12345, named: 3, held: 1234 })], [
    ["Length", "0:00.0 to its last note, 1:15.3 to its end"],
    ["Tempo", "120 BPM (none given)"],
    ["Notes", "12,345"],
    ["Resets", "none"],
    ["Track chunks", "3 named, 1,234 held"],
  ]);
});

test("a track's summary: its tempi, time signatures and keys", () => {
  for (const [what, visit, line, words] of [
    ["one tempo", (s) => meta(s, 0x51, [0x07, 0xa1, 0x20]), "Tempo", "120 BPM"],
    ["two tempi", (s) => [[0x0f, 0x42, 0x40], [0x07, 0xa1, 0x20]].forEach((t) => meta(s, 0x51, t)),
     "Tempo", "60 to 120 BPM (2 tempi)"],
    ["three tempi", (s) => [[0x0f, 0x42, 0x40], [0x07, 0xa1, 0x20], [0x0f, 0x42, 0x40]].forEach((t) => meta(s, 0x51, t)),
     "Tempo", "60 to 120 BPM (3 tempi)"],
    ["a tempo of 258 microseconds a beat", (s) => meta(s, 0x51, [0x00, 0x01, 0x02]), "Tempo", "232558 BPM"],
    ["a tempo of 66,051 microseconds a beat", (s) => meta(s, 0x51, [0x01, 0x02, 0x03]), "Tempo", "908 BPM"],
    ["a tempo of no microseconds a beat", (s) => meta(s, 0x51, [0, 0, 0]), "Tempo", "60000000 BPM"],
    ["a tempo too short to read", (s) => meta(s, 0x51, [0x07, 0xa1]), "Tempo", "120 BPM (none given)"],
    ["two time signatures", (s) => { meta(s, 0x58, [6, 3, 24, 8]); meta(s, 0x58, [4, 2, 24, 8]); },
     "Time signature", "6/8, then 1 change"],
    ["three time signatures", (s) => [[6, 3], [4, 2], [2, 1]].forEach((t) => meta(s, 0x58, t)),
     "Time signature", "6/8, then 2 changes"],
    ["a denominator past 2 to the 16th", (s) => meta(s, 0x58, [3, 40]), "Time signature", "3/65536"],
    ["a time signature too short to read", (s) => meta(s, 0x58, [3]), "Time signature", undefined],
    ["seven flats", (s) => meta(s, 0x59, [0xf9, 0]), "Key", "C\u266d major"],
    ["seven sharps, minor", (s) => meta(s, 0x59, [7, 1]), "Key", "A\u266f minor"],
    ["no sharps, minor, then a change", (s) => { meta(s, 0x59, [0, 1]); meta(s, 0x59, [1, 0]); },
     "Key", "A minor, then 1 change"],
    ["eight sharps, no key", (s) => meta(s, 0x59, [8, 0]), "Key", undefined],
    ["eight flats, no key", (s) => meta(s, 0x59, [0xf8, 0]), "Key", undefined],
    ["a key too short to read", (s) => meta(s, 0x59, [1]), "Key", undefined],
  ]) {
    assert.equal(summed(visit).get(line), words, what);
  }
});

test("a track's summary: names and texts as Latin-1, control bytes as dots, cut at 60 characters, 8 of each", () => {
  const sixty = "x".repeat(60);
  for (const [what, visit, line, words] of [
    ["a name with control bytes", (s) => meta(s, 0x03, [0x41, 0x1f, 0x20, 0x7e, 0x7f, 0x9f, 0xa0, 0xe9]),
     "Track names", "A\u00b7 ~\u00b7\u00b7\u00a0\u00e9"],
    ["a text of 60 characters", (s) => meta(s, 0x01, latin(sixty)), "Text", sixty],
    ["a text of 61 characters", (s) => meta(s, 0x01, latin(sixty + "y")), "Text", sixty + "\u2026"],
    ["nine names", (s) => { for (let n = 1; n <= 9; ++n) meta(s, 0x03, latin("N" + n)); },
     "Track names", "N1 / N2 / N3 / N4 / N5 / N6 / N7 / N8"],
    ["nine texts", (s) => { for (let n = 1; n <= 9; ++n) meta(s, 0x01, latin("T" + n)); },
     "Text", "T1 / T2 / T3 / T4 / T5 / T6 / T7 / T8"],
  ]) {
    assert.equal(summed(visit).get(line), words, what);
  }
});

test("a track's summary: its loop, from controller 111 or a marker, to a marker or its last event", () => {
  for (const [what, visit, words] of [
    ["controller 111 at 0, to its last event", (s) => s.control(0, 111, 0), "from 0:00.0 to its last event"],
    ["controller 111 at 2, a marker at 5", (s) => { s.control(2, 111, 0); meta(s, 0x06, latin("loopEnd"), 5); },
     "from 0:02.0 to 0:05.0"],
    ["markers in other letters and spaces", (s) => { meta(s, 0x06, latin(" LoopStart "), 1); meta(s, 0x06, latin("LOOPEND"), 4); },
     "from 0:01.0 to 0:04.0"],
    ["a \"start\" marker", (s) => meta(s, 0x06, latin("start"), 3), "from 0:03.0 to its last event"],
    ["a loop's end alone", (s) => meta(s, 0x06, latin("loopEnd"), 6), "from 0:00.0 to 0:06.0"],
    ["controller 111 at another value, controller 110, other markers", (s) => {
      s.control(2, 111, 1); s.control(2, 110, 0); meta(s, 0x06, latin("loop"), 3); meta(s, 0x06, latin("end"), 4);
    }, undefined],
  ]) {
    assert.equal(summed(visit).get("Loop"), words, what);
  }
  const summary = new TrackSummary();
  [4, 9, 7].forEach((end) => summary.note(end));
  assert.equal(new Map(summary.lines((tick) => tick, 10, 3, 1, 1)).get("Length"), "0:09.0 to its last note, 0:10.0 to its end");
});

test("a track's summary: the resets it sends, by their SysEx", () => {
  for (const [what, body, words] of [
    ["GM", [0x7e, 0x7f, 0x09, 0x01], "GM"],
    ["GM2", [0x7e, 0x10, 0x09, 0x03], "GM2"],
    ["GM off", [0x7e, 0x7f, 0x09, 0x02], "none"],
    ["GS", [0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7f, 0x00, 0x41], "GS"],
    ["another GS parameter", [0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7e, 0x00, 0x42], "none"],
    ["XG on device 3", [0x43, 0x13, 0x4c, 0x00, 0x00, 0x7e, 0x00], "XG"],
    ["XG's dump, not a parameter change", [0x43, 0x03, 0x4c, 0x00, 0x00, 0x7e, 0x00], "none"],
    ["another XG parameter, by its first address byte", [0x43, 0x13, 0x4c, 0x01, 0x00, 0x7e, 0x00], "none"],
    ["another XG parameter, by its second address byte", [0x43, 0x13, 0x4c, 0x00, 0x01, 0x7e, 0x00], "none"],
    ["MT-32", [0x41, 0x10, 0x16, 0x12, 0x7f, 0x00, 0x00, 0x01], "MT-32"],
    ["another model's", [0x41, 0x10, 0x17, 0x12, 0x7f, 0x00, 0x00, 0x01], "none"],
  ]) {
    // Past a byte before it, as the walk hands a SysEx's body.
    assert.equal(summed((s) => s.sysex(0, bytes([0xf0], body), 1, body.length)).get("Resets"), words, what);
  }
  const twice = summed((s) => {
    for (const body of [[0x41, 0x10, 0x16, 0x12, 0x7f], [0x7e, 0x7f, 0x09, 0x01], [0x41, 0x10, 0x16, 0x12, 0x7f]]) {
      s.sysex(0, bytes(body), 0, body.length);
    }
  });
  assert.equal(twice.get("Resets"), "MT-32, GM", "each reset once, in the order first sent");
});

test("a track's summary: the range of its first 4,096 tempi, and how many it has, up to 65,536", () => {
  const tempo = (microseconds) => [microseconds >> 16, (microseconds >> 8) & 255, microseconds & 255];
  // 120 beats a minute, but for one tempo at `at`.
  const tempi = (count, at, microseconds) => (s) => {
    for (let n = 0; n < count; ++n) meta(s, 0x51, tempo(n === at ? microseconds : 500000));
  };
  for (const [what, visit, words] of [
    ["60 BPM as the 4,096th", tempi(5000, 4095, 1000000), "60 to 120 BPM (5,000 tempi)"],
    ["240 BPM as the 4,096th", tempi(5000, 4095, 250000), "120 to 240 BPM (5,000 tempi)"],
    ["60 BPM as the 4,097th, not in the range", tempi(5000, 4096, 1000000), "120 BPM (5,000 tempi)"],
    ["240 BPM as the 4,097th, not in the range", tempi(5000, 4096, 250000), "120 BPM (5,000 tempi)"],
    ["70,000 tempi, counted to 65,536", tempi(70000, -1, 0), "120 BPM (65,536 tempi)"],
  ]) {
    assert.equal(summed(visit).get("Tempo"), words, what);
  }
});

test("a looped track fades from its fade's start to silence over 8 s of its own time, at any speed", () => {
  const ones = (length) => [new Float32Array(length).fill(1), new Float32Array(length).fill(-1)];
  for (const [what, state, played, gains] of [
    ["a sample a second", { loop: {}, speed: 1, synth: { sampleRate: 1 }, fadeFrom: 10 }, 9,
     [1, 1, 7 / 8, 6 / 8, 5 / 8, 4 / 8, 3 / 8, 2 / 8, 1 / 8, 0, 0]],
    ["at twice the pace", { loop: {}, speed: 2, synth: { sampleRate: 1 }, fadeFrom: 10 }, 10, [1, 6 / 8, 4 / 8, 2 / 8, 0, 0]],
    ["from inside the fade", { loop: {}, speed: 1, synth: { sampleRate: 1 }, fadeFrom: 10 }, 12, [6 / 8, 5 / 8, 4 / 8]],
    ["before its fade", { loop: {}, speed: 1, synth: { sampleRate: 2 }, fadeFrom: 10 }, 8, [1, 1, 1, 1, 1]],
    ["without end", { loop: {}, endless: true, speed: 1, synth: { sampleRate: 1 }, fadeFrom: 10 }, 12, [1, 1, 1]],
    ["not looped", { loop: null, speed: 1, synth: { sampleRate: 1 }, fadeFrom: 10 }, 12, [1, 1, 1]],
  ]) {
    const [left, right] = ones(gains.length);
    fade(left, right, state, played);
    assert.deepEqual([...left], gains, what);
    assert.deepEqual([...right], gains.map((gain) => -gain), what);
  }
});

test("the limiter keeps every block under its ceiling and lets the gain back up a step a block", () => {
  const block = (...samples) => [Float32Array.from(samples), Float32Array.from(samples, (sample) => -sample / 2)];
  const near = (got, wanted, what) => assert.ok(Math.abs(got - wanted) < 1e-6, `${what}: ${got}, not ${wanted}`);
  const state = { gain: 1 };
  // Under the ceiling at full gain: as it is.
  let [left, right] = block(0.5, -0.25, 0.75);
  assert.equal(limit(left, right, state), 0.75);
  assert.deepEqual([[...left], [...right], state.gain], [[0.5, -0.25, 0.75], [-0.25, 0.125, -0.375], 1]);
  // Twice the ceiling, on the right: turned down at once, to the ceiling.
  [right, left] = block(-1.96, 0.98, 0.49);
  const peak = limit(left, right, state);
  near(state.gain, 0.5, "the gain");
  near(peak, CEILING, "the block's peak");
  assert.ok([...left, ...right].every((sample) => Math.abs(sample) <= CEILING + 1e-6));
  // Quiet again: the gain rises across the block from where it was, by one step.
  [left, right] = block(0.5, 0.5, 0.5, 0.5);
  limit(left, right, state);
  near(state.gain, 0.5 * RELEASE, "the gain a step up");
  near(20 * Math.log10(RELEASE), 1, "a step, in decibels");
  [...left].forEach((sample, i) => near(sample, 0.5 * (0.5 + ((0.5 * RELEASE - 0.5) * i) / 4), `sample ${i}`));
  // Silence: nothing to keep under, and the gain goes on rising, to 1 at the most.
  for (let blocks = 0; blocks < 20; ++blocks) {
    [left, right] = block(0, 0);
    assert.equal(limit(left, right, state), 0);
  }
  assert.equal(state.gain, 1);
  // A step that reaches 1 still rises across its block.
  state.gain = 0.96;
  [left, right] = block(0.5, 0.5);
  limit(left, right, state);
  assert.deepEqual([[...left], state.gain], [[Math.fround(0.5 * 0.96), Math.fround(0.5 * 0.98)], 1]);
  // A block that the rising gain would take past the ceiling rises only as far as it may.
  state.gain = 0.9;
  [left, right] = block(0.1, 1);
  limit(left, right, state);
  near(state.gain, CEILING, "the gain that keeps it under");
});
