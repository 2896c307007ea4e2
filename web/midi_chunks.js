// A MIDI file's chunks as a track holds them: a track is the archive's bytes
// from its "MThd" to its resource's end, so it may name more chunks than it
// holds, end inside one, or carry bytes after them.

export const HEADER_TAG = "MThd";
export const TRACK_TAG = "MTrk";

export function tag(bytes, at) {
  return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

export function be32(bytes, at) {
  return ((bytes[at] << 24) >>> 0) + (bytes[at + 1] << 16) + (bytes[at + 2] << 8) + bytes[at + 3];
}

// The chunks after the header chunk of a file of `size` bytes whose header
// is `head` (its first 14 bytes), in order: { at, kind, length, there } with
// `there` the bytes of its body that the file holds (fewer than `length`
// where the file ends inside it); the last one { at, cut } where the file
// ends inside a chunk's 8-byte top. `top(start, end)` gives the file's bytes
// from `start` to `end`. The caller stops the walk where it has seen enough.
export function* chunks(head, size, top) {
  for (let at = 8 + be32(head, 4); at < size;) {
    const bytes = top(at, Math.min(size, at + 8));
    if (bytes.length < 8) {
      yield { at, cut: bytes.length };
      return;
    }
    const length = be32(bytes, 4);
    yield { at, kind: tag(bytes, 0), length, there: Math.min(length, size - at - 8) };
    at += 8 + length;
  }
}
