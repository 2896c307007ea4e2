// The run of an archive and its results on the page. Each archive chosen
// gets an extraction worker of its own (extract_worker.js), which sends back
// the report and the tracks, which the page shows and offers for saving,
// then the report as the text screen draws it, then a zip of every track;
// protocol.js gives the messages.
import { engineParts } from "./engine_loader.js";
import { sayFailure, sayPlainly } from "./failure_note.js";
import { outcomeWords } from "./outcome_words.js";
import { forgetPictures } from "./pictures.js";
import { resetPlayer } from "./player.js";
import { EXTRACTION, failureOf, startWorker } from "./protocol.js";
import { reportScreen } from "./report_screen.js";
import { archiveUnchanged, forgetLinks, saveLink } from "./save_links.js";
import { cancelRenders } from "./sound_saving.js";
import { allSaved, clearTracks, showTracks } from "./track_list.js";
import { count, percent } from "./words.js";

const busy = document.getElementById("busy");
const state = document.getElementById("state");
const progress = document.getElementById("progress");
const results = document.getElementById("results");
const heading = document.getElementById("results-heading");
const outcome = document.getElementById("outcome");
const stale = document.getElementById("stale");
const saving = document.getElementById("saving");
const zipState = document.getElementById("zip-state");

let worker = null;
// The run shown: { file, size, modified, stage, end, zipSaved }, `end` the
// worker's end message once it came.
let current = null;

function setProgress(done, total) {
  if (total > 0) {
    progress.max = total;
    progress.value = Math.min(done, total);
  } else {
    progress.removeAttribute("value");
  }
}

function stopWorker() {
  if (worker) worker.stop();
  worker = null;
}

function showStale() {
  stale.hidden = false;
  state.textContent = "The archive has changed since the run: choose it again.";
}

// The run's end in words; an error's end in the error colour.
function showOutcome() {
  const { status, report, at, tracks, failure } = current.end;
  outcome.dataset.status = status === null ? "none" : String(status);
  if (status === null) {
    sayFailure(outcome, "The extractor stopped without finishing: ", failure);
    return;
  }
  const saved = current.zipSaved || allSaved();
  sayPlainly(outcome, outcomeWords({ status, report, at, tracks: tracks.length, saved }));
  outcome.classList.toggle("failed", status !== 0);
}

// The options of a link that saves a piece of the archive (save_links.js).
function archiveLink(run) {
  return {
    run,
    isCurrent: () => run === current,
    changed: showStale,
  };
}

// A failure of the worker, or of the page's side of it, said beside what it
// concerns: the drawn report (the stream's bytes stay shown), the zip (the
// tracks stay offered), or else the run's outcome.
function workerFailed(failure) {
  stopWorker();
  busy.hidden = true;
  results.hidden = false;
  const stage = failure.stage === "drawing" || failure.stage === "zip" ? failure.stage : current && current.stage;
  if (stage === "drawing") {
    sayFailure(reportScreen.drawingLine, "The report could not be drawn as the text screen shows it " +
               "(shown here are the program's own bytes): ", failure);
  } else if (stage === "zip") {
    sayFailure(zipState, "The zip of every track could not be made: ", failure);
  } else {
    sayFailure(outcome, "The extractor failed before the run ended: ", failure);
  }
  if (!current) return;
  current.stage = "failed";
  const run = current;
  archiveUnchanged(run).then((unchanged) => {
    if (!unchanged && run === current) showStale();
  });
}

function finish() {
  stopWorker();
  current.stage = "done";
  busy.hidden = true;
  state.textContent = "";
}

const handlers = {
  report(message) {
    results.hidden = false;
    reportScreen.stream(message.bytes);
  },
  progress(message) {
    if (message.stage === "run") {
      setProgress(message.done, message.total);
    } else if (message.stage === "zip") {
      zipState.textContent = "Making the zip of every track: " + percent(message.done, message.total) + " % read.";
    }
  },
  end(message) {
    const run = current;
    run.stage = "drawing";
    run.end = message;
    reportScreen.stream(message.report);
    showOutcome();
    showTracks(message.tracks, archiveLink(run), () => run === current && showOutcome());
    saving.replaceChildren(saveLink(new Blob([message.report], { type: "text/plain" }), "orvantis-report.txt",
                                    "Save the report (.txt, as the program writes it)"));
    zipState.textContent = message.tracks.length > 0 ? "Making the zip of every track …" : "";
    results.hidden = false;
    busy.hidden = false;
    state.textContent = "Drawing the report as the text screen shows it …";
    progress.removeAttribute("value");
    reportScreen.drawingStarted();
  },
  screen(message) {
    reportScreen.drawn(message.text);
    busy.hidden = true;
    current.stage = "zip";
    if (current.end.tracks.length === 0) finish();
  },
  zip(message) {
    const run = current;
    const options = archiveLink(run);
    saving.prepend(saveLink(message.file, "orvantis-tracks.zip",
                            "Save every track (.zip, " + count(message.file.size, "byte", "bytes") + ")", {
                              ...options,
                              saved: () => {
                                run.zipSaved = true;
                                if (run === current) showOutcome();
                              },
                            }));
    zipState.textContent = "";
    finish();
  },
  failure: workerFailed,
};

// A run of `file`: whatever the page showed before is let go.
export async function runArchive(file) {
  stopWorker();
  forgetLinks();
  forgetPictures();
  resetPlayer();
  cancelRenders();
  current = { file, size: file.size, modified: file.lastModified, stage: "run", end: null, zipSaved: false };
  const run = current;
  results.hidden = true;
  stale.hidden = true;
  heading.textContent = file.name + " (" + count(file.size, "byte", "bytes") + ")";
  sayPlainly(outcome, "");
  delete outcome.dataset.status;
  sayPlainly(zipState, "");
  reportScreen.clear();
  clearTracks();
  saving.replaceChildren();
  busy.hidden = false;
  state.textContent = "Extracting from " + file.name + " …";
  setProgress(0, 0);
  let parts;
  try {
    parts = await engineParts();
  } catch (error) {
    workerFailed(failureOf("run", error));
    return;
  }
  if (run !== current) return;
  worker = startWorker(parts.source, EXTRACTION, handlers, () => (current ? current.stage : "run"));
  worker.send("run", { archive: file, wasm: parts.wasm });
}

// A run started from the page's controls: whatever fails is said.
export function runChosen(file) {
  runArchive(file).catch((error) => workerFailed(failureOf("run", error)));
}
