// MIDI bytes as the page's tests write them: a track is an array of byte
// values, its chunks put together with these and made a Uint8Array by `bytes`.

// The byte values, however nested one level, as a track's bytes.
export const bytes = (...values) => Uint8Array.from(values.flat());
// A 32-bit number, big-endian.
export const be = (value) => [value >>> 24, (value >>> 16) & 255, (value >>> 8) & 255, value & 255];
// A variable-length number as a track writes it.
export function vlq(value) {
  const out = [value & 0x7f];
  for (value = Math.floor(value / 128); value > 0; value = Math.floor(value / 128)) out.unshift(0x80 | (value & 0x7f));
  return out;
}
export const tag = (name) => [...name].map((c) => c.charCodeAt(0));
// A chunk of `body`, claiming `claimed` bytes.
export const chunk = (name, body, claimed = body.length) => [...tag(name), ...be(claimed), ...body];
// A header chunk: its format, the track chunks it names, its division, and
// `extra` bytes past its 6.
export const headerChunk = (format, named, division, extra = []) =>
  [...tag("MThd"), ...be(6 + extra.length), 0, format, named >> 8, named & 255, division >> 8, division & 255, ...extra];
export const END = [0x00, 0xff, 0x2f, 0x00];
// Middle C on channel 1, from tick 0 to tick 96.
export const NOTE = [0x00, 0x90, 0x3c, 0x40, 0x60, 0x80, 0x3c, 0x40];
