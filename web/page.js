// The page: the user chooses or drops an archive; a worker runs the
// extractor on it (engine.js) and sends back the report and the tracks, which
// the page shows and offers for saving, then the report as the text screen
// draws it, then a zip of every track. Each archive gets a worker of its own;
// protocol.js gives the messages between the two.
"use strict";

const chooser = document.getElementById("archive");
const busy = document.getElementById("busy");
const state = document.getElementById("state");
const progress = document.getElementById("progress");
const results = document.getElementById("results");
const heading = document.getElementById("results-heading");
const outcome = document.getElementById("outcome");
const stale = document.getElementById("stale");
const again = document.getElementById("again");
const screen = document.getElementById("screen");
const drawing = document.getElementById("drawing");
const trackList = document.getElementById("tracks");
const noTracks = document.getElementById("no-tracks");
const saving = document.getElementById("saving");
const zipState = document.getElementById("zip-state");

let engine = null;
let worker = null;
let links = [];
let current = null;  // the run shown: { file, size, modified, tracks }

// A module whose one function gives a SIMD vector: valid where the browser
// runs WebAssembly's SIMD.
const SIMD_PROBE = new Uint8Array([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00,  // the magic number, version 1
  0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7b,  // one type: no parameters, one v128
  0x03, 0x02, 0x01, 0x00,  // one function of that type
  0x0a, 0x16, 0x01, 0x14, 0x00, 0xfd, 0x0c, ...new Array(16).fill(0), 0x0b,  // its body: v128.const 0
]);

// The program's WebAssembly, compiled once for every run (the build with
// SIMD where the browser runs it, else the one without), and the worker's
// source as a script of the page's own.
async function engineParts() {
  if (!engine) {
    const simd = WebAssembly.validate(SIMD_PROBE);
    const parts = self.orvantisEngine;
    const module = simd ? parts.withSimd : parts.withoutSimd;
    const text = atob(module.wasm);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    const wasm = await WebAssembly.compile(bytes);
    const worker = [parts.before, module.glue, parts.after].join("\n");
    const source = URL.createObjectURL(new Blob([worker], { type: "text/javascript" }));
    engine = { wasm, source };
    document.documentElement.dataset.engine = simd ? "with SIMD" : "without SIMD";
  }
  return engine;
}

// The stream's bytes as a first sight of the report, until the worker's
// drawn run gives the text screen's own: ASCII, a dot for any other byte.
function streamText(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; ++i) {
    const byte = bytes[i];
    if (byte === 0x0d && bytes[i + 1] === 0x0a) {
      text += "\n";
      ++i;
    } else {
      text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : "\u00b7";
    }
  }
  return text;
}

// The numbered error's message that closes a report, without where the
// program was: "Bad file name in module ORVANT2  at address 0001:0002" gives
// "Bad file name".
function errorMessage(report) {
  const lines = streamText(report).split("\n").filter((line) => line.trim() !== "");
  const last = lines.length > 0 ? lines[lines.length - 1] : "";
  const at = last.indexOf(" in module ");
  return at > 0 ? last.slice(0, at) : "";
}

function plural(count, one, many) {
  return count.toLocaleString("en") + " " + (count === 1 ? one : many);
}

// What the run's end means, in words for someone who never saw the DOS tool.
function outcomeWords(status, failure, report, trackCount) {
  const tracks = plural(trackCount, "track", "tracks");
  switch (status) {
    case 0:
      return trackCount > 0
        ? "Finished: every music resource in the archive was saved as a MIDI file (" + tracks + ")."
        : "Finished: the archive holds no music resources, so no tracks were written.";
    case 1:
      return "This file is not an archive of the kind this program reads (its signature or its directory " +
             "is not what such an archive has), so nothing was written.";
    case 2: {
      const message = errorMessage(report);
      return "Stopped by an error" + (message ? ": " + message : "") + ", as the end of the report says. " +
             (trackCount > 0 ? "The " + tracks + " written before it are complete." : "No track was written.");
    }
    default:
      return "The extractor stopped without finishing" + (failure ? " (" + failure + ")" : "") + ".";
  }
}

function forgetLinks() {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
}

// Whether the chosen file still holds what the run read: a File can no
// longer be read once the file behind it has changed or gone.
async function archiveUnchanged(run) {
  try {
    if (run.file.size !== run.size || run.file.lastModified !== run.modified) return false;
    await run.file.slice(0, Math.min(run.size, 1)).arrayBuffer();
    return true;
  } catch (error) {
    return false;
  }
}

function showStale() {
  stale.hidden = false;
  state.textContent = "The archive has changed since the run: choose it again.";
}

// A link that saves `file` (a Blob) under `name`. Where the file is made of
// pieces of the chosen archive, the archive is looked at first, so that a
// change since the run is said rather than saved as a broken download.
function link(file, name, words, ofArchive) {
  const anchor = document.createElement("a");
  const url = URL.createObjectURL(file);
  links.push(url);
  anchor.href = url;
  anchor.download = name;
  anchor.textContent = words;
  if (ofArchive) {
    const run = current;
    anchor.addEventListener("click", (event) => {
      if (anchor.dataset.checked === "yes") {
        delete anchor.dataset.checked;
        return;
      }
      event.preventDefault();
      archiveUnchanged(run).then((unchanged) => {
        if (run !== current) return;
        if (!unchanged) {
          showStale();
          return;
        }
        anchor.dataset.checked = "yes";
        anchor.click();
      });
    });
  }
  return anchor;
}

function sizeText(bytes) {
  return plural(bytes, "byte", "bytes");
}

function setProgress(done, total) {
  if (total > 0) {
    progress.max = total;
    progress.value = Math.min(done, total);
  } else {
    progress.removeAttribute("value");
  }
}

// A failure of the worker (or of the page's side of it) at `stage`, in words
// beside what it concerns.
function workerFailed(text, stage) {
  if (worker) worker.terminate();
  worker = null;
  busy.hidden = true;
  const where = stage || (current ? current.stage : "run");
  let line = outcome;
  let words = "The extractor failed before the run ended: ";
  if (where === "drawing") {
    line = drawing;
    words = "The report could not be drawn as the text screen shows it (shown here are the program's own bytes): ";
  } else if (where === "zip") {
    line = zipState;
    words = "The zip of every track could not be made: ";
  }
  results.hidden = false;
  line.hidden = false;
  line.textContent = words + text + ".";
  line.classList.add("failed");
  if (current) current.stage = "failed";
  if (current && current.file) {
    const run = current;
    archiveUnchanged(run).then((unchanged) => {
      if (!unchanged && run === current) showStale();
    });
  }
}

const handlers = {
  report(message) {
    results.hidden = false;
    screen.textContent = streamText(message.bytes);
  },
  progress(message) {
    if (message.stage === "run") {
      setProgress(message.done, message.total);
    } else if (message.stage === "zip") {
      const share = message.total > 0 ? Math.floor((100 * message.done) / message.total) : 100;
      zipState.textContent = "Making the zip of every track: " + share + " % read.";
    }
  },
  end(message) {
    current.stage = "drawing";
    current.tracks = message.tracks;
    screen.textContent = streamText(message.report);
    outcome.textContent = outcomeWords(message.status, message.failure, message.report, message.tracks.length);
    outcome.dataset.status = message.status === null ? "none" : String(message.status);
    trackList.replaceChildren();
    for (const track of message.tracks) {
      const item = document.createElement("li");
      const size = document.createElement("span");
      size.className = "size";
      size.textContent = " (" + sizeText(track.file.size) + ")";
      item.append(link(track.file, track.name, track.name, true), size);
      listen.addTrack(item, track.file, track.name);
      trackList.append(item);
    }
    noTracks.hidden = message.tracks.length > 0;
    saving.replaceChildren(link(new Blob([message.report], { type: "text/plain" }), "orvantis-report.txt",
                                "Save the report (.txt, as the program writes it)", false));
    zipState.textContent = message.tracks.length > 0 ? "Making the zip of every track …" : "";
    results.hidden = false;
    busy.hidden = false;
    state.textContent = "Drawing the report as the text screen shows it …";
    progress.removeAttribute("value");
    drawing.hidden = false;
  },
  screen(message) {
    // The report as the text screen shows it, from the drawn run.
    screen.textContent = message.text;
    screen.dataset.drawn = "yes";
    drawing.hidden = true;
    busy.hidden = true;
    current.stage = "zip";
    if (current.tracks.length === 0) finish();
  },
  zip(message) {
    saving.append(link(message.file, "orvantis-tracks.zip",
                       "Save every track (.zip, " + sizeText(message.file.size) + ")", true));
    zipState.textContent = "";
    finish();
  },
  failure(message) {
    workerFailed(message.text, message.stage);
  },
};

function finish() {
  if (worker) worker.terminate();
  worker = null;
  current.stage = "done";
  state.textContent = "";
}

async function run(file) {
  if (worker) worker.terminate();
  worker = null;
  forgetLinks();
  listen.reset();
  current = { file, size: file.size, modified: file.lastModified, tracks: [], stage: "run" };
  const thisRun = current;
  results.hidden = true;
  stale.hidden = true;
  heading.textContent = file.name + " (" + sizeText(file.size) + ")";
  outcome.textContent = "";
  delete outcome.dataset.status;
  outcome.classList.remove("failed");
  zipState.classList.remove("failed");
  drawing.classList.remove("failed");
  drawing.textContent = "Drawing the report as the text screen shows it …";
  screen.textContent = "";
  delete screen.dataset.drawn;
  drawing.hidden = true;
  trackList.replaceChildren();
  noTracks.hidden = true;
  saving.replaceChildren();
  zipState.textContent = "";
  busy.hidden = false;
  state.textContent = "Extracting from " + file.name + " …";
  setProgress(0, 0);
  let parts;
  try {
    parts = await engineParts();
  } catch (error) {
    workerFailed("the program could not be loaded: " + describe(error));
    return;
  }
  if (thisRun !== current) return;
  worker = new Worker(parts.source);
  worker.onmessage = receiver(handlers, workerFailed);
  worker.onerror = (event) => {
    event.preventDefault();
    workerFailed(event.message || "an error in its worker");
  };
  worker.onmessageerror = () => workerFailed("a message from the worker could not be read");
  worker.postMessage({ kind: "run", archive: file, wasm: parts.wasm });
}

function runChosen(file) {
  run(file).catch((error) => workerFailed(describe(error)));
}

chooser.addEventListener("change", () => {
  if (chooser.files.length === 0) return;
  runChosen(chooser.files[0]);
  // So that choosing the same file again, changed or not, runs again.
  chooser.value = "";
});
again.addEventListener("click", () => chooser.click());

// A file dropped anywhere on the page.
let dragDepth = 0;
document.addEventListener("dragenter", (event) => {
  event.preventDefault();
  ++dragDepth;
  document.body.classList.add("over");
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("dragleave", () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove("over");
  }
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("over");
  if (event.dataTransfer && event.dataTransfer.files.length > 0) runChosen(event.dataTransfer.files[0]);
});
