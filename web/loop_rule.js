// The loop rule: how a track with loop points is played, as a game plays its
// music. The synthesizer's library finds the loop points (controller 111,
// "loopStart" and "loopEnd" markers and the other usual forms); a track with
// them is played as its intro, then its loop LOOPS times, then the loop once
// more fading out over FADE_SECONDS, or without end where the user asks. A
// track without them is played to its end. Times here are seconds of playing,
// which after the intro run on past the track's own loop end.

export const LOOPS = 2;
export const FADE_SECONDS = 8;

// The loop of a track as the library read it ({ start, end } in seconds), or
// null where it has none: the library's loop without markers runs from the
// first note to the last event.
export function loopOf(midi) {
  const { loop } = midi;
  if (!(loop.end > loop.start)) return null;
  if (loop.start === midi.firstNoteOn && loop.end === midi.lastVoiceEventTick) return null;
  return { start: midi.midiTicksToSeconds(loop.start), end: midi.midiTicksToSeconds(loop.end) };
}

// Where the fade begins, after the intro and LOOPS loops.
export function fadeStart(loop) {
  return loop.start + LOOPS * (loop.end - loop.start);
}

// The track's own time at `played` seconds of playing.
export function trackTime(loop, played) {
  if (!loop || played < loop.end) return played;
  return loop.start + ((played - loop.start) % (loop.end - loop.start));
}
