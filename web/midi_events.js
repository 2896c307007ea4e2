// A track chunk's events read from its bytes, without a library: the cheap
// walk that bounds a track before the synthesizer is given it, and the
// pictures' reader. A track is untrusted bytes, so the walk holds nothing
// per event: it calls its visitor for the events that matter and counts the
// rest. An event whose bytes run past the chunk's end (a delta, a length, a
// meta's or SysEx's data) cuts the chunk there; a data byte with no status
// before it, or a status byte that no event starts with, ends the walk.

export const NO_STATUS = "an event of the track has no status byte, and none before it to repeat";
export const NO_EVENT = "the track holds a byte that starts no MIDI event";

const META = 0xff;
const SYSEX = 0xf0;
const SYSEX_ESCAPE = 0xf7;
export const TEMPO = 0x51;
// At most this many tempo changes of a track make its clock.
export const MOST_TEMPI = 65536;
export const END_OF_TRACK = 0x2f;

// The header chunk's fields from its first 14 bytes.
export function headerOf(head) {
  const division = (head[12] << 8) | head[13];
  const smpte = (head[12] & 0x80) !== 0;
  return {
    format: (head[8] << 8) | head[9],
    named: (head[10] << 8) | head[11],
    ticksPerBeat: smpte ? 0 : division,
    framesPerSecond: smpte ? 256 - head[12] : 0,
    ticksPerFrame: smpte ? head[13] : 0,
  };
}

// Walks `body` (a track chunk's bytes). `visitor.channel(tick, status, first,
// second)` hears each channel event (its status, running status undone) and
// `visitor.meta(tick, type, body, at, length)` each meta event and
// `visitor.sysex(tick, body, at, length)` each SysEx; any may be left out. Gives { events, lastTick, end, cut, fault }: how many whole
// events, the tick of the last one, where it ends in `body`, whether an event
// ran past the chunk's end, and why the walk ended early (null where it did
// not). `most` events at the most are walked: `events` is then `most + 1`.
export function walkTrack(body, visitor = {}, most = Infinity) {
  const length = body.length;
  const channel = visitor.channel;
  const meta = visitor.meta;
  const sysex = visitor.sysex;
  let at = 0;
  let tick = 0;
  let running = 0;
  let events = 0;
  let lastTick = 0;
  let end = 0;
  // A variable-length number at `at`, or -1 where it runs past the end.
  const number = () => {
    let value = 0;
    for (;;) {
      if (at >= length) return -1;
      const byte = body[at++];
      value = value * 128 + (byte & 0x7f);
      if (byte < 0x80) return value;
    }
  };
  const result = (cut, fault) => ({ events, lastTick, end, cut, fault });
  while (at < length) {
    if (events > most) return result(false, null);
    const delta = number();
    if (delta < 0 || at >= length) return result(true, null);
    let status = body[at];
    if (status & 0x80) {
      ++at;
    } else if (running) {
      status = running;
    } else {
      return result(false, NO_STATUS);
    }
    if (status === META) {
      if (at >= length) return result(true, null);
      const type = body[at++];
      const size = number();
      if (size < 0 || size > length - at) return result(true, null);
      if (meta) meta(tick + delta, type, body, at, size);
      at += size;
    } else if (status === SYSEX || status === SYSEX_ESCAPE) {
      const size = number();
      if (size < 0 || size > length - at) return result(true, null);
      if (sysex) sysex(tick + delta, body, at, size);
      at += size;
    } else if (status >= 0xf0) {
      return result(false, NO_EVENT);
    } else {
      const size = (status & 0xe0) === 0xc0 ? 1 : 2;
      if (at + size > length) return result(true, null);
      running = status;
      if (channel) channel(tick + delta, status, body[at], size === 2 ? body[at + 1] : 0);
      at += size;
    }
    tick += delta;
    ++events;
    lastTick = tick;
    end = at;
  }
  return result(false, null);
}

// The tempo of a tempo meta event: microseconds a beat.
export function tempoOf(body, at) {
  return (body[at] << 16) | (body[at + 1] << 8) | body[at + 2];
}

// Seconds of each tick, from the header and the tempo changes of every
// track chunk ([tick, microseconds a beat], in any order: format 0 and 1
// share one tempo map). A division of 0 ticks is taken as 96.
export function clockOf(header, changes) {
  if (header.framesPerSecond) {
    const seconds = 1 / (header.framesPerSecond * header.ticksPerFrame || 1);
    return (tick) => tick * seconds;
  }
  const sorted = [...changes].sort((a, b) => a[0] - b[0]);
  const perTick = (microseconds) => microseconds / 1e6 / (header.ticksPerBeat || 96);
  const steps = [[0, 0, perTick(500000)]];  // [tick, seconds there, seconds per tick]
  for (const [tick, microseconds] of sorted) {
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
