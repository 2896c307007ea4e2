// Saving a track as sound: a "Save as sound" button for each track, which
// renders it to a WAV file (16-bit stereo PCM, 44.1 kHz) by the loop rule, the
// mixer, the transposition and the speed in
// a synthesizer's worker of its own (synth_start.js), so that the page and
// the player go on meanwhile. Its progress is said beside the track with a
// Cancel button, which ends that worker; then a link saves NAME.WAV.
import { sayFailure, sayPlainly } from "./failure_note.js";
import { mutedChannels } from "./mixer.js";
import { semitones, speed } from "./player.js";
import { failureOf } from "./protocol.js";
import { saveLink } from "./save_links.js";
import { startSynthesizer } from "./synth_start.js";
import { count, percent } from "./words.js";

const renders = new Set();  // the renders under way: { stop }

function wavName(name) {
  return name.replace(/\.MID$/i, "") + ".WAV";
}

// The button that saves the track `file` named `name` as sound; what it
// does is said in `place`.
export function soundButton(file, name, place) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "save-sound";
  button.textContent = "Save as sound";
  button.setAttribute("aria-label", "Save as sound " + wavName(name));
  button.addEventListener("click", () => render(file, name, place, button));
  return button;
}

function render(file, name, place, button) {
  button.disabled = true;
  const words = document.createElement("span");
  const cancel = document.createElement("button");
  cancel.type = "button";
  cancel.textContent = "Cancel";
  cancel.setAttribute("aria-label", "Cancel saving " + wavName(name));
  sayPlainly(place, "");
  words.textContent = "Saving " + wavName(name) + " as sound: starting the synthesizer …";
  place.append(words, " ", cancel);
  place.hidden = false;
  place.dataset.state = "rendering";
  let worker = null;
  const job = {
    stop() {
      if (worker) worker.stop();
      renders.delete(job);
    },
  };
  renders.add(job);
  const end = () => {
    job.stop();
    button.disabled = false;
  };
  const failed = (failure) => {
    end();
    sayFailure(place, "This track could not be saved as sound: ", failure);
    place.dataset.state = "failed";
  };
  cancel.addEventListener("click", () => {
    end();
    sayPlainly(place, "Saving " + wavName(name) + " as sound was cancelled.");
    place.dataset.state = "cancelled";
  });
  startSynthesizer({
    rendering(message) {
      words.textContent = "Saving " + wavName(name) + " as sound: " + percent(message.done, message.total) + " % made.";
    },
    wav(message) {
      end();
      sayPlainly(place, "");
      place.append(saveLink(message.file, wavName(name), "Save " + wavName(name) + " (" +
                            count(message.file.size, "byte", "bytes") + ", " + message.seconds.toFixed(1) + " s)"));
      place.dataset.state = "made";
    },
    failure: failed,
  }, "render").then((started) => {
    if (!renders.has(job)) {
      started.stop();
      return;
    }
    worker = started;
    worker.send("render", { id: 1, file, muted: mutedChannels(file), semitones: semitones(), speed: speed() });
  }).catch((error) => {
    if (renders.has(job)) failed(error && error.stage ? error : failureOf("bank", error));
  });
}

// A new run: the renders under way are ended.
export function cancelRenders() {
  for (const job of [...renders]) job.stop();
}
