// A track's notes in seconds, from its events as the midi-file parser reads
// them (each track chunk's events, their ticks relative), in the pictures'
// worker.

// Seconds of each tick, from the tempo changes of every track (format 0 and
// 1 share one tempo map).
function clock(header, tracks) {
  if (header.framesPerSecond) {
    const seconds = 1 / (header.framesPerSecond * header.ticksPerFrame || 1);
    return (tick) => tick * seconds;
  }
  const changes = [];
  for (const events of tracks) {
    let tick = 0;
    for (const event of events) {
      tick += event.deltaTime;
      if (event.type === "setTempo") changes.push([tick, event.microsecondsPerBeat]);
    }
  }
  changes.sort((a, b) => a[0] - b[0]);
  const perTick = (microseconds) => microseconds / 1e6 / (header.ticksPerBeat || 96);
  const steps = [[0, 0, perTick(500000)]];  // [tick, seconds there, seconds per tick]
  for (const [tick, microseconds] of changes) {
    const last = steps[steps.length - 1];
    const seconds = last[1] + (tick - last[0]) * last[2];
    if (tick === last[0]) steps.pop();
    steps.push([tick, seconds, perTick(microseconds)]);
  }
  return (tick) => {
    let low = 0;
    let high = steps.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (steps[middle][0] <= tick) low = middle;
      else high = middle - 1;
    }
    const step = steps[low];
    return step[1] + (tick - step[0]) * step[2];
  };
}

// The notes: { start, end, key, channel } in seconds. A note still held at
// its track's end lasts to that end.
export function notesOf(header, tracks) {
  const seconds = clock(header, tracks);
  const notes = [];
  let last = 0;
  for (const events of tracks) {
    const held = new Map();
    let tick = 0;
    for (const event of events) {
      tick += event.deltaTime;
      if (event.type !== "noteOn" && event.type !== "noteOff") continue;
      const slot = event.channel * 128 + event.noteNumber;
      const starts = held.get(slot);
      if (event.type === "noteOn") {
        if (starts) starts.push(tick);
        else held.set(slot, [tick]);
      } else if (starts && starts.length > 0) {
        notes.push({ start: seconds(starts.shift()), end: seconds(tick), key: event.noteNumber, channel: event.channel });
      }
    }
    for (const [slot, starts] of held) {
      for (const start of starts) notes.push({ start: seconds(start), end: seconds(tick), key: slot % 128, channel: slot >> 7 });
    }
    last = Math.max(last, seconds(tick));
  }
  return { notes, duration: last };
}
