// The synthesizer's worker: a General MIDI synthesizer (spessasynth_core)
// that plays one track at a time into blocks of samples, which the page
// queues on its audio context. The build bundles this file with the library
// into synth.js, which the page loads at the first play.
//
// Page to worker:
//   bank   { base64 }                             the sound bank (SoundFont 2 or 3) in base64, once
//   play   { id, file: Blob, sampleRate }         start the track `file` from its start
//   more   { id }                                 render the next block of the track `id`
//   stop   {}                                     forget the track playing
// Worker to page:
//   ready    {}                                   the bank is loaded
//   started  { id, duration }                     the track parsed, its length in seconds
//   block    { id, left, right, time, peak }      the next BLOCK_SECONDS of sound (Float32Arrays),
//            the track's position at its end, and its loudest sample
//   ended    { id }                               the track and its last notes have sounded
//   refused  { id, text }                         the track cannot be played, and why
import { BasicMIDI, SoundBankLoader, SpessaSynthProcessor, SpessaSynthSequencer } from "spessasynth_core";

const BLOCK_SECONDS = 0.25;
// The sequencer moves on every QUANTUM samples (its events, the voices' envelopes).
const QUANTUM = 128;
// After the track's last event, what still sounds is played out, up to this long.
const TAIL_SECONDS = 3;
// The longest track that is played: the synthesizer holds a track whole, and
// a damaged archive can claim a resource of hundreds of MiB.
const MOST_PLAYED = 64 << 20;

let bank = null;

// The bytes of the sound bank from its base64 text.
function bankBytes(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}

let playing = null;  // { id, synth, sequencer, samples, finishedAt }

function refuse(id, error) {
  postMessage({ kind: "refused", id, text: error && error.message ? error.message : String(error) });
}

// A copy of the MIDI file `bytes` whose header names as many track chunks
// as begin before its end, where it names more; null where it does not.
function holding(bytes) {
  const view = new DataView(bytes);
  if (bytes.byteLength < 14 || view.getUint32(0) !== 0x4d546864) return null;
  const named = view.getUint16(10);
  let count = 0;
  for (let at = 8 + view.getUint32(4); at + 8 <= bytes.byteLength && count < named; at += 8 + view.getUint32(at + 4)) {
    if (view.getUint32(at) === 0x4d54726b) ++count;
  }
  if (count === 0 || count >= named) return null;
  const copy = bytes.slice(0);
  new DataView(copy).setUint16(10, count);
  return copy;
}

async function play(message) {
  playing = null;
  const { id, file, sampleRate } = message;
  let midi;
  if (file.size > MOST_PLAYED) {
    refuse(id, new Error("it is " + (file.size / (1 << 20)).toFixed(1) + " MiB long, and the page plays tracks of up to " +
                         (MOST_PLAYED >> 20) + " MiB"));
    return;
  }
  try {
    const bytes = new FileReaderSync().readAsArrayBuffer(file);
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
  } catch (error) {
    refuse(id, error);
    return;
  }
  const synth = new SpessaSynthProcessor(sampleRate, { eventsEnabled: false });
  synth.soundBankManager.addSoundBank(bank, "main");
  await synth.processorInitialized;
  const sequencer = new SpessaSynthSequencer(synth);
  sequencer.loadNewSongList([midi]);
  sequencer.loopCount = 0;
  sequencer.play();
  playing = { id, synth, sequencer, samples: 0, finishedAt: null };
  postMessage({ kind: "started", id, duration: midi.duration });
}

function block(id) {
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
  postMessage({ kind: "block", id, left, right, time, peak }, [left.buffer, right.buffer]);
  if (sequencer.isFinished && playing.finishedAt === null) playing.finishedAt = playing.samples;
  const after = playing.finishedAt === null ? 0 : (playing.samples - playing.finishedAt) / synth.sampleRate;
  if (playing.finishedAt !== null && (synth.voiceCount === 0 || after >= TAIL_SECONDS)) {
    playing = null;
    postMessage({ kind: "ended", id });
  }
}

onmessage = (event) => {
  const message = event.data;
  try {
    if (message.kind === "bank") {
      bank = SoundBankLoader.fromArrayBuffer(bankBytes(message.base64));
      postMessage({ kind: "ready" });
    } else if (message.kind === "play") {
      play(message).catch((error) => refuse(message.id, error));
    } else if (message.kind === "more") {
      block(message.id);
    } else if (message.kind === "stop") {
      playing = null;
    }
  } catch (error) {
    refuse(message.id, error);
  }
};
