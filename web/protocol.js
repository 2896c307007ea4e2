// The messages between the page (page.js) and its worker (worker.js): every
// kind, who sends it and its fields, written down here once. Each side has
// one dispatcher (`receiver` below), which hands a message to the handler of
// its kind and turns a message of no known kind, or a handler's failure,
// into a failure of its own.
//
// Page to worker, one per worker:
//   run       { archive: File, wasm: WebAssembly.Module }
//             run the program on the archive, then draw its report, then zip
//             its tracks.
// Worker to page, in this order:
//   report    { bytes: Uint8Array }       the report's bytes so far, at each line's end
//   progress  { stage, done, total }      how far a stage has come: "run" (bytes of
//             the archive reached), "zip" (bytes of the tracks read)
//   end       { status, failure, report, tracks }  the run has ended: its exit
//             status (null where the program stopped without one, `failure` then
//             says why), the report's bytes, and each track as
//             { name, file: Blob } in the order of their names; then the
//             worker draws the report
//   screen    { text }                    the report as the text screen shows it
//   zip       { file: Blob }              every track in one stored zip
//   failure   { stage, text }             something went wrong in the worker at
//             `stage` ("run", "drawing", "zip", "message"): the worker does
//             nothing more
"use strict";

const MESSAGE_KINDS = Object.freeze(["run", "report", "progress", "end", "screen", "zip", "failure"]);

// A message handler that dispatches on `kind` to `handlers`; `failed(text)`
// hears of an unknown kind and of a handler that threw or whose promise was
// rejected.
function receiver(handlers, failed) {
  return (event) => {
    const message = event.data;
    const handler = message && MESSAGE_KINDS.includes(message.kind) ? handlers[message.kind] : undefined;
    if (!handler) {
      failed("a message of no known kind (" + String(message && message.kind) + ")");
      return;
    }
    try {
      Promise.resolve(handler(message)).catch((error) => failed(describe(error)));
    } catch (error) {
      failed(describe(error));
    }
  };
}

// An error in words, whatever was thrown.
function describe(error) {
  if (error && typeof error === "object" && "message" in error) {
    return (error.name && error.name !== "Error" ? error.name + ": " : "") + error.message;
  }
  return String(error);
}

if (typeof module === "object") module.exports = { MESSAGE_KINDS, receiver, describe };
