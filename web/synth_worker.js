// The synthesizer's worker: a General MIDI synthesizer (spessasynth_core)
// that plays one track at a time into blocks of samples, which the page
// queues on its audio context. The build bundles this file with the library
// into synth.js, which the page loads at the first play; protocol.js gives
// its messages.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from "spessasynth_core";
import { base64Bytes } from "./base64.js";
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
// The loudest sample sent: a block that would pass it is turned down at once,
// and the gain comes back up by RELEASE a block (1 dB) where it may.
const CEILING = 0.98;
const RELEASE = 10 ** (1 / 20);

let bank = null;
let playing = null;  // { id, synth, sequencer, samples, finishedAt }

async function play({ id, file, sampleRate, endless }) {
  playing = null;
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
  const loop = loopOf(midi);
  // A looped track is ended by the rule's time, not by its own end.
  sequencer.loopCount = loop ? Infinity : 0;
  sequencer.play();
  playing = { id, synth, sequencer, samples: 0, finishedAt: null, gain: 1, loop, played: 0, endless: Boolean(endless),
              fadeFrom: loop ? fadeStart(loop) : Infinity, trackLength: midi.duration };
  synthesizer.post("started", { id, duration: lengthOf(playing), loop, trackLength: midi.duration });
}

// How long the track plays: to its end, or by the loop rule (without end
// where the user asks).
function lengthOf(state) {
  if (!state.loop) return state.trackLength;
  return state.endless ? Infinity : state.fadeFrom + FADE_SECONDS;
}

// The fade of a looped track over the block of `length` samples from
// `played` seconds on.
function fade(left, right, state, played) {
  if (!state.loop || state.endless) return;
  const rate = state.synth.sampleRate;
  for (let i = 0; i < left.length; ++i) {
    const into = played + i / rate - state.fadeFrom;
    if (into <= 0) continue;
    const gain = Math.max(0, 1 - into / FADE_SECONDS);
    left[i] *= gain;
    right[i] *= gain;
  }
}

// Keeps the block under CEILING: at once where it would pass it, else the gain
// rises toward 1 across the block, never past what keeps it under. Gives the
// block's loudest sample as sent.
function limit(left, right, state) {
  let loudest = 0;
  for (let i = 0; i < left.length; ++i) loudest = Math.max(loudest, Math.abs(left[i]), Math.abs(right[i]));
  const most = loudest > 0 ? CEILING / loudest : Infinity;
  const from = Math.min(state.gain, most);
  const to = Math.min(1, state.gain * RELEASE, most);
  state.gain = to;
  if (from === 1 && to === 1) return loudest;
  let peak = 0;
  for (let i = 0; i < left.length; ++i) {
    const gain = from + ((to - from) * i) / left.length;
    left[i] *= gain;
    right[i] *= gain;
    peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
  }
  return peak;
}

function more({ id }) {
  if (!playing || playing.id !== id) return;
  const { synth, sequencer } = playing;
  const length = Math.round(synth.sampleRate * BLOCK_SECONDS);
  const left = new Float32Array(length);
  const right = new Float32Array(length);
  for (let at = 0; at < length; at += QUANTUM) {
    sequencer.processTick();
    synth.process(left, right, at, Math.min(QUANTUM, length - at));
  }
  playing.samples += length;
  fade(left, right, playing, playing.played);
  playing.played += length / synth.sampleRate;
  const peak = limit(left, right, playing);
  const time = Math.min(sequencer.currentTime, sequencer.duration);
  synthesizer.post("block", { id, left, right, time, peak }, [left.buffer, right.buffer]);
  if (playing.loop) {
    if (playing.played >= lengthOf(playing)) {
      playing = null;
      synthesizer.post("ended", { id });
    }
    return;
  }
  if (sequencer.isFinished && playing.finishedAt === null) playing.finishedAt = playing.samples;
  const after = playing.finishedAt === null ? 0 : (playing.samples - playing.finishedAt) / synth.sampleRate;
  if (playing.finishedAt !== null && (synth.voiceCount === 0 || after >= TAIL_SECONDS)) {
    playing = null;
    synthesizer.post("ended", { id });
  }
}

const synthesizer = serve(SYNTHESIZER, {
  bank({ base64 }) {
    bank = SoundBankLoader.fromArrayBuffer(base64Bytes(base64).buffer);
    synthesizer.post("ready");
  },
  play,
  more,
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
  stop() {
    playing = null;
  },
});
