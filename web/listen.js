// Hearing and seeing each track on the page: a piano-roll picture of every
// track, drawn in the pictures' worker (picture.js), and a play/stop button
// that plays one track at a time through the synthesizer's worker
// (synth.js) with the sound bank (bank.js). The synthesizer and the bank
// are loaded at the first play, by script elements, which a page opened as a
// local file can still load; each worker runs from a Blob of its source.
// Playing and drawing read a track's Blob and never change it.
"use strict";

const listen = (() => {
  const WIDTH = 600;
  const HEIGHT = 96;
  // The sound is queued this far ahead of what is heard (in seconds).
  const LEAD = 1;

  const player = document.getElementById("player");
  const playerName = document.getElementById("player-name");
  const position = document.getElementById("position");
  const elapsedText = document.getElementById("elapsed");
  const volume = document.getElementById("volume");
  const soundState = document.getElementById("sound-state");

  let pictures = null;  // the pictures' worker
  const waiting = new Map();  // picture id → the figure to draw it in
  let nextId = 1;
  let audio = null;  // { context, gain, analyser }
  let synth = null;  // a promise of the synthesizer's worker, once the bank is in it
  let playing = null;  // { id, file, button, figure, sources, start, next, duration, ended, peak }

  function sourceWorker(source) {
    return new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  }

  function seconds(value) {
    const whole = Math.max(0, value);
    const minutes = Math.floor(whole / 60);
    const rest = whole - minutes * 60;
    return minutes + ":" + (rest < 10 ? "0" : "") + rest.toFixed(1);
  }

  // Pictures ----------------------------------------------------------------

  function drawn(message) {
    const figure = waiting.get(message.id);
    waiting.delete(message.id);
    if (!figure || !figure.isConnected) return;
    const canvas = figure.querySelector("canvas");
    if (message.pixels) {
      canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(message.pixels), message.width,
                                                         message.height), 0, 0);
    }
    const words = [...message.words];
    if (!message.parsed) words.push("It can still be saved as it is.");
    else if (message.notes === 0) words.unshift("This track holds no notes.");
    const caption = figure.querySelector("figcaption");
    caption.textContent = words.join(" ");
    caption.hidden = words.length === 0;
    canvas.hidden = message.notes === 0;
    figure.dataset.channels = JSON.stringify(message.channels);
    figure.dataset.notes = String(message.notes);
    figure.dataset.low = String(message.low);
    figure.dataset.high = String(message.high);
    figure.dataset.duration = String(message.duration);
    figure.dataset.drawMs = String(Math.round(performance.now() - Number(figure.dataset.asked)));
    figure.dataset.state = message.parsed ? "drawn" : "unparsed";
    const channels = Object.keys(message.channels).map((channel) => Number(channel) + 1);
    canvas.setAttribute("aria-label", "Notes by time and pitch: " + message.notes.toLocaleString("en") +
                        (channels.length > 0 ? " on channel" + (channels.length > 1 ? "s " : " ") + channels.join(", ")
                                             : ""));
  }

  function ask(figure, file) {
    if (!pictures) {
      const worker = sourceWorker(self.orvantisPictureWorker);
      pictures = worker;
      worker.onmessage = (event) => drawn(event.data);
      // A failure of the worker itself: every picture still awaited says so.
      worker.onerror = (event) => {
        event.preventDefault();
        for (const figure of waiting.values()) {
          const caption = figure.querySelector("figcaption");
          caption.textContent = "The picture could not be drawn: " + (event.message || "its worker failed") +
                                ". The track can still be saved as it is.";
          caption.hidden = false;
          figure.querySelector("canvas").hidden = true;
          figure.dataset.state = "failed";
        }
        waiting.clear();
        worker.terminate();
        if (pictures === worker) pictures = null;
      };
    }
    const id = nextId++;
    waiting.set(id, figure);
    figure.dataset.asked = String(performance.now());
    pictures.postMessage({ kind: "picture", id, file, width: WIDTH, height: HEIGHT });
  }

  // Sound -------------------------------------------------------------------

  function script(source, name) {
    return new Promise((resolve, reject) => {
      if (self[name]) {
        resolve();
        return;
      }
      const element = document.createElement("script");
      element.src = source;
      element.onload = () => (self[name] ? resolve() : reject(new Error(source + " holds nothing")));
      element.onerror = () => reject(new Error(source + " could not be loaded"));
      document.head.append(element);
    });
  }

  async function startSynth() {
    await Promise.all([script("synth.js", "orvantisSynthWorker"), script("bank.js", "orvantisBank")]);
    const worker = sourceWorker(self.orvantisSynthWorker);
    await new Promise((resolve, reject) => {
      worker.onmessage = (event) => (event.data.kind === "ready" ? resolve() : reject(new Error(event.data.text)));
      worker.onerror = (event) => {
        event.preventDefault();
        reject(new Error(event.message || "the synthesizer's worker failed"));
      };
      // As its base64 text, which the worker decodes: the page goes on meanwhile.
      worker.postMessage({ kind: "bank", base64: self.orvantisBank });
    });
    worker.onmessage = (event) => heard(event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      failed(event.message || "the synthesizer's worker failed");
    };
    return worker;
  }

  function audioOut() {
    if (!audio) {
      const context = new AudioContext();
      const gain = context.createGain();
      const analyser = context.createAnalyser();
      gain.gain.value = Number(volume.value) / 100;
      gain.connect(analyser);
      analyser.connect(context.destination);
      audio = { context, gain, analyser, samples: new Float32Array(analyser.fftSize) };
    }
    return audio;
  }

  function setButton(button, words) {
    button.textContent = words;
    button.setAttribute("aria-pressed", words === "Stop" ? "true" : "false");
  }

  function stop() {
    if (!playing) return;
    const was = playing;
    playing = null;
    for (const source of was.sources) {
      try {
        source.stop();
      } catch (error) {
        // A source not yet started when the context was made.
      }
    }
    setButton(was.button, "Play");
    was.figure.querySelector(".playhead").hidden = true;
    player.dataset.state = "stopped";
    synth.then((worker) => worker.postMessage({ kind: "stop" })).catch(() => {});
  }

  function failed(text) {
    const was = playing;
    stop();
    soundState.textContent = "This track cannot be played: " + text + ".";
    soundState.classList.add("failed");
    if (was) player.dataset.state = "refused";
  }

  function more(now) {
    synth.then((worker) => worker.postMessage({ kind: "more", id: now.id }));
  }

  function heard(message) {
    const now = playing;
    if (!now || message.id !== now.id) return;
    const { context, gain } = audio;
    if (message.kind === "started") {
      now.duration = message.duration;
      now.start = context.currentTime + 0.1;
      now.next = now.start;
      player.dataset.state = "playing";
      soundState.textContent = "";
      for (let i = 0; i < 3; ++i) more(now);
      requestAnimationFrame(() => moved(now));
    } else if (message.kind === "block") {
      const buffer = context.createBuffer(2, message.left.length, context.sampleRate);
      buffer.copyToChannel(message.left, 0);
      buffer.copyToChannel(message.right, 1);
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(gain);
      source.start(Math.max(now.next, context.currentTime));
      source.onended = () => now.sources.delete(source);
      now.sources.add(source);
      now.next = Math.max(now.next, context.currentTime) + buffer.duration;
      now.peak = Math.max(now.peak, message.peak);
      player.dataset.peak = String(now.peak);
      if (now.peak > 0 && !player.dataset.soundMs) {
        player.dataset.soundMs = String(Math.round(performance.now() - now.pressed));
      }
      const ahead = now.next - context.currentTime;
      if (ahead < LEAD) more(now);
      else setTimeout(() => playing === now && more(now), (ahead - LEAD) * 1000);
    } else if (message.kind === "ended") {
      now.ended = true;
    } else if (message.kind === "refused") {
      failed(message.text);
    }
  }

  // The position bar, the time and the playhead, once a frame while playing.
  function moved(now) {
    if (playing !== now) return;
    const { context, analyser, samples } = audio;
    const elapsed = Math.min(now.duration, Math.max(0, context.currentTime - now.start));
    position.max = now.duration > 0 ? now.duration : 1;
    position.value = elapsed;
    elapsedText.textContent = seconds(elapsed) + " / " + seconds(now.duration);
    player.dataset.elapsed = elapsed.toFixed(3);
    const playhead = now.figure.querySelector(".playhead");
    playhead.hidden = false;
    playhead.style.left = (now.duration > 0 ? (100 * elapsed) / now.duration : 0) + "%";
    analyser.getFloatTimeDomainData(samples);
    let loudest = Number(player.dataset.heard || 0);
    for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
    player.dataset.heard = String(loudest);
    if (now.ended && context.currentTime >= now.next) {
      stop();
      player.dataset.state = "ended";
      return;
    }
    requestAnimationFrame(() => moved(now));
  }

  function play(button, figure, file, name) {
    if (playing && playing.button === button) {
      stop();
      return;
    }
    stop();
    const { context } = audioOut();
    context.resume();
    const now = { id: nextId++, file, button, figure, sources: new Set(), start: 0, next: 0, duration: 0,
                  ended: false, peak: 0, pressed: performance.now() };
    playing = now;
    setButton(button, "Stop");
    player.hidden = false;
    playerName.textContent = name;
    position.value = 0;
    elapsedText.textContent = seconds(0) + " / …";
    soundState.classList.remove("failed");
    player.dataset.state = "loading";
    delete player.dataset.peak;
    delete player.dataset.heard;
    delete player.dataset.elapsed;
    delete player.dataset.soundMs;
    if (!synth) {
      soundState.textContent = "Loading the synthesizer and its sound bank (23 MB) …";
      synth = startSynth();
      synth.catch(() => {
        synth = null;
      });
    }
    synth.then((worker) => {
      if (playing !== now) return;
      soundState.textContent = "";
      worker.postMessage({ kind: "play", id: now.id, file, sampleRate: context.sampleRate });
    }).catch((error) => {
      if (playing === now) failed("the synthesizer could not be started (" + describe(error) + ")");
    });
  }

  volume.addEventListener("input", () => {
    if (audio) audio.gain.gain.value = Number(volume.value) / 100;
  });

  return {
    // The picture and the play button of one track, in its list item.
    addTrack(item, file, name) {
      const button = document.createElement("button");
      button.type = "button";
      button.className = "play";
      setButton(button, "Play");
      button.setAttribute("aria-label", "Play " + name);
      const figure = document.createElement("figure");
      figure.className = "roll";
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
      const caption = document.createElement("figcaption");
      caption.textContent = "Reading the track for its picture …";
      figure.append(frame, caption);
      button.addEventListener("click", () => play(button, figure, file, name));
      item.append(" ", button, figure);
      ask(figure, file);
    },
    // A new run: whatever plays stops, and the old pictures are not drawn.
    reset() {
      stop();
      if (pictures && waiting.size > 0) {
        // Still reading the old run's tracks: its worker is let go, so that
        // the new run's pictures do not wait for them.
        pictures.terminate();
        pictures = null;
      }
      waiting.clear();
      player.hidden = true;
      soundState.textContent = "";
    },
  };
})();
