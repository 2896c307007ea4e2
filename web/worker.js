// The worker's part, after the program's module (createOrvantisExtract) and
// the zip library (fflate): the runs of one archive. The archive that the
// page sends is the folder's orvantis.lfd, read in place from the chosen
// file; the run's folder and its tracks are in memory.
//
// The first run writes its report to a redirected standard output: those are
// the report's bytes, and its tracks go to the page as they are, with a zip
// of them made here. A second run of the same archive draws its report on the
// text screen, as the program draws it on a display (a NUL of a name is an
// empty cell there, where the stream leaves it out), so that the page can
// show it so; its tracks are written nowhere.
"use strict";

// The archive is read from the chosen file in pieces of 16 MiB, each asked of
// the browser once: each of its reads costs far more than its bytes.
const PIECE = 16 << 20;
const reader = new FileReaderSync();

function pieceReader(told) {
  let piece = null;
  let pieceStart = 0;
  let read = 0;
  return function (stream, buffer, offset, length, position) {
    const size = stream.node.size;
    if (position >= size) return 0;
    const end = Math.min(position + length, size);
    let got = 0;
    while (position + got < end) {
      const at = position + got;
      if (piece === null || at < pieceStart || at >= pieceStart + piece.length) {
        pieceStart = at - (at % PIECE);
        piece = new Uint8Array(reader.readAsArrayBuffer(stream.node.contents.slice(pieceStart, Math.min(pieceStart + PIECE, size))));
      }
      const from = at - pieceStart;
      const count = Math.min(end - at, piece.length - from);
      // The memory's bytes as unsigned ones, so that the piece is copied as it is.
      new Uint8Array(buffer.buffer, buffer.byteOffset + offset + got, count).set(piece.subarray(from, from + count));
      got += count;
    }
    read += got;
    told(read);
    return got;
  };
}

// One run of the program on `archive`: its exit status, what it wrote to
// standard output, a failure's words, and the program (whose FS holds the
// run's folder).
async function run(archive, wasm, { drawn, onByte, onRead }) {
  const result = { status: null, output: [], failure: null };
  const program = await createOrvantisExtract({
    wasmBinary: wasm,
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
  const MEMFS = FS.filesystems.MEMFS;
  if (drawn) {
    // The tracks of the drawn run keep their lengths only: no byte is stored.
    MEMFS.stream_ops.write = function (stream, buffer, offset, length, position) {
      stream.node.usedBytes = Math.max(stream.node.usedBytes, position + length);
      stream.node.timestamp = Date.now();
      return length;
    };
    MEMFS.resizeFileStorage = function (node, size) {
      node.usedBytes = size;
    };
    program._orvantis_draw_on_screen();
  } else {
    // A track grows by doubling its room, not by an eighth: far fewer copies
    // of a large track as it is written.
    MEMFS.expandFileStorage = function (node, wanted) {
      const room = node.contents ? node.contents.length : 0;
      if (room >= wanted) return;
      const grown = new Uint8Array(Math.max(wanted, room * 2, 256));
      if (node.usedBytes > 0) grown.set(node.contents.subarray(0, node.usedBytes));
      node.contents = grown;
    };
  }
  const WORKERFS = FS.filesystems.WORKERFS;
  WORKERFS.stream_ops.read = pieceReader(onRead || (() => {}));
  FS.mkdir("/chosen");
  FS.mount(WORKERFS, { blobs: [{ name: "archive", data: archive }] }, "/chosen");
  FS.mkdir("/folder");
  FS.symlink("/chosen/archive", "/folder/orvantis.lfd");
  FS.chdir("/folder");
  try {
    program.callMain([]);
  } catch (error) {
    result.failure = String(error);
  }
  result.program = program;
  return result;
}

self.onmessage = async (event) => {
  const { archive, wasm } = event.data;
  let told = 0;
  const streamed = await run(archive, wasm, {
    drawn: false,
    onByte: (byte, output) => {
      if (byte === 0x0a) self.postMessage({ kind: "report", bytes: Uint8Array.from(output) });
    },
    onRead: (read) => {
      // How far the run has read, told every 4 MiB.
      if (read - told < 4 << 20) return;
      told = read;
      self.postMessage({ kind: "progress", read, size: archive.size });
    },
  });
  const FS = streamed.program.FS;
  const tracks = [];
  for (const name of FS.readdir("/folder")) {
    if (name === "." || name === ".." || name === "orvantis.lfd") continue;
    const node = FS.lookupPath("/folder/" + name).node;
    if (!FS.isFile(node.mode)) continue;
    // The track's own storage (which the file system may keep as signed
    // bytes), not a copy of it.
    const contents = node.contents || new Uint8Array(0);
    tracks.push({ name, bytes: new Uint8Array(contents.buffer, contents.byteOffset, node.usedBytes) });
  }
  tracks.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  // Stored, not compressed: MIDI data gains little, and a large archive's
  // tracks are zipped at the speed of a copy. The page gets the report's
  // bytes, and the tracks and the zip as files of the browser's, so that it
  // holds no copy of them itself; each track's storage goes once its file is
  // made.
  const parts = [];
  const bundle = new fflate.Zip((error, part) => {
    if (error) throw error;
    parts.push(part);
  });
  const files = [];
  for (const track of tracks) {
    const entry = new fflate.ZipPassThrough(track.name);
    entry.mtime = new Date(1980, 0, 1);
    bundle.add(entry);
    entry.push(track.bytes, true);
    files.push({ name: track.name, file: new Blob([track.bytes], { type: "audio/midi" }) });
  }
  bundle.end();
  const zip = new Blob(parts, { type: "application/zip" });
  parts.length = 0;
  for (const track of tracks) {
    track.bytes = null;
    FS.unlink("/folder/" + track.name);
  }
  const report = Uint8Array.from(streamed.output);
  self.postMessage({ kind: "end", status: streamed.status, failure: streamed.failure, report, tracks: files, zip },
                   [report.buffer]);

  const drawn = await run(archive, wasm, { drawn: true });
  const screen = drawn.program.UTF8ToString(drawn.program._orvantis_screen_text());
  self.postMessage({ kind: "screen", text: screen });
};
