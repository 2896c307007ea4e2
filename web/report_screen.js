// The report's screen on the page: the report's bytes as they come (a first
// sight of it, until the drawn run gives the text screen's own), then the
// report as the text screen draws it, with a cue where it is wider than its
// box and scrolls sideways (it is then also a keyboard stop, so that the
// keys can scroll it).
import { streamText } from "./code_page_437.js";

const screen = document.getElementById("screen");
const drawing = document.getElementById("drawing");
const cue = document.getElementById("scroll-cue");

// Whether the report is wider than its box: the cue says so.
function fit() {
  const scrolls = screen.scrollWidth > screen.clientWidth + 1;
  cue.hidden = !scrolls;
  if (scrolls) screen.tabIndex = 0;
  else screen.removeAttribute("tabindex");
}

new ResizeObserver(fit).observe(screen);

export const reportScreen = {
  clear() {
    screen.textContent = "";
    delete screen.dataset.drawn;
    drawing.hidden = true;
    drawing.classList.remove("failed");
    drawing.textContent = "Drawing the report as the text screen shows it …";
    fit();
  },
  // The report's bytes so far, as the stream gives them.
  stream(bytes) {
    screen.textContent = streamText(bytes);
    fit();
  },
  // The drawn run has begun.
  drawingStarted() {
    drawing.hidden = false;
  },
  // The report as the text screen shows it.
  drawn(text) {
    screen.textContent = text;
    screen.dataset.drawn = "yes";
    drawing.hidden = true;
    fit();
  },
  // Where a failure to draw the report is said.
  drawingLine: drawing,
};
