// The program's reads of the chosen file, in the extraction worker. The
// chosen file is read in place, through the browser's own reads of slices of
// it; what a run read may be kept for a later run of the same archive.

// A read's failure, as the system's read reports it.
export const EIO = 29;

// Each read of the chosen file is a request to the browser with a fixed cost
// of its own: a small read brings READ_AHEAD bytes with it (the search's next
// block comes with a header's read), and reads that follow each other ask
// for twice as much each time, up to LONGEST_READ.
const READ_AHEAD = 128 << 10;
const LONGEST_READ = 16 << 20;
// What the first run read is kept for the drawn run up to this many bytes.
const KEPT_READS = 32 << 20;

const syncReader = new FileReaderSync();

// The bytes of `file` from `start` to `end`. A file that changed or went away
// since it was chosen fails the program's read as a system's read would.
export function readSlice(FS, file, start, end) {
  let bytes;
  try {
    bytes = new Uint8Array(syncReader.readAsArrayBuffer(file.slice(start, end)));
  } catch (error) {
    throw new FS.ErrnoError(EIO);
  }
  if (bytes.length !== end - start) throw new FS.ErrnoError(EIO);
  return bytes;
}

// Reads of the chosen file for one run: `kept` holds what an earlier run
// read (each { start, bytes }), in order of `start`; a run that keeps adds
// what it reads to it.
export function chosenFileReader(FS, kept, keeping, onReach) {
  let last = null;  // the last piece read: { start, bytes }
  let keptBytes = kept.reduce((sum, piece) => sum + piece.bytes.length, 0);
  let longest = READ_AHEAD;

  function covering(start, end) {
    if (last && last.start <= start && end <= last.start + last.bytes.length) return last;
    let low = 0;
    let high = kept.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (kept[middle].start <= start) low = middle + 1;
      else high = middle;
    }
    for (let index = low - 1; index >= 0 && index >= low - 4; --index) {
      const piece = kept[index];
      if (end <= piece.start + piece.bytes.length) return piece;
    }
    return null;
  }

  function fetch(file, start, end) {
    const following = last !== null && start === last.start + last.bytes.length;
    longest = following ? Math.min(longest * 2, LONGEST_READ) : READ_AHEAD;
    const until = Math.min(file.size, Math.max(end, start + longest));
    const bytes = readSlice(FS, file, start, until);
    const piece = { start, bytes };
    if (keeping && keptBytes + bytes.length <= KEPT_READS) {
      const at = kept.findIndex((other) => other.start > start);
      kept.splice(at < 0 ? kept.length : at, 0, piece);
      keptBytes += bytes.length;
    }
    return piece;
  }

  return function (stream, buffer, offset, length, position) {
    const file = stream.node.contents;
    if (position >= file.size || length === 0) return 0;
    const end = Math.min(position + length, file.size);
    const piece = covering(position, end) || fetch(file, position, end);
    last = piece;
    const from = position - piece.start;
    // The memory's bytes as unsigned ones, so that the piece is copied as it is.
    new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position)
      .set(piece.bytes.subarray(from, from + end - position));
    onReach(end);
    return end - position;
  };
}
