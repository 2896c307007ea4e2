// A track bounded before the synthesizer's library sees it, in the
// synthesizer's worker. A track is untrusted bytes, and the library holds a
// track whole and trusts what its chunks claim: so the track is walked first
// (midi_chunks.js, midi_events.js) and the library is given a copy that
// claims only what is there, or the track is refused in words where it
// would cost more than a page can spend.
import { Refusal } from "./known_failures.js";
import { HEADER_TAG, TRACK_TAG, be32, chunks, tag } from "./midi_chunks.js";
import { END_OF_TRACK, MOST_TEMPI, TEMPO, clockOf, headerOf, tempoOf, walkTrack } from "./midi_events.js";
import { count } from "./words.js";

// The most that a track may hold to be played.
export const MOST_EVENTS = 2000000;
export const MOST_TRACK_CHUNKS = 256;
export const LONGEST_HOURS = 24;

const END = [0x00, 0xff, END_OF_TRACK, 0x00];

// A length in words: "3 days", "5.2 hours".
function lasting(seconds) {
  if (!Number.isFinite(seconds)) return "without end";
  const hours = seconds / 3600;
  if (hours < 48) return "for " + hours.toFixed(1) + " hours";
  const days = hours / 24;
  return days < 730 ? "for " + count(Math.round(days), "day", "days")
                    : "for " + count(Math.round(days / 365.25), "year", "years");
}

// The copy of `bytes` (the whole track) that the library is given: a header
// that names the track chunks the track holds, and each track chunk up to
// its last whole event, closed by an end of track where it is not. Throws a
// Refusal where the track is no MIDI file the page plays.
export function boundedTrack(bytes) {
  if (bytes.length < 14 || tag(bytes, 0) !== HEADER_TAG || be32(bytes, 4) < 6) {
    throw new Refusal("its header chunk is not one of a MIDI file");
  }
  const head = bytes.subarray(0, 14);
  const header = headerOf(head);
  if (header.framesPerSecond ? header.ticksPerFrame === 0 : header.ticksPerBeat === 0) {
    throw new Refusal("its header gives no ticks to a " + (header.framesPerSecond ? "frame" : "beat") +
                      " (a division of 0), so it has no time");
  }
  const bodies = [];
  for (const chunk of chunks(head, bytes.length, (start, end) => bytes.subarray(start, end))) {
    if (bodies.length === header.named || chunk.cut !== undefined) break;
    if (chunk.kind !== TRACK_TAG) continue;
    if (bodies.length === MOST_TRACK_CHUNKS) {
      throw new Refusal("it holds more than " + count(MOST_TRACK_CHUNKS, "track chunk", "track chunks") + " (its " +
                        "header names " + header.named.toLocaleString("en") + "), and the page plays tracks of up to " +
                        MOST_TRACK_CHUNKS.toLocaleString("en"));
    }
    bodies.push(bytes.subarray(chunk.at + 8, chunk.at + 8 + chunk.there));
  }
  if (bodies.length === 0) throw new Refusal("it holds no track chunk");
  const changes = [];
  const walks = [];
  let events = 0;
  for (const body of bodies) {
    let closed = -1;  // where the chunk's last end of track ends
    const walked = walkTrack(body, {
      meta(tick, type, track, at, length) {
        if (type === TEMPO && length >= 3 && changes.length < MOST_TEMPI) changes.push([tick, tempoOf(track, at)]);
        if (type === END_OF_TRACK) closed = at + length;
      },
    });
    if (walked.fault) throw new Refusal(walked.fault);
    events += walked.events;
    walks.push({ ...walked, closed: closed === walked.end });
  }
  if (events > MOST_EVENTS) {
    throw new Refusal("it holds " + count(events, "event", "events") + ", and the page plays tracks of up to " +
                      MOST_EVENTS.toLocaleString("en"));
  }
  const seconds = clockOf(header, changes);
  const length = walks.reduce((longest, walked) => Math.max(longest, seconds(walked.lastTick)), 0);
  if (!(length <= LONGEST_HOURS * 3600)) {
    throw new Refusal("it would play " + lasting(length) + ", and the page plays tracks of up to " + LONGEST_HOURS +
                      " hours");
  }
  const size = 14 + walks.reduce((sum, walked) => sum + 8 + walked.end + (walked.closed ? 0 : END.length), 0);
  const copy = new Uint8Array(size);
  const view = new DataView(copy.buffer);
  copy.set(head);
  view.setUint32(4, 6);
  // Format 0 holds one track chunk; a track of more is played as format 1.
  if (header.format === 0 && bodies.length > 1) view.setUint16(8, 1);
  view.setUint16(10, bodies.length);
  let at = 14;
  bodies.forEach((body, index) => {
    const { end, closed } = walks[index];
    const length = end + (closed ? 0 : END.length);
    copy.set([0x4d, 0x54, 0x72, 0x6b], at);
    view.setUint32(at + 4, length);
    copy.set(body.subarray(0, end), at + 8);
    if (!closed) copy.set(END, at + 8 + end);
    at += 8 + length;
  });
  return copy.buffer;
}
