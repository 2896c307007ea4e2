// The worker's part, after the program's module (createOrvantisExtract) and
// the zip library (fflate): one run of the program per worker. The archive
// that the page sends is the folder's orvantis.lfd, read in place from the
// chosen file; the run's folder and its tracks are in memory. The report's
// bytes are what the program writes to a redirected standard output. The
// tracks go to the page as they are, with a zip of them made here.
"use strict";

self.onmessage = async (event) => {
  const { archive, wasm } = event.data;
  const report = [];
  let status = null;
  let read = 0;
  let told = 0;
  const program = await createOrvantisExtract({
    wasmBinary: wasm,
    noInitialRun: true,
    stdin: () => null,
    stdout: (byte) => {
      report.push(byte & 0xff);
      if (byte === 0x0a) self.postMessage({ kind: "report", bytes: Uint8Array.from(report) });
    },
    stderr: () => {},
    print: () => {},
    printErr: () => {},
    onExit: (code) => { status = code; },
  });
  const FS = program.FS;
  const WORKERFS = FS.filesystems.WORKERFS;
  const MEMFS = FS.filesystems.MEMFS;
  // A track grows by doubling its room, not by an eighth: far fewer copies of
  // a large track as it is written.
  MEMFS.expandFileStorage = function (node, wanted) {
    const room = node.contents ? node.contents.length : 0;
    if (room >= wanted) return;
    const grown = new Uint8Array(Math.max(wanted, room * 2, 256));
    if (node.usedBytes > 0) grown.set(node.contents.subarray(0, node.usedBytes));
    node.contents = grown;
  };
  // The archive is read from the chosen file in pieces of 16 MiB, each asked
  // of the browser once: each of its reads costs far more than its bytes.
  // How far the run has read is told every 4 MiB.
  const PIECE = 16 << 20;
  let piece = null;
  let pieceStart = 0;
  const reader = new FileReaderSync();
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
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
    if (read - told >= 4 << 20) {
      told = read;
      self.postMessage({ kind: "progress", read, size: archive.size });
    }
    return got;
  };
  // The screen's glyphs, asked before the run, whose end closes the program.
  const glyphs = [];
  for (let byte = 0; byte < 256; ++byte) glyphs.push(String.fromCharCode(program._orvantis_glyph(byte)));
  FS.mkdir("/chosen");
  FS.mount(WORKERFS, { blobs: [{ name: "archive", data: archive }] }, "/chosen");
  FS.mkdir("/folder");
  FS.symlink("/chosen/archive", "/folder/orvantis.lfd");
  FS.chdir("/folder");
  let failure = null;
  try {
    program.callMain([]);
  } catch (error) {
    failure = String(error);
  }
  const tracks = [];
  for (const name of FS.readdir("/folder")) {
    if (name === "." || name === ".." || name === "orvantis.lfd") continue;
    if (!FS.isFile(FS.stat("/folder/" + name).mode)) continue;
    // The track's own storage (which the file system may keep as signed
    // bytes), not a copy of it.
    const node = FS.lookupPath("/folder/" + name).node;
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
  const bytes = Uint8Array.from(report);
  self.postMessage({ kind: "end", status, failure, report: bytes, glyphs, tracks: files, zip }, [bytes.buffer]);
};
