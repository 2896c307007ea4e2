// The pictures' worker: reads each track as a MIDI file (its events as the
// midi-file parser reads them) and draws its notes by time and pitch,
// coloured by channel, into a picture of the size the page shows. The build
// bundles this file with the parser into picture.js; protocol.js gives its
// messages.
//
// A track is the archive's bytes from its "MThd" to its resource's end, so
// it may be cut short or carry bytes after its chunks: the chunks are walked
// here, each track chunk parsed apart, so that what can be read is drawn and
// what cannot is said.
import { parseMidi } from "midi-file";
import { knownFailure } from "./known_failures.js";
import { HEADER_TAG, TRACK_TAG, be32, chunks, namedTracks, tag } from "./midi_chunks.js";
import { PICTURES, serve } from "./protocol.js";
import { notesOf } from "./track_notes.js";
import { count, describe } from "./words.js";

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
// read (with their absolute ticks), sentences for what could not be read,
// and the parser's own words where it refused something.
function read(file) {
  const words = [];
  const details = [];
  const refused = (error) => {
    details.push(describe(error));
    return knownFailure(describe(error));
  };
  const size = file.size;
  const head = bytesOf(file, 0, Math.min(size, 14));
  if (head.length < 14 || tag(head, 0) !== HEADER_TAG || be32(head, 4) < 6) {
    const why = head.length < 14 ? "its header chunk is cut short after " + count(head.length, "byte", "bytes")
                                 : "its header chunk is not one of a MIDI file";
    return { header: null, tracks: [], words: ["This track does not parse as a MIDI file: " + why + "."], details };
  }
  let header;
  try {
    header = parseMidi(head).header;
  } catch (error) {
    return { header: null, tracks: [], words: ["This track does not parse as a MIDI file: " + refused(error) + "."],
             details };
  }
  const named = namedTracks(head);
  const tracks = [];
  let at = 8 + be32(head, 4);
  let bytesRead = 0;
  for (const chunk of chunks(head, size, (start, end) => bytesOf(file, start, end))) {
    if (tracks.length === named) break;
    const ordinal = "Track chunk " + (tracks.length + 1).toLocaleString("en") + " of " + named.toLocaleString("en");
    if (chunk.cut !== undefined) {
      words.push(ordinal + " is cut short in its chunk header, after " + count(chunk.cut, "byte", "bytes") + ".");
      at = size;
      break;
    }
    const { length, there } = chunk;
    at = chunk.at + 8 + length;
    if (chunk.kind !== TRACK_TAG) continue;  // a chunk of another kind: skipped, as a reader must
    const taken = Math.min(there, MOST_READ - bytesRead);
    bytesRead += taken;
    let events;
    try {
      events = parseMidi(alone(head, bytesOf(file, chunk.at + 8, chunk.at + 8 + taken))).tracks[0] || [];
    } catch (error) {
      words.push(ordinal + " does not parse: " + refused(error) + ".");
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
  if (tracks.length < named && at >= size) {
    words.push("The track ends after " + count(tracks.length, "track chunk", "track chunks") + " of the " +
               count(named, "track chunk", "track chunks") + " its header names.");
  } else if (at < size) {
    words.push("The track carries " + count(size - at, "byte", "bytes") + " after its last chunk.");
  }
  return { header, tracks, words, details };
}

function picture({ id, file, width, height }) {
  const { header, tracks, words, details } = read(file);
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
  pictures.post("picture", { id, pixels: pixels.buffer, width, height, duration, channels, low, high,
                             notes: notes.length, words, details, parsed: header !== null }, [pixels.buffer]);
}

const pictures = serve(PICTURES, { picture });
