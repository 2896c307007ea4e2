// The worker's part, after protocol.js, stored_zip.js and the program's module
// (createOrvantisExtract): the runs of one archive. The archive that the
// page sends is the folder's orvantis.lfd, read in place from the chosen
// file; the run's folder and its tracks are in memory.
//
// A track is pieces: where the program copies bytes of the archive into a
// track, the copy notes which bytes of the chosen file they are instead of
// moving them; bytes the program writes itself are kept as they are; what
// no piece covers up to the track's length is zeros. Each track reaches the
// page as a Blob of those pieces: slices of the chosen file, the written
// bytes and a zero tail, so that no track's bytes are held in memory.
//
// The first run writes its report to a redirected standard output: those are
// the report's bytes. A second run of the same archive draws its report on
// the text screen, as the program draws it on a display (a NUL of a name is
// an empty cell there, where the stream leaves it out); it reads again only
// what the first run read, from what the first run kept of it. Then the zip
// of every track is made from the same pieces.
"use strict";

const EIO = 29;
const O_ACCMODE = 3;
const O_RDONLY = 0;
const O_WRONLY = 1;

// Each read of the chosen file is a request to the browser with a fixed cost
// of its own: a small read brings READ_AHEAD bytes with it (the search's next
// block comes with a header's read), and reads that follow each other ask
// for twice as much each time, up to LONGEST_READ.
const READ_AHEAD = 128 << 10;
const LONGEST_READ = 16 << 20;
// What the first run read is kept for the drawn run up to this many bytes.
const KEPT_READS = 32 << 20;
const ZEROS = 1 << 20;

const syncReader = new FileReaderSync();

// The bytes of `file` from `start` to `end`. A file that changed or went away
// since it was chosen fails the program's read as a system's read would.
function readSlice(FS, file, start, end) {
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
function chosenFileReader(FS, kept, keeping, onReach) {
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

// --- The tracks as pieces: a file node of the run's folder keeps `pieces`,
// in order, none overlapping: { at, length, file, from } for bytes of the
// chosen file, { at, length, bytes } for bytes written; `usedBytes` is its
// length.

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
// every file node shares, replaced.
function keepFilesAsPieces(program) {
  const { FS } = program;
  const MEMFS = FS.filesystems.MEMFS;
  const stream = MEMFS.ops_table.file.stream;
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
function trackFile(node) {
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

// One run of the program on `archive`: its exit status, what it wrote to
// standard output, a failure's words, and the program (whose FS holds the
// run's folder).
async function run(archive, wasm, { drawn, kept, keeping, onByte, onReach }) {
  const result = { status: null, output: [], failure: null };
  const program = await createOrvantisExtract({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
    noInitialRun: true,
    stdin: () => null,
    stdout: (byte) => {
      result.output.push(byte & 0xff);
      if (onByte) onByte(byte & 0xff, result.output);
    },
    stderr: () => {},
    print: () => {},
    printErr: () => {},
    onExit: (code) => { result.status = code; },
  });
  const FS = program.FS;
  keepFilesAsPieces(program);
  if (drawn) program._orvantis_draw_on_screen();
  const WORKERFS = FS.filesystems.WORKERFS;
  WORKERFS.stream_ops.read = chosenFileReader(FS, kept, keeping, onReach || (() => {}));
  FS.mkdir("/chosen");
  FS.mount(WORKERFS, { blobs: [{ name: "archive", data: archive }] }, "/chosen");
  FS.mkdir("/folder");
  FS.symlink("/chosen/archive", "/folder/orvantis.lfd");
  FS.chdir("/folder");
  try {
    program.callMain([]);
  } catch (error) {
    if (result.status === null) result.failure = describe(error);
  }
  result.program = program;
  return result;
}

// The tracks that the run left in its folder, in the order of their names.
function tracksOf(program) {
  const FS = program.FS;
  const tracks = [];
  for (const name of FS.readdir("/folder")) {
    if (name === "." || name === ".." || name === "orvantis.lfd") continue;
    const node = FS.lookupPath("/folder/" + name).node;
    if (!FS.isFile(node.mode)) continue;
    tracks.push({ name, file: trackFile(node) });
  }
  return tracks.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

let stage = "message";

function failed(text) {
  self.postMessage({ kind: "failure", stage, text });
  self.onmessage = null;
}

async function runArchive({ archive, wasm }) {
  stage = "run";
  const kept = [];
  let reached = 0;
  let told = 0;
  const streamed = await run(archive, wasm, {
    drawn: false,
    kept,
    keeping: true,
    onByte: (byte, output) => {
      if (byte === 0x0a) self.postMessage({ kind: "report", bytes: Uint8Array.from(output) });
    },
    onReach: (end) => {
      reached = Math.max(reached, end);
      const now = performance.now();
      if (now - told < 50) return;
      told = now;
      self.postMessage({ kind: "progress", stage: "run", done: reached, total: archive.size });
    },
  });
  const tracks = tracksOf(streamed.program);
  const report = Uint8Array.from(streamed.output);
  self.postMessage({ kind: "end", status: streamed.status, failure: streamed.failure, report, tracks },
                   [report.buffer]);

  stage = "drawing";
  const drawn = await run(archive, wasm, { drawn: true, kept, keeping: false });
  if (drawn.failure !== null) throw new Error(drawn.failure);
  const screen = drawn.program.UTF8ToString(drawn.program._orvantis_screen_text());
  self.postMessage({ kind: "screen", text: screen });
  kept.length = 0;

  if (tracks.length === 0) return;
  stage = "zip";
  let zipTold = 0;
  const zip = await storedZip(tracks, {
    progress: (done, total) => {
      const now = performance.now();
      if (now - zipTold < 100 && done < total) return;
      zipTold = now;
      self.postMessage({ kind: "progress", stage: "zip", done, total });
    },
  });
  self.postMessage({ kind: "zip", file: new Blob(zip.parts, { type: "application/zip" }) });
}

self.onmessage = receiver({ run: runArchive }, failed);
self.addEventListener("unhandledrejection", (event) => failed(describe(event.reason)));
self.addEventListener("error", (event) => {
  event.preventDefault();
  failed(event.message || "an error in the worker");
});
