// The synthesizer's worker: a General MIDI synthesizer (spessasynth_core)
// that plays one track at a time into blocks of samples, which the page
// queues on its audio context. The build bundles this file with the library
// into synth.js, which the page loads at the first play; protocol.js gives
// its messages.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from "spessasynth_core";
import { base64Bytes } from "./base64.js";
import { Refusal } from "./known_failures.js";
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

async function play({ id, file, sampleRate }) {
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
  sequencer.loadNewSongList([midi]);
  sequencer.loopCount = 0;
  sequencer.play();
  playing = { id, synth, sequencer, samples: 0, finishedAt: null, gain: 1 };
  synthesizer.post("started", { id, duration: midi.duration });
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
  const peak = limit(left, right, playing);
  const time = Math.min(sequencer.currentTime, sequencer.duration);
  synthesizer.post("block", { id, left, right, time, peak }, [left.buffer, right.buffer]);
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
  // The sequencer sets its controllers and programs as they stand at `time`.
  seek({ id, time }) {
    if (!playing) return;
    playing.id = id;
    playing.sequencer.currentTime = time;
    playing.finishedAt = null;
  },
  stop() {
    playing = null;
  },
});
