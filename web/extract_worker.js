// The extraction worker: the runs of one archive. The archive that the page
// sends is the folder's orvantis.lfd, read in place from the chosen file
// (chosen_file_reads.js); the run's folder and its tracks are in memory, the
// tracks as pieces (track_pieces.js). The program's module is the glue that
// runs before this script in the worker (createOrvantisExtract).
//
// The first run writes its report to a redirected standard output: those are
// the report's bytes. A second run of the same archive draws its report on
// the text screen, as the program draws it on a display (a NUL of a name is
// an empty cell there, where the stream leaves it out); it reads again only
// what the first run read, from what the first run kept of it. Then the zip
// of every track is made from the same pieces. protocol.js gives the messages.
import { chosenFileReader } from "./chosen_file_reads.js";
import { EXTRACTION, failureOf, serve } from "./protocol.js";
import { RunPlace } from "./run_place.js";
import { storedZip } from "./stored_zip.js";
import { keepFilesAsPieces, trackFile } from "./track_pieces.js";

// One run of the program on `archive`: its exit status, what it wrote to
// standard output, a failure (where it stopped without a status), where in
// the archive it stopped, and the program (whose FS holds the run's folder).
async function run(archive, wasm, { drawn, kept, keeping, onLine, onReach }) {
  const place = new RunPlace();
  const result = { status: null, output: [], failure: null, place };
  const program = await self.createOrvantisExtract({
    instantiateWasm: (imports, done) => {
      WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
      return {};
    },
    noInitialRun: true,
    stdin: () => null,
    stdout: (byte) => {
      result.output.push(byte & 0xff);
      place.byte(byte & 0xff);
      if (onLine && (byte & 0xff) === 0x0a) onLine(result.output);
    },
    stderr: () => {},
    print: () => {},
    printErr: () => {},
    onExit: (code) => { result.status = code; },
  });
  const FS = program.FS;
  keepFilesAsPieces(program, place);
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
    if (result.status === null) result.failure = failureOf("run", error);
  }
  result.program = program;
  return result;
}

// The tracks that the run left in its folder, in the archive's order (that
// of the entries they come from, then of their names).
function tracksOf(program) {
  const FS = program.FS;
  const tracks = [];
  for (const name of FS.readdir("/folder")) {
    if (name === "orvantis.lfd") continue;
    const node = FS.lookupPath("/folder/" + name).node;
    if (!FS.isFile(node.mode)) continue;  // "." and ".." too
    tracks.push({ name, entry: node.entry, file: trackFile(node) });
  }
  return tracks.sort((a, b) => a.entry - b.entry || (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
}

async function runArchive({ archive, wasm }) {
  worker.stage = "run";
  const kept = [];
  let reached = 0;
  // (The first read is told at once, then one every 50 ms at most.)
  let told = -Infinity;
  const streamed = await run(archive, wasm, {
    drawn: false,
    kept,
    keeping: true,
    onLine: (output) => worker.post("report", { bytes: Uint8Array.from(output) }),
    onReach: (end) => {
      reached = Math.max(reached, end);
      const now = performance.now();
      if (now - told < 50) return;
      told = now;
      worker.post("progress", { stage: "run", done: reached, total: archive.size });
    },
  });
  const tracks = tracksOf(streamed.program);
  const report = Uint8Array.from(streamed.output);
  const at = streamed.status === 2 ? streamed.place.stoppedAt() : null;
  worker.post("end", { status: streamed.status, failure: streamed.failure, report, at, tracks }, [report.buffer]);

  worker.stage = "drawing";
  const drawn = await run(archive, wasm, { drawn: true, kept, keeping: false });
  if (drawn.failure !== null) throw new Error(drawn.failure.detail || drawn.failure.text);
  const screen = drawn.program.UTF8ToString(drawn.program._orvantis_screen_text());
  worker.post("screen", { text: screen });
  kept.length = 0;

  if (tracks.length === 0) return;
  worker.stage = "zip";
  let zipTold = 0;
  const zip = await storedZip(tracks, {
    progress: (done, total) => {
      const now = performance.now();
      if (now - zipTold < 100 && done < total) return;
      zipTold = now;
      worker.post("progress", { stage: "zip", done, total });
    },
  });
  worker.post("zip", { file: new Blob(zip.parts, { type: "application/zip" }) });
}

// After a failure the page ends the worker.
const worker = serve(EXTRACTION, {
  run(message) {
    worker.stage = "run";
    return runArchive(message);
  },
});
