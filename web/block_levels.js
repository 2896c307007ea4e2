// The levels of each block of sound the synthesizer makes: a looped
// track's fade, and the limiter that keeps every block under full scale.
import { FADE_SECONDS } from "./loop_rule.js";

// The loudest sample sent: a block that would pass it is turned down at once,
// and the gain comes back up by RELEASE a block (1 dB) where it may.
export const CEILING = 0.98;
export const RELEASE = 10 ** (1 / 20);

// The fade of a looped track over the block of `length` samples from
// `played` seconds on.
export function fade(left, right, state, played) {
  if (!state.loop || state.endless) return;
  const step = state.speed / state.synth.sampleRate;
  for (let i = 0; i < left.length; ++i) {
    const into = played + i * step - state.fadeFrom;
    if (into <= 0) continue;
    const gain = Math.max(0, 1 - into / FADE_SECONDS);
    left[i] *= gain;
    right[i] *= gain;
  }
}

// Keeps the block under CEILING: at once where it would pass it, else the gain
// rises toward 1 across the block, never past what keeps it under. Gives the
// block's loudest sample as sent.
export function limit(left, right, state) {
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
