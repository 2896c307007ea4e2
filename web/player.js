// Playing the tracks on the page: a play/pause button for each track, which
// plays one track at a time through the synthesizer's worker (synth.js,
// synth_worker.js) with the sound bank (bank.js), both loaded at the first
// play by script elements, which a page opened as a local file can still
// load. The sound comes back in blocks, queued on an audio context; the
// player's bar at the bottom of the window names the track and holds pause,
// stop, a position slider that seeks, the volume, the transposition, the speed
// and the loop switch, and a click on the
// track's picture seeks there. Playing reads a track's Blob and never
// changes it.
import { sayFailure } from "./failure_note.js";
import { trackTime } from "./loop_rule.js";
import { hideMixer, mutedChannels, showInstruments, showMixer } from "./mixer.js";
import { fadeChannels, keepInView, lightAt } from "./pictures.js";
import { failureOf } from "./protocol.js";
import { startSynthesizer } from "./synth_start.js";
import { clockTime } from "./words.js";

// The sound is queued this far ahead of what is heard (in seconds).
const LEAD = 1;
// The synthesizer's worker must start a track within START_MS of the play and
// give each block asked for within BLOCK_MS; one that does not is ended, and
// the next play starts a new one.
const START_MS = 10000;
const BLOCK_MS = 2000;

const player = document.getElementById("player");
const playerName = document.getElementById("player-name");
const position = document.getElementById("position");
const elapsedText = document.getElementById("elapsed");
const volume = document.getElementById("volume");
const soundState = document.getElementById("sound-state");
const pauseButton = document.getElementById("pause");
const stopButton = document.getElementById("stop");
const endless = document.getElementById("endless");
const transposition = document.getElementById("transpose");
const speedChoice = document.getElementById("speed");

// A seek by the keys, in seconds.
const KEY_STEP = 5;

// The semitones that every channel but the drums' is shifted by.
export function semitones() {
  const value = Math.round(Number(transposition.value));
  return Number.isFinite(value) ? Math.max(-12, Math.min(12, value)) : 0;
}

// How many times as fast as written the track plays (its pitch kept).
export function speed() {
  const value = Number(speedChoice.value);
  return Number.isFinite(value) && value > 0 ? value : 1;
}

let audio = null;  // { context, gain, analyser, samples }
let synth = null;  // a promise of the synthesizer's worker, once the bank is in it
// The track playing: { id, file, button, name, figure, note, sources, start, next, duration, ended, peak,
// pressed, started, asked, paused, startAt, dragging, loop, trackLength, lastBlock, speed, blocks }; a seek gives
// it a new id, so that the blocks of before are not queued. Its times are the track's own seconds, which
// pass `speed` times as fast as the audio clock's from `start` on.
let playing = null;
let nextId = 1;
let watchdog = null;

// The synthesizer's worker with the bank in it (synth_start.js). A failure
// of the worker itself lets it go: the next play starts a new one.
function startSynth() {
  const started = startSynthesizer({
    ...heard,
    failure(failure) {
      if (failure.id === undefined) {
        started.then((worker) => worker.stop()).catch(() => {});
        if (synth === started) synth = null;
        if (playing) failed(failure);
      } else if (playing && failure.id === playing.id) {
        failed(failure);
      }
    },
  }, "play");
  return started;
}

function audioOut() {
  if (!audio) {
    // Sound as a player's, which a phone's silent switch does not mute.
    if (navigator.audioSession) navigator.audioSession.type = "playback";
    const context = new AudioContext();
    // A context that a call or a lock interrupted goes on once it may.
    context.addEventListener("statechange", () => {
      if (context.state !== "running" && playing && !playing.paused) context.resume().catch(() => {});
    });
    const gain = context.createGain();
    const analyser = context.createAnalyser();
    gain.gain.value = Number(volume.value) / 100;
    gain.connect(analyser);
    analyser.connect(context.destination);
    audio = { context, gain, analyser, samples: new Float32Array(analyser.fftSize) };
  }
  return audio;
}

// The button's label, and its accessible name, which begins with the label.
function setButton(button, words, name) {
  button.textContent = words;
  button.setAttribute("aria-label", words + " " + name);
}

// The track's button and the bar's say what a press does.
function showPaused(now) {
  const words = now.paused ? "Play" : "Pause";
  setButton(now.button, words, now.name);
  setButton(pauseButton, words, now.name);
}

// The worker must answer the track `now` within `ms`.
function watch(now, ms) {
  clearTimeout(watchdog);
  watchdog = setTimeout(() => stuck(now, ms), ms);
}

function unwatch() {
  clearTimeout(watchdog);
  watchdog = null;
}

function stuck(now, ms) {
  if (playing !== now || !synth) return;
  synth.then((worker) => worker.stop()).catch(() => {});
  synth = null;
  failed({ stage: "play", text: "the synthesizer took longer than " + ms / 1000 + " s to " +
                                (now.started ? "give the next piece of its sound" : "start it") +
                                ", so it was stopped (the next play starts it afresh)" });
}

// The blocks of `now` queued on the audio context, dropped.
function dropQueued(now) {
  for (const source of now.sources) {
    try {
      source.stop();
    } catch (error) {
      // A source not yet started.
    }
  }
  now.sources.clear();
}

function stopPlaying() {
  unwatch();
  if (!playing) return;
  mediaState(null);
  const was = playing;
  playing = null;
  dropQueued(was);
  setButton(was.button, "Play", was.name);
  was.figure.querySelector(".playhead").hidden = true;
  lightAt(was.figure, null);
  player.dataset.state = "stopped";
  if (audio && was.paused) audio.context.resume();
  if (synth) synth.then((worker) => worker.send("stop")).catch(() => {});
}

function failed(failure, lead = "This track cannot be played: ") {
  const was = playing;
  stopPlaying();
  soundState.textContent = "";
  if (!was) return;
  sayFailure(was.note, lead, failure);
  player.dataset.state = "refused";
}

function more(now) {
  ++now.asked;
  if (!watchdog) watch(now, BLOCK_MS);
  synth.then((worker) => worker.send("more", { id: now.id }));
}

// A handler of the worker's messages about the track playing: those about
// another (before a seek, or a track stopped) are dropped, and any answer
// ends the wait for one.
function forPlaying(handle) {
  return (message) => {
    const now = playing;
    if (!now || message.id !== now.id) return;
    unwatch();
    handle(now, message, audio.context);
  };
}

// The synthesizer's messages about the track playing, by kind.
const heard = {
  started: forPlaying((now, message, context) => {
    now.started = true;
    now.loop = message.loop;
    now.trackLength = message.trackLength;
    setLength(now, message.duration);
    markLoop(now);
    // A speed chosen while the track was starting.
    if (now.speed !== now.startedSpeed) synth.then((worker) => worker.send("speed", { speed: now.speed }));
    now.start = context.currentTime + 0.1;
    now.next = now.start;
    player.dataset.state = now.paused ? "paused" : "playing";
    soundState.textContent = "";
    if (now.startAt > 0) seekTo(now, now.startAt * now.duration);
    else for (let i = 0; i < 3; ++i) more(now);
    requestAnimationFrame(() => moved(now));
  }),
  block: forPlaying((now, message, context) => {
    if (--now.asked > 0) watch(now, BLOCK_MS);
    const buffer = context.createBuffer(2, message.left.length, context.sampleRate);
    buffer.copyToChannel(message.left, 0);
    buffer.copyToChannel(message.right, 1);
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.gain);
    // A block that comes after the one before has ended leaves a gap in the
    // sound (none is expected, even in a background tab).
    const late = context.currentTime - now.next;
    if (late > 0 && now.blocks > 0) player.dataset.gapMs = String(Number(player.dataset.gapMs || 0) + late * 1000);
    ++now.blocks;
    now.lastBlock = Math.max(now.next, context.currentTime);
    source.start(now.lastBlock);
    // Each block's end asks for more by the audio clock, which a background
    // tab does not slow down as it slows its timers.
    source.onended = () => {
      now.sources.delete(source);
      if (playing === now) askAhead(now);
    };
    now.sources.add(source);
    now.next = now.lastBlock + buffer.duration;
    now.peak = Math.max(now.peak, message.peak);
    player.dataset.peak = String(now.peak);
    player.dataset.blockPeak = String(message.peak);
    if (now.peak > 0 && !player.dataset.soundMs) {
      player.dataset.soundMs = String(Math.round(performance.now() - now.pressed));
    }
    askAhead(now);
  }),
  // Shown as the block before them is heard.
  instruments: forPlaying((now, message, context) => {
    const delay = Math.max(0, now.lastBlock - context.currentTime) * 1000;
    setTimeout(() => playing === now && showInstruments(message.names), delay);
  }),
  length: forPlaying((now, message) => setLength(now, message.duration)),
  ended: forPlaying((now) => {
    now.ended = true;
  }),
};

// The next block asked for while less than LEAD seconds are queued, else
// once they are (a paused track asks when it goes on).
function askAhead(now) {
  if (now.paused || now.ended || now.asked > 0) return;
  const ahead = now.next - audio.context.currentTime;
  if (ahead < LEAD) more(now);
  else setTimeout(() => playing === now && askAhead(now), (ahead - LEAD) * 1000);
}

// The track `now` from `time` seconds on: what is queued is dropped, and the
// worker moves its sequencer there (its controllers and programs as they
// stand at that point).
function seekTo(now, time) {
  // Before the track starts its length is not known: a seek to a time is
  // dropped, but one to the start is kept.
  if (!now.started) {
    if (time <= 0) now.startAt = 0;
    return;
  }
  const at = Math.min(Math.max(0, time), now.duration);
  dropQueued(now);
  now.id = nextId++;
  now.ended = false;
  now.asked = 0;
  now.blocks = 0;
  unwatch();
  const { context } = audio;
  now.next = context.currentTime + 0.05;
  now.start = now.next - at / now.speed;
  synth.then((worker) => worker.send("seek", { id: now.id, time: at }));
  if (!now.paused) for (let i = 0; i < 3; ++i) more(now);
  shown(now, at);
}

// The track `now` `seconds` on (or back) from where it is heard.
function seekBy(now, seconds) {
  seekTo(now, Number(player.dataset.elapsed || 0) + seconds);
}

function togglePause() {
  const now = playing;
  if (!now) return;
  now.paused = !now.paused;
  if (now.paused) {
    audio.context.suspend();
  } else {
    audio.context.resume();
    askAhead(now);
  }
  if (now.started) player.dataset.state = now.paused ? "paused" : "playing";
  showPaused(now);
  mediaState(now);
}

// The system's media controls (the lock screen, the media keys): the track's
// name, play, pause, stop and seeking.
function mediaState(now) {
  if (!("mediaSession" in navigator)) return;
  const session = navigator.mediaSession;
  if (!now) {
    session.playbackState = "none";
    session.metadata = null;
    return;
  }
  session.playbackState = now.paused ? "paused" : "playing";
  if (!session.metadata || session.metadata.title !== now.name) {
    session.metadata = new MediaMetadata({ title: now.name, artist: "orvantis-extract" });
  }
}

// Where the track is, for the system's media controls: a track that loops
// without end has no end to show.
function mediaPosition(now, elapsed) {
  if (!("mediaSession" in navigator) || !(now.duration > 0)) return;
  try {
    navigator.mediaSession.setPositionState({ duration: now.duration, position: Math.min(elapsed, now.duration),
                                              playbackRate: now.speed });
  } catch (error) {
    // A browser that takes no position.
  }
}

if ("mediaSession" in navigator) {
  const session = navigator.mediaSession;
  const actions = {
    play: () => playing && playing.paused && togglePause(),
    pause: () => playing && !playing.paused && togglePause(),
    stop: () => stopPlaying(),
    seekto: (details) => playing && seekTo(playing, details.seekTime),
    seekbackward: () => playing && seekBy(playing, -KEY_STEP),
    seekforward: () => playing && seekBy(playing, KEY_STEP),
  };
  for (const [action, handler] of Object.entries(actions)) {
    try {
      session.setActionHandler(action, handler);
    } catch (error) {
      // An action this browser does not know.
    }
  }
}

// How long the track plays (Infinity where it loops without end): the
// slider spans it, or the track to its loop's end.
function setLength(now, duration) {
  now.duration = duration;
  const span = Number.isFinite(duration) ? duration : now.loop.end;
  position.max = span > 0 ? span : 1;
  player.dataset.duration = String(duration);
}

function lengthWords(now) {
  return Number.isFinite(now.duration) ? clockTime(now.duration) : "without end";
}

// The track's own time as its picture spans it.
function pictureShare(now, time) {
  const span = Number(now.figure.dataset.duration) || now.trackLength;
  return span > 0 ? Math.min(1, time / span) : 0;
}

// The loop points on the track's picture.
function markLoop(now) {
  const frame = now.figure.querySelector(".frame");
  for (const mark of frame.querySelectorAll(".loop-mark")) mark.remove();
  if (!now.loop) return;
  for (const [time, words] of [[now.loop.start, "loop start"], [now.loop.end, "loop end"]]) {
    const mark = document.createElement("div");
    mark.className = "loop-mark";
    mark.title = words + " " + clockTime(time);
    mark.style.left = 100 * pictureShare(now, time) + "%";
    frame.append(mark);
  }
}

// The time beside the slider, and the slider's own words, at `elapsed`.
function sayPosition(now, elapsed) {
  const words = clockTime(elapsed) + " / " + lengthWords(now);
  elapsedText.textContent = words;
  position.setAttribute("aria-valuetext", words.replace(" / ", " of "));
}

// The slider, the time and the playhead at `elapsed` seconds of playing;
// while the slider is dragged, it and its time say where it is dragged to.
function shown(now, elapsed) {
  const time = trackTime(now.loop, elapsed);
  if (!now.dragging) {
    position.value = Number.isFinite(now.duration) ? elapsed : time;
    sayPosition(now, elapsed);
  }
  player.dataset.elapsed = elapsed.toFixed(3);
  const playhead = now.figure.querySelector(".playhead");
  playhead.hidden = false;
  const share = pictureShare(now, time);
  playhead.style.left = 100 * share + "%";
  lightAt(now.figure, share);
  if (!now.dragging) keepInView(now.figure, share);
}

// The position bar, the time and the playhead, once a frame while playing.
function moved(now) {
  if (playing !== now) return;
  const { context, analyser, samples } = audio;
  const elapsed = Math.min(now.duration, Math.max(0, (context.currentTime - now.start) * now.speed));
  shown(now, elapsed);
  if (Math.floor(elapsed) !== Math.floor(now.told || -1)) mediaPosition(now, elapsed);
  now.told = elapsed;
  analyser.getFloatTimeDomainData(samples);
  let loudest = Number(player.dataset.heard || 0);
  for (const sample of samples) loudest = Math.max(loudest, Math.abs(sample));
  player.dataset.heard = String(loudest);
  if (now.ended && context.currentTime >= now.next) {
    stopPlaying();
    player.dataset.state = "ended";
    return;
  }
  requestAnimationFrame(() => moved(now));
}

// Plays `track` from its start, or from the share `startAt` of its length.
function play(track, startAt = 0) {
  if (playing && playing.button === track.button) {
    togglePause();
    return;
  }
  stopPlaying();
  const { context } = audioOut();
  context.resume();
  const now = { ...track, id: nextId++, sources: new Set(), start: 0, next: 0, duration: 0, ended: false, peak: 0,
                pressed: performance.now(), started: false, asked: 0, paused: false, startAt, dragging: false, loop: null,
                trackLength: 0, speed: speed(), blocks: 0 };
  playing = now;
  showPaused(now);
  mediaState(now);
  document.documentElement.classList.add("listening");
  track.note.hidden = true;
  track.note.classList.remove("failed");
  player.hidden = false;
  playerName.textContent = track.name;
  position.value = 0;
  position.max = 1;
  elapsedText.textContent = clockTime(0) + " / …";
  player.dataset.state = "loading";
  for (const key of ["peak", "blockPeak", "heard", "elapsed", "soundMs", "duration", "gapMs"]) {
    delete player.dataset[key];
  }
  const used = now.figure.dataset.channels ? Object.keys(JSON.parse(now.figure.dataset.channels)).map(Number)
                                           : Array.from({ length: 16 }, (_, channel) => channel);
  showMixer(now.file, used, (muted) => {
    fadeChannels(now.figure, muted);
    if (playing === now && synth) synth.then((worker) => worker.send("mix", { id: now.id, muted }));
  });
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
    now.startedSpeed = now.speed;
    worker.send("play", { id: now.id, file: now.file, sampleRate: context.sampleRate, endless: endless.checked,
                          muted: mutedChannels(now.file), semitones: semitones(), speed: now.speed });
    watch(now, START_MS);
  }).catch((error) => {
    if (playing === now) {
      failed(error && error.stage ? error : failureOf("bank", error),
             "This track cannot be played, as the synthesizer could not be started: ");
    }
  });
}

volume.addEventListener("input", () => {
  if (audio) audio.gain.gain.value = Number(volume.value) / 100;
});
pauseButton.addEventListener("click", togglePause);
transposition.addEventListener("change", () => {
  if (!playing || !synth) return;
  const { id } = playing;
  synth.then((worker) => worker.send("transpose", { id, semitones: semitones() }));
});
// A new speed from where the track is heard: what was queued at the old one
// is dropped.
speedChoice.addEventListener("change", () => {
  const now = playing;
  if (!now) return;
  const elapsed = Number(player.dataset.elapsed || 0);
  now.speed = speed();
  if (!now.started || !synth) return;
  synth.then((worker) => worker.send("speed", { speed: now.speed }));
  seekTo(now, elapsed);
  mediaPosition(now, elapsed);
});
endless.addEventListener("change", () => {
  if (!playing || !playing.loop) return;
  const { id } = playing;
  synth.then((worker) => worker.send("endless", { id, on: endless.checked }));
});
stopButton.addEventListener("click", stopPlaying);
// The slider shows where it is dragged to, and seeks there once let go.
position.addEventListener("input", () => {
  if (!playing) return;
  playing.dragging = true;
  sayPosition(playing, Number(position.value));
});
position.addEventListener("change", () => {
  if (!playing) return;
  playing.dragging = false;
  seekTo(playing, Number(position.value));
});
// Keys where the focus is in the player: Space pauses and goes on, the
// arrows seek by KEY_STEP seconds, Home goes to the start (on the slider,
// the slider's own keys seek).
player.addEventListener("keydown", (event) => {
  const now = playing;
  if (!now || event.altKey || event.ctrlKey || event.metaKey) return;
  const onSlider = event.target === position;
  if (event.key === " " && event.target.tagName !== "BUTTON") {
    togglePause();
  } else if ((event.key === "ArrowLeft" || event.key === "ArrowRight") && !onSlider && event.target !== volume) {
    seekBy(now, event.key === "ArrowRight" ? KEY_STEP : -KEY_STEP);
  } else if (event.key === "Home" && !onSlider && event.target !== volume) {
    seekTo(now, 0);
  } else {
    return;
  }
  event.preventDefault();
});

// The play button of the track `file` named `name`, whose picture is
// `figure`; a failure to play it is said in `note`.
export function playButton(file, name, figure, note) {
  const button = document.createElement("button");
  button.type = "button";
  button.className = "play";
  setButton(button, "Play", name);
  const track = { file, name, figure, note, button };
  button.addEventListener("click", () => play(track));
  // A click on the picture seeks there, or plays the track from there.
  const frame = figure.querySelector(".frame");
  frame.addEventListener("click", (event) => {
    const box = frame.getBoundingClientRect();
    const share = box.width > 0 ? Math.min(1, Math.max(0, (event.clientX - box.left) / box.width)) : 0;
    if (playing && playing.button === button) {
      // (While the track loads, it will start there.)
      if (playing.started) seekTo(playing, share * playing.duration);
      else playing.startAt = share;
    } else {
      play(track, share);
    }
  });
  return button;
}

// A new run: whatever plays stops.
export function resetPlayer() {
  stopPlaying();
  hideMixer();
  player.hidden = true;
  document.documentElement.classList.remove("listening");
  soundState.textContent = "";
}
