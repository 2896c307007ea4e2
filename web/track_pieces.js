import { EIO, readSlice } from "./chosen_file_reads.js";

const O_ACCMODE = 3;
const O_RDONLY = 0;
const O_WRONLY = 1;
// The block of zeros that a track's zero tail is made of.
const ZEROS = 1 << 20;

// The tracks as pieces, in the extraction worker. Where the program copies
// bytes of the archive into a track, the copy notes which bytes of the chosen
// file they are instead of moving them; bytes the program writes itself are
// kept as they are; what no piece covers up to the track's length is zeros.
// Each track reaches the page as a Blob of those pieces: slices of the chosen
// file, the written bytes and a zero tail, so that no track's bytes are held
// in memory.
//
// A file node of the run's folder keeps `pieces`, in order, none
// overlapping: { at, length, file, from } for bytes of the chosen file,
// { at, length, bytes } for bytes written; `usedBytes` is its length, and
// `entry` the archive's entry that the run was at when the file was made or
// last emptied.

function piecesOf(node) {
  if (!node.pieces) node.pieces = [];
  return node.pieces;
}

// Removes what the pieces hold from `start` to `end`.
function cutOut(node, start, end) {
  const kept = [];
  for (const piece of piecesOf(node)) {
    const pieceEnd = piece.at + piece.length;
    if (pieceEnd <= start || piece.at >= end) {
      kept.push(piece);
      continue;
    }
    if (piece.at < start) kept.push(part(piece, piece.at, start));
    if (pieceEnd > end) kept.push(part(piece, end, pieceEnd));
  }
  node.pieces = kept;
}

// The part of `piece` from `start` to `end` (positions in the track).
function part(piece, start, end) {
  const skip = start - piece.at;
  if (piece.file) return { at: start, length: end - start, file: piece.file, from: piece.from + skip };
  return { at: start, length: end - start, bytes: piece.bytes.subarray(skip, skip + end - start) };
}

function putPiece(node, piece) {
  cutOut(node, piece.at, piece.at + piece.length);
  const pieces = node.pieces;
  const at = pieces.findIndex((other) => other.at > piece.at);
  pieces.splice(at < 0 ? pieces.length : at, 0, piece);
  node.usedBytes = Math.max(node.usedBytes, piece.at + piece.length);
  node.timestamp = Date.now();
}

// The run's folder keeps its files as pieces: MEMFS's file operations, which
// every file node shares, replaced. `place` is the run's place in the
// archive (run_place.js), which hears of each file closed.
export function keepFilesAsPieces(program, place) {
  const { FS } = program;
  const MEMFS = FS.filesystems.MEMFS;
  const stream = MEMFS.ops_table.file.stream;
  const createNode = MEMFS.createNode;
  MEMFS.createNode = function (...args) {
    const node = createNode.apply(this, args);
    node.entry = place.entry;
    return node;
  };
  stream.close = function () {
    place.fileClosed();
  };
  stream.write = function (s, buffer, offset, length, position) {
    if (length === 0) return 0;
    const bytes = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice();
    putPiece(s.node, { at: position, length, bytes });
    return length;
  };
  stream.read = function (s, buffer, offset, length, position) {
    const node = s.node;
    const end = Math.min(position + length, node.usedBytes);
    if (end <= position) return 0;
    const target = new Uint8Array(buffer.buffer, buffer.byteOffset + offset, end - position);
    target.fill(0);
    for (const piece of piecesOf(node)) {
      const start = Math.max(piece.at, position);
      const stop = Math.min(piece.at + piece.length, end);
      if (start >= stop) continue;
      let bytes;
      if (piece.file) {
        const from = piece.from + start - piece.at;
        bytes = readSlice(FS, piece.file, from, from + stop - start);
      } else {
        bytes = piece.bytes.subarray(start - piece.at, stop - piece.at);
      }
      target.set(bytes, start - position);
    }
    return end - position;
  };
  stream.allocate = function (s, offset, length) {
    s.node.usedBytes = Math.max(s.node.usedBytes, offset + length);
  };
  // Nothing the program does maps a file; a mapping would need the bytes.
  stream.mmap = function () {
    throw new FS.ErrnoError(EIO);
  };
  MEMFS.resizeFileStorage = function (node, size) {
    if (size === 0) node.entry = place.entry;
    if (size < node.usedBytes) cutOut(node, size, Infinity);
    node.usedBytes = size;
  };

  // The system's copy from the chosen file into a file of the folder.
  program.copyPiece = function (fromHandle, fromOffset, toHandle, toOffset, count) {
    const source = FS.getStream(fromHandle);
    const target = FS.getStream(toHandle);
    if (!source || !target) return -1;
    // (The chosen file's node has no mount of its own: its operations tell.)
    if (source.node.node_ops !== FS.filesystems.WORKERFS.node_ops || !(source.node.contents instanceof Blob)) return -1;
    if (target.node.node_ops !== MEMFS.ops_table.file.node) return -1;
    if ((source.flags & O_ACCMODE) === O_WRONLY || (target.flags & O_ACCMODE) === O_RDONLY) return -1;
    const file = source.node.contents;
    const noted = Math.max(0, Math.min(count, file.size - fromOffset));
    if (noted > 0) putPiece(target.node, { at: toOffset, length: noted, file, from: fromOffset });
    return noted;
  };
}

// A Blob of `length` zero bytes, made of references to one block of zeros.
const zeroBlocks = [];
function zeros(length) {
  if (zeroBlocks.length === 0) zeroBlocks.push(new Blob([new Uint8Array(ZEROS)]));
  const parts = [];
  let blocks = Math.floor(length / ZEROS);
  for (let power = 0; blocks > 0; ++power, blocks >>= 1) {
    if (power === zeroBlocks.length) zeroBlocks.push(new Blob([zeroBlocks[power - 1], zeroBlocks[power - 1]]));
    if (blocks & 1) parts.push(zeroBlocks[power]);
  }
  if (length % ZEROS > 0) parts.push(zeroBlocks[0].slice(0, length % ZEROS));
  return new Blob(parts);
}

// The track as the browser's file: its pieces, zeros between and after them.
export function trackFile(node) {
  const parts = [];
  let reached = 0;
  for (const piece of piecesOf(node)) {
    if (piece.at > reached) parts.push(zeros(piece.at - reached));
    parts.push(piece.file ? piece.file.slice(piece.from, piece.from + piece.length) : piece.bytes);
    reached = piece.at + piece.length;
  }
  if (node.usedBytes > reached) parts.push(zeros(node.usedBytes - reached));
  return new Blob(parts, { type: "audio/midi" });
}
