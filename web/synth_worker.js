// The synthesizer's worker: a General MIDI synthesizer (spessasynth_core)
// that plays one track at a time into blocks of samples, which the page
// queues on its audio context. The build bundles this file with the library
// into synth.js, which the page loads at the first play; protocol.js gives
// its messages.
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from "spessasynth_core";
import { base64Bytes } from "./base64.js";
import { Refusal } from "./known_failures.js";
import { HEADER_TAG, TRACK_TAG, chunks, namedTracks, tag } from "./midi_chunks.js";
import { SYNTHESIZER, serve } from "./protocol.js";

const BLOCK_SECONDS = 0.25;
// The sequencer moves on every QUANTUM samples (its events, the voices' envelopes).
const QUANTUM = 128;
// After the track's last event, what still sounds is played out, up to this long.
const TAIL_SECONDS = 3;
// The longest track that is played: the synthesizer holds a track whole, and
// a damaged archive can claim a resource of hundreds of MiB.
const MOST_PLAYED = 64 << 20;

let bank = null;
let playing = null;  // { id, synth, sequencer, samples, finishedAt }

// A copy of the MIDI file `bytes` whose header names as many track chunks
// as begin before its end, where it names more; null where it does not.
function holding(bytes) {
  const head = new Uint8Array(bytes, 0, Math.min(bytes.byteLength, 14));
  if (head.length < 14 || tag(head, 0) !== HEADER_TAG) return null;
  const named = namedTracks(head);
  let held = 0;
  for (const chunk of chunks(head, bytes.byteLength, (start, end) => new Uint8Array(bytes, start, end - start))) {
    if (held === named || chunk.cut !== undefined) break;
    if (chunk.kind === TRACK_TAG) ++held;
  }
  if (held === 0 || held >= named) return null;
  const copy = bytes.slice(0);
  new DataView(copy).setUint16(10, held);
  return copy;
}

async function play({ id, file, sampleRate }) {
  playing = null;
  if (file.size > MOST_PLAYED) {
    throw new Refusal("it is " + (file.size / (1 << 20)).toFixed(1) + " MiB long, and the page plays tracks of up to " +
                      (MOST_PLAYED >> 20) + " MiB");
  }
  const bytes = new FileReaderSync().readAsArrayBuffer(file);
  let midi;
  try {
    midi = BasicMIDI.fromArrayBuffer(bytes, "track.mid");
  } catch (error) {
    // A header that names more track chunks than the track holds: the
    // synthesizer is given a copy that names those it holds (the track's
    // own bytes stay as they are).
    const fewer = holding(bytes);
    if (!fewer) throw error;
    midi = BasicMIDI.fromArrayBuffer(fewer, "track.mid");
  }
  const synth = new SpessaSynthProcessor(sampleRate, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(bank, "main");
  await synth.processorInitialized;
  const sequencer = new SpessaSynthSequencer(synth);
  sequencer.loadNewSongList([midi]);
  sequencer.loopCount = 0;
  sequencer.play();
  playing = { id, synth, sequencer, samples: 0, finishedAt: null };
  synthesizer.post("started", { id, duration: midi.duration });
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
  let peak = 0;
  for (let i = 0; i < length; ++i) peak = Math.max(peak, Math.abs(left[i]), Math.abs(right[i]));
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
  stop() {
    playing = null;
  },
});
