// The worker's part, after the program's module (createOrvantisExtract): one
// run of the program per worker. The archive that the page sends is the
// folder's orvantis.lfd, read in place from the chosen file; the run's folder
// and its tracks are in memory. The report's bytes are what the program
// writes to a redirected standard output.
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
  // How far the run has read the archive, told every 4 MiB.
  const readBlock = WORKERFS.stream_ops.read;
  WORKERFS.stream_ops.read = function (stream, buffer, offset, length, position) {
    const got = readBlock.call(this, stream, buffer, offset, length, position);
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
    tracks.push({ name, bytes: FS.readFile("/folder/" + name) });
  }
  tracks.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  const bytes = Uint8Array.from(report);
  self.postMessage({ kind: "end", status, failure, report: bytes, glyphs, tracks },
                   [bytes.buffer, ...tracks.map((track) => track.bytes.buffer)]);
};
