// The messages between the page and each of its workers, written down here
// once: every kind, who sends it and its fields. A message is an object
// whose `kind` names it; its fields sit beside the kind. Each side of each
// worker has one dispatcher (`receiver`), which hands a message to the
// handler of its kind and turns a message of no known kind, a handler that
// throws or a rejected promise into one failure, `failureOf` below; a
// worker also turns an uncaught error or rejection into one. The page says
// each failure in words beside what it concerns (failure_note.js).
//
// Every worker to the page, whatever went wrong:
//   failure   { stage, text, detail, id }   what failed, at `stage` (the kind of
//             the message being handled, or the stage the worker says it is at),
//             in words (`text`); `detail` the original text where the words are
//             not it; `id` that of the request it concerns, where it concerns one
//
// The extraction worker (extract_worker.js), one for each archive chosen:
//   Page to worker:
//     run       { archive: File, wasm: WebAssembly.Module }   run the program on
//               the archive, then draw its report, then zip its tracks
//   Worker to page, in this order:
//     report    { bytes: Uint8Array }      the report's bytes so far, at each line's end
//     progress  { stage, done, total }     how far a stage has come: "run" (bytes of
//               the archive reached), "zip" (bytes of the tracks read)
//     end       { status, failure, report, at, tracks }   the run has ended: its exit
//               status (null where the program stopped without one, `failure` then
//               says why, as a failure's fields), the report's bytes, the entry that
//               an error end concerns ({ entry, name }, `name` null where the entry's
//               header was not read; null when no error ended the run), and each track
//               as { name, entry, file: Blob } in the archive's order; then the worker
//               draws the report
//     screen    { text }                   the report as the text screen shows it
//     zip       { file: Blob }             every track in one stored zip
//   Its stages: "run", "drawing", "zip"; after a failure it does nothing more.
//
// The pictures' worker (picture_worker.js), one for the page:
//   Page to worker:
//     picture   { id, file: Blob, width, widest, perSecond, height }   read and draw one track,
//               `perSecond` pixels a second but from `width` to `widest` pixels wide
//   Worker to page:
//     picture   { id, pixels, width, height, duration, channels, low, high, notes, words, about, parsed }
//               the picture's pixels (an ArrayBuffer of a byte each: the channel + 1 of the
//               note drawn there, 0 where none is) and the width it was drawn, the track's length in
//               seconds, its notes per channel ({ channel: count }), its lowest and
//               highest key, how many notes in all, what could not be read (a list
//               of sentences), what it holds ([what, words] lines, track_summary.js), and
//               whether any of it parsed as MIDI
//
// The synthesizer's worker (synth_worker.js), one for the page, from the first play:
//   Page to worker:
//     bank      { base64 } or { url }      the sound bank (SoundFont 2 or 3) in base64, or the
//               address of bank.js, the script that holds it (a page served over HTTP), once
//     play      { id, file: Blob, sampleRate, endless, muted, semitones, speed }   start the
//               track `file` from its start, looping without end where `endless`
//               (loop_rule.js), the channels muted where `muted` (16 booleans) says,
//               every channel but the drums' `semitones` up, at `speed` times its pace
//     mix       { id, muted }              the channels muted from now on
//     transpose { id, semitones }          every channel but the drums' shifted from now on
//     speed     { speed }                  the track playing at this pace from now on (a seek
//               follows, to where it is heard)
//     more      { id }                     render the next block of the track `id`
//     seek      { id, time }               go on from `time` seconds (the track's own) of playing the
//               track playing, known from now on as `id`
//     endless   { id, on }                 loop without end, or by the loop rule again
//     stop      {}                         forget the track playing
//     render    { id, file: Blob, muted, semitones, speed }   render the track to a WAV file by
//               the loop rule, the mixer, the transposition and the speed (a worker of its own
//               for each: the page ends it to cancel)
//   Worker to page:
//     ready     {}                         the bank is loaded
//     started   { id, duration, loop, trackLength }   the track parsed: how long it plays
//               (the track's own seconds, whatever the speed; Infinity where it loops without
//               end), its loop points
//               ({ start, end } seconds, or null), and its own length
//     length    { id, duration }           how long it plays, changed by `endless`
//     block     { id, left, right, time, peak }   the next block of sound (Float32Arrays),
//               the track's position at its end, and its loudest sample
//     instruments { id, names }            each channel's instrument, as the bank names
//               it, whenever one changes
//     ended     { id }                     the track and its last notes have sounded
//     rendering { id, done, total }        how many seconds of the render are made
//     wav       { id, file: Blob, seconds }   the track rendered, as a WAV file
//   A track that cannot be played is a failure at stage "play" with its id.
import { Refusal, knownFailure } from "./known_failures.js";
import { describe } from "./words.js";

function protocol(name, toWorker, fromWorker) {
  return Object.freeze({ name, toWorker: Object.freeze(toWorker),
                         fromWorker: Object.freeze([...fromWorker, "failure"]) });
}

export const EXTRACTION = protocol("extraction", ["run"], ["report", "progress", "end", "screen", "zip"]);
export const PICTURES = protocol("pictures", ["picture"], ["picture"]);
export const SYNTHESIZER = protocol("synthesizer", ["bank", "play", "more", "seek", "endless", "mix", "transpose", "speed",
                                                     "stop", "render"],
                                    ["ready", "started", "length", "block", "instruments", "ended", "rendering",
                                     "wav"]);

// The failure's fields for `error` (anything thrown) at `stage`, for the
// request `id` where there is one.
export function failureOf(stage, error, id) {
  const original = describe(error);
  const text = error instanceof Refusal ? error.message : knownFailure(original);
  const failure = { stage, text };
  if (text !== original) failure.detail = original;
  if (id !== undefined && id !== null) failure.id = id;
  return failure;
}

// A message handler that dispatches on `kind` among `kinds` to `handlers`;
// `failed(failure)` hears of an unknown kind and of a handler that threw or
// whose promise was rejected, at the stage `stageOf(message)` gives.
function receiver(kinds, handlers, failed, stageOf) {
  return (event) => {
    const message = event.data;
    const kind = message !== null && typeof message === "object" ? message.kind : undefined;
    const handler = kinds.includes(kind) ? handlers[kind] : undefined;
    if (typeof handler !== "function") {
      failed(failureOf("message", new Error("a message of no known kind (" + String(kind) + ")")));
      return;
    }
    const fail = (error) => failed(failureOf(stageOf(message), error, message.id));
    try {
      Promise.resolve(handler(message)).catch(fail);
    } catch (error) {
      fail(error);
    }
  };
}

// A message of `protocol`'s kinds `allowed`, as an object to post.
function message(protocolOf, allowed, kind, fields) {
  if (!allowed.includes(kind)) throw new Error("no message " + kind + " in the " + protocolOf.name + " protocol");
  return { ...fields, kind };
}

// Each worker's source as a Blob's address, made once.
const sources = new Map();

// The page's side of a worker made from `source` (a script's text): its
// messages go to `handlers` (which has one for "failure"); a failure of the
// worker itself, or a message that cannot be read, reaches the failure's
// handler as a failure at the stage `stageOf()` gives.
export function startWorker(source, protocolOf, handlers, stageOf = () => "worker") {
  if (!sources.has(source)) sources.set(source, URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  const worker = new Worker(sources.get(source));
  const failed = (failure) => handlers.failure(failure);
  worker.onmessage = receiver(protocolOf.fromWorker, handlers, failed, () => stageOf());
  worker.onerror = (event) => {
    event.preventDefault();
    failed(failureOf(stageOf(), event.message || "the worker stopped on an error"));
  };
  worker.onmessageerror = () => failed(failureOf(stageOf(), "a message from the worker could not be read"));
  return {
    send(kind, fields = {}, transfer = []) {
      worker.postMessage(message(protocolOf, protocolOf.toWorker, kind, fields), transfer);
    },
    stop() {
      worker.terminate();
    },
  };
}

// The worker's side: messages from the page go to `handlers`; whatever
// fails, in a handler or uncaught, is posted as a failure. Gives the
// worker's `post(kind, fields, transfer)` and its `stage`, which a handler
// may set while it works (else a failure's stage is its message's kind).
export function serve(protocolOf, handlers) {
  const side = {
    stage: null,
    post(kind, fields = {}, transfer = []) {
      self.postMessage(message(protocolOf, protocolOf.fromWorker, kind, fields), transfer);
    },
  };
  const failed = (failure) => self.postMessage({ ...failure, kind: "failure" });
  self.onmessage = receiver(protocolOf.toWorker, handlers, failed, (message) => side.stage || message.kind);
  self.addEventListener("unhandledrejection", (event) => {
    event.preventDefault();
    failed(failureOf(side.stage || "worker", event.reason));
  });
  self.addEventListener("error", (event) => {
    event.preventDefault();
    failed(failureOf(side.stage || "worker", event.error || event.message || "an error in the worker"));
  });
  return side;
}
