// Failures in the user's words. What the browser, the program's engine or a
// library says when something fails is rarely readable to the person using
// the page: the failures known to happen are said here in words, and the
// original text is kept beside them for whoever reports a fault.

// A failure that the page's own code says in words already (a track too long
// to play, say): its message is shown as it is.
export class Refusal extends Error {}

// Patterns of an original text, first match first, and the words for it.
const KNOWN = [
  // The chosen file changed, moved or went away after it was chosen: every
  // read of it is refused.
  [/NotReadableError|NotFoundError|requested file could not be read|readAsArrayBuffer|permission problems/i,
   "the archive can no longer be read (it has changed, moved or been removed on this device)"],
  // The program's WebAssembly stopped on a fault of its own.
  [/RuntimeError|unreachable|memory access out of bounds/i,
   "the extractor's program stopped on an internal fault"],
  [/out of memory|Array buffer allocation failed|Invalid array length|allocation failed/i,
   "it needs more memory than the browser gives this page"],
  [/Maximum call stack size exceeded/i, "it holds more than the page can take in"],
  // The synthesizer's MIDI reader (given a track that claims only what it
  // holds, midi_events.js says most of these first): an event whose bytes
  // run past its chunk's end, or an event with neither a status byte nor one
  // before it to repeat.
  [/outside the bounds|out of bounds|Offset is outside|beyond the end|Unexpected end|end of (the )?(data|buffer)/i,
   "the track ends in the middle of an event"],
  [/no running byte/i,
   "an event of the track has no status byte, and none before it to repeat"],
  [/Unexpected byte/i, "the track holds a byte that starts no MIDI event"],
  [/Invalid MIDI Header|Invalid MIDI header chunk size|Invalid header length/i,
   "its header chunk is not one of a MIDI file"],
  [/Invalid track header|no tracks/i, "it holds no track chunk that a MIDI player can read"],
  [/AudioContext|audio device|NotAllowedError/i, "the browser gives this page no sound output"],
  [/could not be loaded|holds nothing/i, "a part of the page could not be loaded (a saved page may lack it)"],
];

const UNKNOWN = "something failed that the page does not know (the details say what)";

// The words for an original failure text.
export function knownFailure(text) {
  for (const [pattern, words] of KNOWN) {
    if (pattern.test(text)) return words;
  }
  return UNKNOWN;
}
