// The pictures' worker: reads each track as a MIDI file and draws its notes
// by time and pitch into a picture as high as the page shows it and as wide as
// the track is long, each pixel its note's channel, which the page colours. protocol.js gives its messages; the build bundles this file
// into picture.js.
//
// A track is the archive's bytes from its "MThd" to its resource's end, so
// it may be cut short, name more chunks than it holds, or carry bytes after
// its chunks; and it is untrusted. Its chunks are read in one read of at
// most 64 MiB and walked in memory (midi_chunks.js), each track chunk's
// events walked apart (midi_events.js) so that what can be read is drawn and
// what cannot is said: once for the tempo map, the length, the notes and
// the keys, once more to draw each note as it ends. No event and no note is
// held, but the notes still sounding.
import { HEADER_TAG, TRACK_TAG, be32, chunks, tag } from "./midi_chunks.js";
import { MOST_TEMPI, TEMPO, clockOf, headerOf, tempoOf, walkTrack } from "./midi_events.js";
import { PICTURES, serve } from "./protocol.js";
import { TrackSummary } from "./track_summary.js";
import { count } from "./words.js";

// At most this many bytes of the track are read for one picture.
const MOST_READ = 64 << 20;
// At most this many notes of one key and channel are held at once.
const MOST_HELD = 256;
// A note is at least this many pixels wide.
const NARROWEST = 3;

const reader = new FileReaderSync();

function bytesOf(file, start, end) {
  return new Uint8Array(reader.readAsArrayBuffer(file.slice(start, end)));
}

// The track's header and its track chunks' bodies (views of one read), with
// sentences for what could not be read.
function read(file) {
  const words = [];
  const size = file.size;
  const bytes = bytesOf(file, 0, Math.min(size, MOST_READ));
  const head = bytes.subarray(0, 14);
  if (head.length < 14 || tag(head, 0) !== HEADER_TAG || be32(head, 4) < 6) {
    const why = head.length < 14 ? "its header chunk is cut short after " + count(head.length, "byte", "bytes")
                                 : "its header chunk is not one of a MIDI file";
    return { header: null, bodies: [], words: ["This track does not parse as a MIDI file: " + why + "."] };
  }
  const header = headerOf(head);
  const { named } = header;
  const bodies = [];
  let at = 8 + be32(head, 4);
  let readAll = true;
  for (const chunk of chunks(head, bytes.length, (start, end) => bytes.subarray(start, end))) {
    if (bodies.length === named) break;
    const ordinal = "Track chunk " + (bodies.length + 1).toLocaleString("en") + " of " + named.toLocaleString("en");
    if (chunk.cut !== undefined) {
      if (bytes.length < size) {
        readAll = false;
      } else {
        words.push(ordinal + " is cut short in its chunk header, after " + count(chunk.cut, "byte", "bytes") + ".");
      }
      at = size;
      break;
    }
    const { length, there } = chunk;
    at = chunk.at + 8 + length;
    if (chunk.kind !== TRACK_TAG) continue;  // a chunk of another kind: skipped, as a reader must
    bodies.push(bytes.subarray(chunk.at + 8, chunk.at + 8 + there));
    const inFile = Math.min(length, size - chunk.at - 8);
    if (there < inFile) {
      readAll = false;
      words.push("The picture shows the first " + count(there, "byte", "bytes") + " of " + ordinal.toLowerCase() +
                 " (" + count(inFile, "byte", "bytes") + ").");
    } else if (there < length) {
      words.push(ordinal + " is cut short after " + count(there, "byte", "bytes") + " (it claims " +
                 count(length, "byte", "bytes") + ").");
    }
  }
  if (!readAll || (at < size && at >= bytes.length)) {
    if (words.length === 0 || !words[words.length - 1].startsWith("The picture shows")) {
      words.push("The picture shows the track's first " + count(bytes.length, "byte", "bytes") + " (of " +
                 count(size, "byte", "bytes") + ").");
    }
  } else if (bodies.length < named && at >= size) {
    words.push("The track ends after " + count(bodies.length, "track chunk", "track chunks") + " of the " +
               count(named, "track chunk", "track chunks") + " its header names.");
  } else if (at < size) {
    words.push("The track carries " + count(size - at, "byte", "bytes") + " after its last chunk.");
  }
  return { header, bodies, words };
}

// The notes of one track chunk, paired note-on to note-off per channel and
// key (first on, first off; a note-on of velocity 0 is an off): calls
// `note(start, end, key, channel)` in ticks as each ends. A note still held
// at the chunk's last event ends there; where MOST_HELD notes of one key and
// channel are held, the oldest ends as the next begins. `others` hears the
// rest: `meta` and `sysex` as midi_events.js's walk calls them, and
// `control(tick, controller, value)`. Gives the walk's result.
function walkNotes(body, note, others = {}) {
  const held = new Map();
  const walked = walkTrack(body, {
    meta: others.meta,
    sysex: others.sysex,
    channel(tick, status, key, velocity) {
      const kind = status >> 4;
      if (kind === 0xb && others.control) others.control(tick, key, velocity);
      if (kind !== 8 && kind !== 9) return;
      const slot = (status & 15) * 128 + key;
      let starts = held.get(slot);
      if (kind === 9 && velocity > 0) {
        if (!starts) held.set(slot, (starts = []));
        if (starts.length === MOST_HELD) note(starts.shift(), tick, key, status & 15);
        starts.push(tick);
      } else if (starts && starts.length > 0) {
        note(starts.shift(), tick, key, status & 15);
      }
    },
  });
  for (const [slot, starts] of held) {
    for (const start of starts) note(start, walked.lastTick, slot % 128, slot >> 7);
  }
  return walked;
}

// A picture `height` pixels high, and wide by the track's length: `perSecond`
// pixels a second, but no narrower than `width` and no wider than `widest`.
function picture({ id, file, width: narrowest, widest, perSecond, height }) {
  const { header, bodies, words } = read(file);
  let width = narrowest;
  let pixels = new Uint8Array(width * height);
  const channels = {};
  let low = 127;
  let high = 0;
  let duration = 0;
  let notes = 0;
  let about = [];
  if (header) {
    // First the tempo map, each chunk's length, its notes per channel and
    // keys; a chunk that does not parse is said, and gives no notes.
    const changes = [];
    const ends = [];
    const summary = new TrackSummary();
    const faulty = new Set();
    let tempiLeftOut = false;
    bodies.forEach((body, index) => {
      const counted = new Array(16).fill(0);
      let [lowest, highest] = [127, 0];
      const tempi = [];
      const walked = walkNotes(body, (start, end, key, channel) => {
        ++counted[channel];
        lowest = Math.min(lowest, key);
        highest = Math.max(highest, key);
        summary.note(end);
      }, {
        meta(tick, type, bytes, at, length) {
          summary.meta(tick, type, bytes, at, length);
          if (type !== TEMPO || length < 3) return;
          if (changes.length + tempi.length < MOST_TEMPI) tempi.push([tick, tempoOf(bytes, at)]);
          else tempiLeftOut = true;
        },
        sysex: (...args) => summary.sysex(...args),
        control: (...args) => summary.control(...args),
      });
      if (walked.fault) {
        faulty.add(index);
        words.push("Track chunk " + (index + 1).toLocaleString("en") + " of " + header.named.toLocaleString("en") +
                   " does not parse: " + walked.fault + ".");
        return;
      }
      for (const change of tempi) changes.push(change);
      ends.push(walked.lastTick);
      counted.forEach((number, channel) => {
        if (number > 0) channels[channel] = (channels[channel] || 0) + number;
        notes += number;
      });
      low = Math.min(low, lowest);
      high = Math.max(high, highest);
    });
    if (tempiLeftOut) {
      words.push("The picture is timed by the track's first " + MOST_TEMPI.toLocaleString("en") + " tempo changes.");
    }
    const seconds = clockOf(header, changes);
    for (const tick of ends) duration = Math.max(duration, seconds(tick));
    about = summary.lines(seconds, duration, notes, header.named, bodies.length);
    width = Math.max(narrowest, Math.min(widest, Math.ceil(duration * perSecond)));
    // Each pixel's channel + 1 (0 where no note is): the page colours them.
    pixels = new Uint8Array(width * height);
    if (notes > 0) {
      // The keys from the lowest to the highest, with a key's room either
      // side; a note drawn over the last one of its key and channel is not
      // drawn again.
      const top = Math.min(127, high + 1);
      const rows = top - Math.max(0, low - 1) + 1;
      const span = duration > 0 ? duration : 1;
      const last = new Map();
      bodies.forEach((body, index) => {
        if (faulty.has(index)) return;
        walkNotes(body, (start, end, key, channel) => {
          const x0 = Math.min(width - NARROWEST, Math.floor((seconds(start) / span) * width));
          const x1 = Math.max(x0 + NARROWEST, Math.min(width, Math.ceil((seconds(end) / span) * width)));
          const slot = channel * 128 + key;
          if (last.get(slot) === x0 * 65536 + x1) return;
          last.set(slot, x0 * 65536 + x1);
          const y0 = Math.floor(((top - key) / rows) * height);
          const y1 = Math.max(y0 + 1, Math.floor(((top - key + 1) / rows) * height) - 1);
          for (let y = y0; y < y1 && y < height; ++y) {
            pixels.fill(channel + 1, y * width + x0, y * width + x1);
          }
        });
      });
    }
  }
  pictures.post("picture", { id, pixels: pixels.buffer, width, height, duration, channels, low, high, notes,
                             words, about, parsed: header !== null }, [pixels.buffer]);
}

const pictures = serve(PICTURES, { picture });
