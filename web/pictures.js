// Each track's piano-roll picture on the page, with its keys' octaves, its
// time and a legend of its channels, drawn in the pictures' worker
// (picture.js, loaded with the page; picture_worker.js), which the page
// starts at the first picture asked for; it draws them one after the other.
import { sayFailure } from "./failure_note.js";
import { channelColour, onSchemeChange, paint } from "./picture_colours.js";
import { PICTURES, failureOf, startWorker } from "./protocol.js";
import { clockTime } from "./words.js";

// A picture is PER_SECOND pixels a second of its track, so that its notes
// stand apart, but no narrower than WIDTH (the view's width, to which a
// short track's picture is stretched) and no wider than WIDEST; one wider
// than the view scrolls sideways in it.
const WIDTH = 600;
const PER_SECOND = 16;
const WIDEST = 4800;
const HEIGHT = 96;

// A picture not drawn within this long is given up, and its worker ended,
// so that the next track's picture goes on.
const LONGEST_DRAW_MS = 10000;

let worker = null;
const waiting = new Map();  // picture id → { figure, file }, in the order asked
let nextId = 1;
let watchdog = null;

// While pictures are awaited, the first of them must come within
// LONGEST_DRAW_MS of the one before (the worker draws them in turn).
function watch() {
  clearTimeout(watchdog);
  watchdog = waiting.size > 0 ? setTimeout(tooLong, LONGEST_DRAW_MS) : null;
}

function tooLong() {
  const [id, { figure }] = waiting.entries().next().value;
  waiting.delete(id);
  failedFigure(figure, { text: "it took longer than " + LONGEST_DRAW_MS / 1000 + " s to draw, so it was given up" });
  restart();
}

// A new worker for the pictures still awaited.
function restart() {
  if (worker) worker.stop();
  worker = null;
  const left = [...waiting.values()];
  waiting.clear();
  for (const { figure, file } of left) ask(figure, file);
  watch();
}

// The keys' octaves beside the picture, its time below, and a legend of its
// channels, for the keys from `bottom` to `top`.
function labels(figure, message, bottom, top) {
  const keys = figure.querySelector(".keys");
  keys.replaceChildren();
  const rows = top - bottom + 1;
  for (let key = Math.ceil(bottom / 12) * 12; key <= top; key += 12) {
    const label = document.createElement("span");
    label.className = "key-label";
    label.textContent = "C" + (key / 12 - 1);
    label.style.top = (100 * (top - key + 0.5)) / rows + "%";
    keys.append(label);
  }
  // A time about every 150 pixels, four at the least.
  const steps = Math.max(4, Math.round(message.width / 150));
  const axis = figure.querySelector(".axis");
  axis.replaceChildren(...Array.from({ length: steps + 1 }, (_, step) => {
    const label = document.createElement("span");
    label.textContent = clockTime((step / steps) * message.duration);
    label.style.left = (100 * step) / steps + "%";
    return label;
  }));
  const legend = figure.querySelector(".legend");
  legend.replaceChildren(...Object.keys(message.channels).map((channel) => {
    const item = document.createElement("li");
    const swatch = document.createElement("span");
    swatch.className = "swatch";
    swatch.dataset.channel = channel;
    item.append(swatch, "Channel " + (Number(channel) + 1) + (Number(channel) === 9 ? " (drums)" : ""));
    return item;
  }));
}

// What the track holds, folded under its picture.
function about(figure, lines) {
  const folded = figure.querySelector(".about");
  folded.hidden = lines.length === 0;
  const list = document.createElement("dl");
  for (const [what, words] of lines) {
    const term = document.createElement("dt");
    term.textContent = what;
    const said = document.createElement("dd");
    said.textContent = words;
    list.append(term, said);
  }
  folded.replaceChildren(folded.querySelector("summary"), list);
}

// The picture and its legend in the colours of the scheme shown, the
// channels muted in the mixer faded.
function colour(figure) {
  if (!figure.pixels) return;
  paint(figure.querySelector("canvas"), figure.pixels, figure.muted || [], figure.lit === undefined ? null : figure.lit);
  for (const swatch of figure.querySelectorAll(".swatch")) {
    swatch.style.background = channelColour(Number(swatch.dataset.channel));
  }
}

onSchemeChange(() => {
  for (const figure of document.querySelectorAll("figure.roll")) colour(figure);
});

// The notes at the share `share` of the picture's time lit, as they sound
// (null: none).
export function lightAt(figure, share) {
  const { width } = figure.querySelector("canvas");
  const column = share === null ? null : Math.min(width - 1, Math.max(0, Math.floor(share * width)));
  if (column === (figure.lit === undefined ? null : figure.lit)) return;
  figure.lit = column;
  colour(figure);
}

// A picture wider than its view scrolled to keep the share `share` of its
// time in view, a view at a time.
export function keepInView(figure, share) {
  // (A picture of the view's width never scrolls: no layout is read for it.)
  if (!(Number(figure.dataset.width) > WIDTH)) return;
  const scroller = figure.querySelector(".scroller");
  const view = scroller.clientWidth;
  if (scroller.scrollWidth <= view) return;
  const x = share * scroller.scrollWidth;
  if (x < scroller.scrollLeft || x > scroller.scrollLeft + view - 16) scroller.scrollLeft = x - view / 8;
}

// The channels `muted` (16 booleans) faded in the track's picture.
export function fadeChannels(figure, muted) {
  figure.muted = muted;
  colour(figure);
}

function drawn(message) {
  const asked = waiting.get(message.id);
  waiting.delete(message.id);
  watch();
  if (!asked || !asked.figure.isConnected) return;
  const { figure } = asked;
  const canvas = figure.querySelector("canvas");
  canvas.width = message.width;
  const wide = message.width > WIDTH;
  // A wide picture scrolls with its time axis below it, as wide as it is.
  for (const part of figure.querySelectorAll(".frame, .axis")) part.style.width = wide ? message.width + "px" : "";
  const scroller = figure.querySelector(".scroller");
  if (wide) {
    scroller.tabIndex = 0;
    scroller.setAttribute("role", "region");
    scroller.setAttribute("aria-label", "The picture, " + message.width + " pixels wide: scroll it sideways");
  }
  figure.pixels = new Uint8Array(message.pixels);
  const words = [...message.words];
  if (!message.parsed) words.push("It can still be saved as it is.");
  else if (message.notes === 0) words.unshift("This track holds no notes.");
  const caption = figure.querySelector("figcaption");
  const said = document.createElement("span");
  said.className = "words";
  said.textContent = words.join(" ");
  caption.replaceChildren(said);
  caption.hidden = words.length === 0;
  for (const part of figure.querySelectorAll(".view, .legend")) part.hidden = message.notes === 0;
  if (message.notes > 0) labels(figure, message, Math.max(0, message.low - 1), Math.min(127, message.high + 1));
  about(figure, message.about);
  colour(figure);
  Object.assign(figure.dataset, {
    channels: JSON.stringify(message.channels),
    notes: String(message.notes),
    low: String(message.low),
    high: String(message.high),
    duration: String(message.duration),
    width: String(message.width),
    drawMs: String(Math.round(performance.now() - Number(figure.dataset.asked))),
    state: message.parsed ? "drawn" : "unparsed",
  });
  const channels = Object.keys(message.channels).map((channel) => Number(channel) + 1);
  canvas.setAttribute("aria-label", "Notes by time and pitch: " + message.notes.toLocaleString("en") +
                      (channels.length > 0 ? " on channel" + (channels.length > 1 ? "s " : " ") + channels.join(", ")
                                           : ""));
}

function failedFigure(figure, failure) {
  sayFailure(figure.querySelector("figcaption"), "The picture could not be drawn: ", failure,
             "The track can still be saved as it is.");
  for (const part of figure.querySelectorAll(".view, .legend")) part.hidden = true;
  figure.dataset.state = "failed";
}

// A failure of one picture (with its id), or of the worker itself: then every
// picture still awaited says so, and the next picture starts a new worker.
function failed(failure) {
  if (failure.id !== undefined) {
    const asked = waiting.get(failure.id);
    waiting.delete(failure.id);
    watch();
    if (asked && asked.figure.isConnected) failedFigure(asked.figure, failure);
    return;
  }
  for (const { figure } of waiting.values()) failedFigure(figure, failure);
  waiting.clear();
  watch();
  if (worker) worker.stop();
  worker = null;
}

function workerOf() {
  if (!worker) worker = startWorker(self.orvantisPictureWorker, PICTURES, { picture: drawn, failure: failed });
  return worker;
}

// A figure for the track `file`: its picture is drawn when the worker has read it.
export function pictureOf(file) {
  const figure = document.createElement("figure");
  figure.className = "roll";
  const view = document.createElement("div");
  view.className = "view";
  const keys = document.createElement("div");
  keys.className = "keys";
  keys.setAttribute("aria-hidden", "true");
  const scroller = document.createElement("div");
  scroller.className = "scroller";
  const frame = document.createElement("div");
  frame.className = "frame";
  const canvas = document.createElement("canvas");
  canvas.width = WIDTH;
  canvas.height = HEIGHT;
  canvas.setAttribute("role", "img");
  const playhead = document.createElement("div");
  playhead.className = "playhead";
  playhead.hidden = true;
  frame.append(canvas, playhead);
  const axis = document.createElement("div");
  axis.className = "axis";
  axis.setAttribute("aria-hidden", "true");
  scroller.append(frame, axis);
  view.append(keys, scroller);
  const legend = document.createElement("ul");
  legend.className = "legend";
  legend.setAttribute("aria-label", "Channels");
  const caption = document.createElement("figcaption");
  caption.textContent = "Reading the track for its picture …";
  const folded = document.createElement("details");
  folded.className = "about";
  folded.hidden = true;
  const summary = document.createElement("summary");
  summary.textContent = "What this track holds";
  folded.append(summary);
  figure.append(view, legend, caption, folded);
  figure.dataset.asked = String(performance.now());
  ask(figure, file);
  return figure;
}

function ask(figure, file) {
  const id = nextId++;
  waiting.set(id, { figure, file });
  if (waiting.size === 1) watch();
  try {
    workerOf().send("picture", { id, file, width: WIDTH, widest: WIDEST, perSecond: PER_SECOND, height: HEIGHT });
  } catch (error) {
    failed(failureOf("worker", error));
  }
}

// A new run: the old run's pictures are not drawn. A worker still reading
// them is let go, so that the new run's pictures do not wait for them.
export function forgetPictures() {
  if (worker && waiting.size > 0) {
    worker.stop();
    worker = null;
  }
  waiting.clear();
  watch();
}
