// What a track holds, said in a few lines beside its picture, gathered in
// the pictures' worker as it walks the track's events: its length to the
// last note and to its end, its tempi, time and key signatures, track names
// and text, its loop points (controller 111, "loopStart" and "loopEnd"
// markers), the resets it sends (GM, GS, XG, MT-32 SysEx) and how many track
// chunks its header names beside those it holds.
import { TEMPO } from "./midi_events.js";
import { clockTime, count } from "./words.js";

const TEXT = 0x01;
const TRACK_NAME = 0x03;
const MARKER = 0x06;
const TIME_SIGNATURE = 0x58;
const KEY_SIGNATURE = 0x59;
const LOOP_START_CONTROLLER = 111;
// At most this many names and texts are said, each up to TEXT_LENGTH characters.
const MOST_TEXTS = 8;
const TEXT_LENGTH = 60;
const MAJOR = ["C\u266d", "G\u266d", "D\u266d", "A\u266d", "E\u266d", "B\u266d", "F", "C", "G", "D", "A", "E", "B",
               "F\u266f", "C\u266f"];
const MINOR = ["A\u266d", "E\u266d", "B\u266d", "F", "C", "G", "D", "A", "E", "B", "F\u266f", "C\u266f", "G\u266f",
               "D\u266f", "A\u266f"];
// The resets, by the first bytes of their SysEx (after F0).
const RESETS = [
  ["GM", (b) => b[0] === 0x7e && b[2] === 0x09 && b[3] === 0x01],
  ["GM2", (b) => b[0] === 0x7e && b[2] === 0x09 && b[3] === 0x03],
  ["GS", (b) => b[0] === 0x41 && b[2] === 0x42 && b[3] === 0x12 && b[4] === 0x40 && b[5] === 0x00 && b[6] === 0x7f],
  ["XG", (b) => b[0] === 0x43 && (b[1] & 0xf0) === 0x10 && b[2] === 0x4c && b[3] === 0 && b[4] === 0 && b[5] === 0x7e],
  ["MT-32", (b) => b[0] === 0x41 && b[2] === 0x16 && b[3] === 0x12 && b[4] === 0x7f],
];

// A text event's bytes as text: each byte its Latin-1 character, a control
// byte a middle dot, cut at TEXT_LENGTH.
function text(bytes, at, length) {
  let words = "";
  for (let i = at; i < at + Math.min(length, TEXT_LENGTH); ++i) {
    words += bytes[i] < 0x20 || (bytes[i] >= 0x7f && bytes[i] < 0xa0) ? "\u00b7" : String.fromCharCode(bytes[i]);
  }
  return length > TEXT_LENGTH ? words + "\u2026" : words;
}

export class TrackSummary {
  constructor() {
    this.tempi = [];  // beats a minute, each change
    this.times = [];
    this.keys = [];
    this.names = [];
    this.texts = [];
    this.resets = new Set();
    this.loop = { start: null, end: null };  // ticks
    this.lastNote = 0;  // ticks
  }

  // The visitor's calls for midi_events.js's walk.
  meta(tick, type, bytes, at, length) {
    if (type === TEMPO && length >= 3 && this.tempi.length < 65536) {
      this.tempi.push(60e6 / Math.max(1, (bytes[at] << 16) | (bytes[at + 1] << 8) | bytes[at + 2]));
    } else if (type === TIME_SIGNATURE && length >= 2) {
      this.times.push(bytes[at] + "/" + 2 ** Math.min(bytes[at + 1], 16));
    } else if (type === KEY_SIGNATURE && length >= 2) {
      const sharps = ((bytes[at] + 128) % 256) - 128;
      if (sharps >= -7 && sharps <= 7) this.keys.push((bytes[at + 1] ? MINOR : MAJOR)[sharps + 7] +
                                                      (bytes[at + 1] ? " minor" : " major"));
    } else if (type === TRACK_NAME && this.names.length < MOST_TEXTS) {
      this.names.push(text(bytes, at, length));
    } else if (type === TEXT && this.texts.length < MOST_TEXTS) {
      this.texts.push(text(bytes, at, length));
    } else if (type === MARKER) {
      const marker = text(bytes, at, length).trim().toLowerCase();
      if (marker === "loopstart" || marker === "start") this.loop.start = tick;
      if (marker === "loopend") this.loop.end = tick;
    }
  }

  sysex(tick, bytes, at, length) {
    const body = bytes.subarray(at, at + length);
    for (const [name, matches] of RESETS) if (matches(body)) this.resets.add(name);
  }

  control(tick, controller, value) {
    if (controller === LOOP_START_CONTROLLER && value === 0) this.loop.start = tick;
  }

  note(end) {
    this.lastNote = Math.max(this.lastNote, end);
  }

  // The summary as [what, words] lines, times by the track's clock
  // `seconds(tick)`.
  lines(seconds, duration, notes, named, held) {
    const lines = [["Length", clockTime(seconds(this.lastNote)) + " to its last note, " + clockTime(duration) +
                    " to its end"]];
    const changes = (list) => (list.length > 1 ? ", then " + count(list.length - 1, "change", "changes") : "");
    if (this.tempi.length > 0) {
      const [low, high] = [Math.min(...this.tempi.slice(0, 4096)), Math.max(...this.tempi.slice(0, 4096))];
      lines.push(["Tempo", (low === high ? Math.round(low) : Math.round(low) + " to " + Math.round(high)) + " BPM" +
                  (this.tempi.length > 1 ? " (" + count(this.tempi.length, "tempo", "tempi") + ")" : "")]);
    } else {
      lines.push(["Tempo", "120 BPM (none given)"]);
    }
    if (this.times.length > 0) lines.push(["Time signature", this.times[0] + changes(this.times)]);
    if (this.keys.length > 0) lines.push(["Key", this.keys[0] + changes(this.keys)]);
    if (this.names.length > 0) lines.push(["Track names", this.names.join(" / ")]);
    if (this.texts.length > 0) lines.push(["Text", this.texts.join(" / ")]);
    if (this.loop.start !== null || this.loop.end !== null) {
      lines.push(["Loop", "from " + clockTime(seconds(this.loop.start || 0)) + " to " +
                  (this.loop.end === null ? "its last event" : clockTime(seconds(this.loop.end)))]);
    }
    lines.push(["Notes", notes.toLocaleString("en")]);
    lines.push(["Resets", this.resets.size > 0 ? [...this.resets].join(", ") : "none"]);
    lines.push(["Track chunks", named.toLocaleString("en") + " named, " + held.toLocaleString("en") + " held"]);
    return lines;
  }
}
