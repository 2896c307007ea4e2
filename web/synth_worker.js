// The synthesizer's worker: a General MIDI synthesizer (spessasynth_core)
// that plays one track at a time into blocks of samples, which the page
// queues on its audio context, or renders a track to a WAV file. The build bundles this file with the library
// into synth.js, which the page loads at the first play; protocol.js gives
// its messages.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from "spessasynth_core";
import { base64Bytes } from "./base64.js";
import { fade, limit } from "./block_levels.js";
import { Refusal } from "./known_failures.js";
import { FADE_SECONDS, fadeStart, loopOf, trackTime } from "./loop_rule.js";
import { SYNTHESIZER, serve } from "./protocol.js";
import { boundedTrack } from "./track_bounds.js";

const BLOCK_SECONDS = 0.25;
// The sequencer moves on every QUANTUM samples (its events, the voices' envelopes).
const QUANTUM = 128;
// After the track's last event, what still sounds is played out, up to this long.
const TAIL_SECONDS = 3;
// The longest track that is played: the synthesizer holds a track whole, and
// a damaged archive can claim a resource of hundreds of MiB.
const MOST_PLAYED = 64 << 20;
// A track saved as sound: 16-bit stereo PCM at this rate, up to this long.
const WAV_RATE = 44100;
const MOST_WAV_SECONDS = 30 * 60;

let bank = null;
let playing = null;  // the track playing, a track's state (below) with its `id`

// A track's state for rendering it: the library's synthesizer and sequencer
// at its start, the loop points and how far it has played.
async function trackState(file, sampleRate, endless, speed) {
  if (file.size > MOST_PLAYED) {
    throw new Refusal("it is " + (file.size / (1 << 20)).toFixed(1) + " MiB long, and the page plays tracks of up to " +
                      (MOST_PLAYED >> 20) + " MiB");
  }
  // The library is given a copy that claims only what the track holds (the
  // track's own bytes stay as they are).
  const track = boundedTrack(new Uint8Array(new FileReaderSync().readAsArrayBuffer(file)));
  const midi = BasicMIDI.fromArrayBuffer(track, "track.mid");
  const synth = new SpessaSynthProcessor(sampleRate, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(bank, "main");
  await synth.processorInitialized;
  const sequencer = new SpessaSynthSequencer(synth);
  // The track's own time from its start, leading rests and all, so that
  // the loop rule's times are the track's.
  sequencer.skipToFirstNoteOn = false;
  sequencer.loadNewSongList([midi]);
  sequencer.playbackRate = speed;
  const loop = loopOf(midi);
  // A looped track is ended by the rule's time, not by its own end.
  sequencer.loopCount = loop ? Infinity : 0;
  sequencer.play();
  // `played` is in the track's own seconds (the loop rule's), which pass
  // `speed` times as fast as the sound's.
  return { synth, sequencer, samples: 0, finishedAt: null, gain: 1, loop, played: 0, endless: Boolean(endless), speed,
           fadeFrom: loop ? fadeStart(loop) : Infinity, trackLength: midi.duration };
}

// The mixer: channels muted (a solo mutes the others), for the track
// playing and each render.
function mix(state, muted) {
  state.synth.midiChannels.forEach((channel, index) => {
    channel.setSystemParameter("isMuted", Boolean(muted[index % 16]));
  });
}

// Every channel but the drums' `semitones` up (or down).
function transpose(state, semitones) {
  state.synth.midiChannels.forEach((channel, index) => {
    if (index % 16 !== 9) channel.setSystemParameter("keyShift", semitones);
  });
}

// Each channel's instrument as the bank names it (its program's preset; an
// empty name where it has none), posted for the track `id` when one changes.
function instruments(state, id) {
  const names = state.synth.midiChannels.slice(0, 16).map((channel) => (channel.preset ? channel.preset.name : ""));
  const said = names.join("\n");
  if (said === state.instruments) return;
  state.instruments = said;
  synthesizer.post("instruments", { id, names });
}

// The speeds the player offers: the track's time passes this many times as
// fast as the sound's (its pitch kept).
function speedOf(speed) {
  return Number.isFinite(speed) ? Math.min(4, Math.max(0.25, speed)) : 1;
}

async function play({ id, file, sampleRate, endless, muted, semitones, speed }) {
  playing = null;
  const state = await trackState(file, sampleRate, endless, speedOf(speed));
  mix(state, muted || []);
  transpose(state, semitones || 0);
  playing = { ...state, id };
  synthesizer.post("started", { id, duration: lengthOf(playing), loop: state.loop, trackLength: state.trackLength });
}

// How long the track plays: to its end, or by the loop rule (without end
// where the user asks).
function lengthOf(state) {
  if (!state.loop) return state.trackLength;
  return state.endless ? Infinity : state.fadeFrom + FADE_SECONDS;
}

// The next `length` samples of the track `state`, faded and limited, and
// whether the track has ended with them (a looped track at the rule's
// length; another once its last event has sounded, its voices played out).
function step(state, length) {
  const { synth, sequencer } = state;
  const left = new Float32Array(length);
  const right = new Float32Array(length);
  for (let at = 0; at < length; at += QUANTUM) {
    sequencer.processTick();
    synth.process(left, right, at, Math.min(QUANTUM, length - at));
  }
  state.samples += length;
  fade(left, right, state, state.played);
  state.played += (length / synth.sampleRate) * state.speed;
  const peak = limit(left, right, state);
  let ended;
  if (state.loop) {
    ended = state.played >= lengthOf(state) - 1e-9;
  } else {
    if (sequencer.isFinished && state.finishedAt === null) state.finishedAt = state.samples;
    const after = state.finishedAt === null ? 0 : (state.samples - state.finishedAt) / synth.sampleRate;
    ended = state.finishedAt !== null && (synth.voiceCount === 0 || after >= TAIL_SECONDS);
  }
  return { left, right, peak, ended };
}

function more({ id }) {
  if (!playing || playing.id !== id) return;
  const { left, right, peak, ended } = step(playing, Math.round(playing.synth.sampleRate * BLOCK_SECONDS));
  const time = Math.min(playing.sequencer.currentTime, playing.trackLength);
  synthesizer.post("block", { id, left, right, time, peak }, [left.buffer, right.buffer]);
  instruments(playing, id);
  if (ended) {
    playing = null;
    synthesizer.post("ended", { id });
  }
}

// A 44-byte header of a WAV file of 16-bit stereo PCM, `frames` frames long.
function wavHeader(frames) {
  const header = new DataView(new ArrayBuffer(44));
  const text = (at, words) => [...words].forEach((c, i) => header.setUint8(at + i, c.charCodeAt(0)));
  text(0, "RIFF");
  header.setUint32(4, 36 + frames * 4, true);
  text(8, "WAVE");
  text(12, "fmt ");
  header.setUint32(16, 16, true);
  header.setUint16(20, 1, true);  // PCM
  header.setUint16(22, 2, true);  // stereo
  header.setUint32(24, WAV_RATE, true);
  header.setUint32(28, WAV_RATE * 4, true);
  header.setUint16(32, 4, true);
  header.setUint16(34, 16, true);
  text(36, "data");
  header.setUint32(40, frames * 4, true);
  return header.buffer;
}

// The track rendered to a WAV file by the loop rule (never without end), a
// second of sound at a time, with its progress; the sound is kept in the
// file's parts, not in one buffer. The page ends the worker to cancel.
async function render({ id, file, muted, semitones, speed }) {
  const state = await trackState(file, WAV_RATE, false, speedOf(speed));
  mix(state, muted || []);
  transpose(state, semitones || 0);
  // The sound's own length, which the speed shortens or draws out.
  const total = lengthOf(state) / state.speed;
  if (!(total <= MOST_WAV_SECONDS)) {
    throw new Refusal("it plays for " + (total / 60).toFixed(1) + " minutes, and the page saves up to " +
                      MOST_WAV_SECONDS / 60 + " minutes of sound");
  }
  // A looped track is cut at the rule's length to the frame; another ends
  // with the block in which its voices end.
  const most = state.loop ? Math.round(total * WAV_RATE) : Infinity;
  const parts = [];
  let frames = 0;
  let told = 0;
  for (let ended = false; !ended && frames < most;) {
    const block = step(state, Math.min(WAV_RATE, most - frames));
    ended = block.ended;
    const samples = new Int16Array(block.left.length * 2);
    for (let i = 0; i < block.left.length; ++i) {
      samples[2 * i] = Math.round(Math.max(-1, Math.min(1, block.left[i])) * 32767);
      samples[2 * i + 1] = Math.round(Math.max(-1, Math.min(1, block.right[i])) * 32767);
    }
    parts.push(samples);
    frames += block.left.length;
    if (performance.now() - told > 100) {
      told = performance.now();
      synthesizer.post("rendering", { id, done: frames / WAV_RATE, total: Math.min(total, MOST_WAV_SECONDS) });
    }
  }
  synthesizer.post("wav", { id, file: new Blob([wavHeader(frames), ...parts], { type: "audio/wav" }),
                            seconds: frames / WAV_RATE });
}

const synthesizer = serve(SYNTHESIZER, {
  // The bank's base64 text, or the address of the script that holds it.
  // (The script is read as text, its one string taken out: quicker than
  // running it.)
  async bank({ base64, url }) {
    let text = base64;
    if (url) {
      const response = await fetch(url);
      if (!response.ok) throw new Error(url + " could not be loaded (" + response.status + ")");
      const script = await response.text();
      text = script.slice(script.indexOf('"') + 1, script.lastIndexOf('"'));
    }
    bank = SoundBankLoader.fromArrayBuffer(base64Bytes(text).buffer);
    synthesizer.post("ready");
  },
  play,
  more,
  render,
  // The sequencer sets its controllers and programs as they stand at the
  // track's time of `time` seconds of playing.
  seek({ id, time }) {
    if (!playing) return;
    playing.id = id;
    playing.played = time;
    playing.sequencer.currentTime = trackTime(playing.loop, time);
    playing.finishedAt = null;
  },
  // Loops without end, or (where it was past the rule's loops) fades from now.
  endless({ id, on }) {
    if (!playing || playing.id !== id || !playing.loop) return;
    playing.endless = on;
    if (!on) playing.fadeFrom = Math.max(fadeStart(playing.loop), playing.played);
    synthesizer.post("length", { id, duration: lengthOf(playing) });
  },
  mix({ id, muted }) {
    if (playing && playing.id === id) mix(playing, muted);
  },
  transpose({ id, semitones }) {
    if (playing && playing.id === id) transpose(playing, semitones);
  },
  // The page seeks to where the track is heard after this, so that what was
  // queued at the speed before is not heard.
  speed({ speed }) {
    if (!playing) return;
    playing.speed = speedOf(speed);
    playing.sequencer.playbackRate = playing.speed;
  },
  stop() {
    playing = null;
  },
});
