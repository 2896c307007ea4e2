// The pictures' worker: reads each track as a MIDI file (its events as the
// midi-file parser reads them) and draws its notes by time and pitch,
// coloured by channel, into a picture of the size the page shows. The build
// bundles this file with the parser into picture.js.
//
// A track is the archive's bytes from its "MThd" to its resource's end, so
// it may be cut short or carry bytes after its chunks: the chunks are walked
// here, each track chunk parsed apart, so that what can be read is drawn and
// what cannot is said.
//
// Page to worker:
//   picture  { id, file: Blob, width, height }   read and draw one track
// Worker to page:
//   picture  { id, pixels, width, height, duration, channels, low, high, notes, words, parsed }
//            the picture's RGBA pixels (an ArrayBuffer), the track's length in
//            seconds, its notes per channel ({ channel: count }), its lowest and
//            highest key, how many notes in all, what could not be read (a list of
//            sentences), and whether any of it parsed as MIDI
import { parseMidi } from "midi-file";

// At most this many bytes of track chunks are read for one picture.
const MOST_READ = 64 << 20;
// A colour for each of the 16 channels (the drums' channel, 10, in grey).
const COLOURS = [
  [0x1f, 0x77, 0xb4], [0xff, 0x7f, 0x0e], [0x2c, 0xa0, 0x2c], [0xd6, 0x27, 0x28],
  [0x94, 0x67, 0xbd], [0x8c, 0x56, 0x4b], [0xe3, 0x77, 0xc2], [0xbc, 0xbd, 0x22],
  [0x17, 0xbe, 0xcf], [0x7f, 0x7f, 0x7f], [0x39, 0x3b, 0x79], [0x63, 0x79, 0x39],
  [0x8c, 0x6d, 0x31], [0x84, 0x3c, 0x39], [0x7b, 0x41, 0x73], [0x31, 0x82, 0xbd],
];

const reader = new FileReaderSync();

function bytesOf(file, start, end) {
  return new Uint8Array(reader.readAsArrayBuffer(file.slice(start, end)));
}

function count(number, one, many) {
  return number.toLocaleString("en") + " " + (number === 1 ? one : many);
}

function text(bytes) {
  return String.fromCharCode(...bytes);
}

function be32(bytes, at) {
  return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
}

// A MIDI file of one chunk's bytes after a header of one track: what the
// parser is given for each track chunk.
function alone(header, body) {
  const file = new Uint8Array(14 + 8 + body.length);
  file.set([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, header[12], header[13]]);
  file.set([0x4d, 0x54, 0x72, 0x6b, body.length >>> 24, (body.length >> 16) & 0xff, (body.length >> 8) & 0xff,
            body.length & 0xff], 14);
  file.set(body, 22);
  return file;
}

// Whether an event that the parser read has every field a number or a
// string: one read past the bytes at hand has fields left undefined.
function whole(event) {
  for (const key in event) {
    const value = event[key];
    if (value === undefined || (typeof value === "number" && Number.isNaN(value))) return false;
  }
  return true;
}

// The track's chunks: the header's fields, the events of each track chunk
// read (with their absolute ticks), and sentences for what could not be read.
function read(file) {
  const words = [];
  const size = file.size;
  const head = bytesOf(file, 0, Math.min(size, 14));
  if (head.length < 14 || text(head.subarray(0, 4)) !== "MThd" || be32(head, 4) < 6) {
    const why = head.length < 14 ? "its header chunk is cut short after " + count(head.length, "byte", "bytes")
                                 : "its header chunk is not one of a MIDI file";
    return { header: null, tracks: [], words: ["This track does not parse as a MIDI file: " + why + "."] };
  }
  let header;
  try {
    header = parseMidi(head).header;
  } catch (error) {
    return { header: null, tracks: [], words: ["This track does not parse as a MIDI file: " + error + "."] };
  }
  const named = (head[10] << 8) | head[11];
  const tracks = [];
  let at = 8 + be32(head, 4);
  let bytesRead = 0;
  let chunks = 0;
  while (chunks < named && at < size) {
    const top = bytesOf(file, at, Math.min(size, at + 8));
    const ordinal = "Track chunk " + (chunks + 1).toLocaleString("en") + " of " + named.toLocaleString("en");
    if (top.length < 8) {
      words.push(ordinal + " is cut short in its chunk header, after " + count(top.length, "byte", "bytes") + ".");
      break;
    }
    const kind = text(top.subarray(0, 4));
    const length = be32(top, 4);
    const there = Math.min(length, size - at - 8);
    at += 8 + length;
    if (kind !== "MTrk") continue;  // a chunk of another kind: skipped, as a reader must
    ++chunks;
    const taken = Math.min(there, MOST_READ - bytesRead);
    bytesRead += taken;
    let events;
    try {
      events = parseMidi(alone(head, bytesOf(file, at - length, at - length + taken))).tracks[0] || [];
    } catch (error) {
      words.push(ordinal + " does not parse: " + error + ".");
      tracks.push([]);
      continue;
    }
    if (taken < there) {
      words.push("The picture shows the first " + count(taken, "byte", "bytes") + " of " +
                 ordinal.toLowerCase() + " (" + count(there, "byte", "bytes") + ").");
    } else if (there < length) {
      words.push(ordinal + " is cut short after " + count(there, "byte", "bytes") + " (it claims " +
                 count(length, "byte", "bytes") + ").");
    }
    if (taken < length && events.length > 0 && !whole(events[events.length - 1])) events.pop();
    tracks.push(events);
  }
  if (chunks < named && at >= size) {
    words.push("The track ends after " + count(chunks, "track chunk", "track chunks") + " of the " +
               count(named, "track chunk", "track chunks") + " its header names.");
  } else if (at < size) {
    words.push("The track carries " + count(size - at, "byte", "bytes") + " after its last chunk.");
  }
  return { header, tracks, words };
}

// Seconds of each tick, from the tempo changes of every track (format 0 and
// 1 share one tempo map).
function clock(header, tracks) {
  if (header.framesPerSecond) {
    const seconds = 1 / (header.framesPerSecond * header.ticksPerFrame || 1);
    return (tick) => tick * seconds;
  }
  const changes = [];
  for (const events of tracks) {
    let tick = 0;
    for (const event of events) {
      tick += event.deltaTime;
      if (event.type === "setTempo") changes.push([tick, event.microsecondsPerBeat]);
    }
  }
  changes.sort((a, b) => a[0] - b[0]);
  const perTick = (microseconds) => microseconds / 1e6 / (header.ticksPerBeat || 96);
  const steps = [[0, 0, perTick(500000)]];  // [tick, seconds there, seconds per tick]
  for (const [tick, microseconds] of changes) {
    const last = steps[steps.length - 1];
    const seconds = last[1] + (tick - last[0]) * last[2];
    if (tick === last[0]) steps.pop();
    steps.push([tick, seconds, perTick(microseconds)]);
  }
  return (tick) => {
    let low = 0;
    let high = steps.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (steps[middle][0] <= tick) low = middle;
      else high = middle - 1;
    }
    const step = steps[low];
    return step[1] + (tick - step[0]) * step[2];
  };
}

// The notes: { start, end, key, channel } in seconds. A note still held at
// its track's end lasts to that end.
function notesOf(header, tracks) {
  const seconds = clock(header, tracks);
  const notes = [];
  let last = 0;
  for (const events of tracks) {
    const held = new Map();
    let tick = 0;
    for (const event of events) {
      tick += event.deltaTime;
      if (event.type !== "noteOn" && event.type !== "noteOff") continue;
      const slot = event.channel * 128 + event.noteNumber;
      const starts = held.get(slot);
      if (event.type === "noteOn") {
        if (starts) starts.push(tick);
        else held.set(slot, [tick]);
      } else if (starts && starts.length > 0) {
        notes.push({ start: seconds(starts.shift()), end: seconds(tick), key: event.noteNumber, channel: event.channel });
      }
    }
    for (const [slot, starts] of held) {
      for (const start of starts) notes.push({ start: seconds(start), end: seconds(tick), key: slot % 128, channel: slot >> 7 });
    }
    last = Math.max(last, seconds(tick));
  }
  return { notes, duration: last };
}

function picture(message) {
  const { id, file, width, height } = message;
  const { header, tracks, words } = read(file);
  const pixels = new Uint8ClampedArray(width * height * 4);
  const channels = {};
  let low = 127;
  let high = 0;
  let duration = 0;
  let notes = [];
  if (header) ({ notes, duration } = notesOf(header, tracks));
  for (const note of notes) {
    channels[note.channel] = (channels[note.channel] || 0) + 1;
    low = Math.min(low, note.key);
    high = Math.max(high, note.key);
  }
  if (notes.length > 0) {
    // The keys from the lowest to the highest, with a key's room either side.
    const bottom = Math.max(0, low - 1);
    const rows = Math.min(127, high + 1) - bottom + 1;
    const span = duration > 0 ? duration : 1;
    for (const note of notes) {
      const [red, green, blue] = COLOURS[note.channel];
      const x0 = Math.min(width - 1, Math.floor((note.start / span) * width));
      const x1 = Math.max(x0 + 1, Math.min(width, Math.ceil((note.end / span) * width)));
      const y0 = Math.floor(((Math.min(127, high + 1) - note.key) / rows) * height);
      const y1 = Math.max(y0 + 1, Math.floor(((Math.min(127, high + 1) - note.key + 1) / rows) * height) - 1);
      for (let y = y0; y < y1 && y < height; ++y) {
        for (let x = x0, at = (y * width + x0) * 4; x < x1; ++x, at += 4) {
          pixels[at] = red;
          pixels[at + 1] = green;
          pixels[at + 2] = blue;
          pixels[at + 3] = 255;
        }
      }
    }
  }
  postMessage({ kind: "picture", id, pixels: pixels.buffer, width, height, duration, channels, low, high,
                notes: notes.length, words, parsed: header !== null }, [pixels.buffer]);
}

onmessage = (event) => {
  const message = event.data;
  try {
    picture(message);
  } catch (error) {
    postMessage({ kind: "picture", id: message.id, pixels: null, width: 0, height: 0, duration: 0, channels: {},
                  low: 0, high: 0, notes: 0, parsed: false,
                  words: ["The track could not be read for its picture: " + (error && error.message || error) + "."] });
  }
};
