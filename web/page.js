// The page: the user chooses or drops an archive; a worker runs the
// extractor on it (engine.js) and sends back the report and the tracks, which
// the page shows and offers for saving. Each archive gets a worker of its own.
"use strict";

const chooser = document.getElementById("archive");
const dropZone = document.getElementById("drop");
const state = document.getElementById("state");
const progress = document.getElementById("progress");
const results = document.getElementById("results");
const screen = document.getElementById("screen");
const trackList = document.getElementById("tracks");
const saving = document.getElementById("saving");

const STATUS_WORDS = {
  0: "Done: the run came to its closing banner, and every music resource was written out.",
  1: "The archive failed its signature or directory-length check: it is no archive of this kind, and nothing was written.",
  2: "A run-time error ended the run (its numbered message closes the report); the tracks finished before it are complete.",
};

let engine = null;
let worker = null;
let links = [];

function engineParts() {
  if (!engine) {
    const text = atob(self.orvantisEngine.wasm);
    const wasm = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) wasm[i] = text.charCodeAt(i);
    const source = URL.createObjectURL(new Blob([self.orvantisEngine.worker], { type: "text/javascript" }));
    engine = { wasm, source };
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

function forgetLinks() {
  for (const url of links) URL.revokeObjectURL(url);
  links = [];
}

// A link that saves `file` (a Blob) under `name`.
function link(file, name, words) {
  const anchor = document.createElement("a");
  const url = URL.createObjectURL(file);
  links.push(url);
  anchor.href = url;
  anchor.download = name;
  anchor.textContent = words;
  return anchor;
}

function showEnd(message) {
  progress.hidden = true;
  screen.textContent = streamText(message.report);
  if (message.failure !== null || message.status === null) {
    state.textContent = "The extractor stopped without an exit status" +
      (message.failure ? " (" + message.failure + ")" : "") + ".";
  } else {
    state.textContent = "Exit status " + message.status + ". " + (STATUS_WORDS[message.status] || "");
  }
  trackList.replaceChildren();
  for (const track of message.tracks) {
    const item = document.createElement("li");
    item.append(link(track.file, track.name, track.name), " (" + track.file.size.toLocaleString("en") + " bytes)");
    trackList.append(item);
  }
  saving.replaceChildren(
    link(new Blob([message.report], { type: "text/plain" }), "orvantis-report.txt",
         "Save the report (.txt, as the program writes it)"),
    " ",
    link(message.zip, "orvantis-tracks.zip", "Save every track (.zip)"));
  results.hidden = false;
}

function run(file) {
  if (worker) worker.terminate();
  forgetLinks();
  results.hidden = true;
  screen.textContent = "";
  delete screen.dataset.drawn;
  trackList.replaceChildren();
  saving.replaceChildren();
  state.textContent = "Extracting from " + file.name + " …";
  progress.hidden = false;
  progress.removeAttribute("value");
  const parts = engineParts();
  worker = new Worker(parts.source);
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.kind === "report") {
      results.hidden = false;
      screen.textContent = streamText(message.bytes);
    } else if (message.kind === "progress") {
      progress.max = message.size;
      progress.value = message.read;
    } else if (message.kind === "end") {
      showEnd(message);
    } else if (message.kind === "screen") {
      // The report as the text screen shows it, from the drawn run.
      screen.textContent = message.text;
      screen.dataset.drawn = "yes";
      worker.terminate();
      worker = null;
    }
  };
  worker.onerror = (event) => {
    progress.hidden = true;
    state.textContent = "The extractor failed: " + (event.message || "an error in its worker") + ".";
  };
  worker.postMessage({ archive: file, wasm: parts.wasm });
}

chooser.addEventListener("change", () => {
  if (chooser.files.length === 0) return;
  run(chooser.files[0]);
  // So that choosing the same file again, changed or not, runs again.
  chooser.value = "";
});
dropZone.addEventListener("dragover", (event) => {
  event.preventDefault();
  dropZone.classList.add("over");
});
dropZone.addEventListener("dragleave", () => dropZone.classList.remove("over"));
dropZone.addEventListener("drop", (event) => {
  event.preventDefault();
  dropZone.classList.remove("over");
  if (event.dataTransfer.files.length > 0) run(event.dataTransfer.files[0]);
});
