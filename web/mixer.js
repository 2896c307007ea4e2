// The mixer in the player's bar: each channel the track playing has notes
// on, with its instrument as the bank names it (following the program
// changes as the track plays; channel 10 is the drums'), and Mute and Solo.
// A solo mutes every channel not soloed. What is muted is kept for each
// track while the page shows its run, and the sound, the saved sound and the
// track's picture obey it.

const list = document.getElementById("mixer-channels");
const mixes = new WeakMap();  // a track's Blob → { muted: Set, solo: Set }
let shown = null;  // { file, changed, rows: Map(channel → the row's name) }

function mixOf(file) {
  if (!mixes.has(file)) mixes.set(file, { muted: new Set(), solo: new Set() });
  return mixes.get(file);
}

// The 16 channels, each muted or not, for the track `file`.
export function mutedChannels(file) {
  const { muted, solo } = mixOf(file);
  return Array.from({ length: 16 }, (_, channel) => muted.has(channel) || (solo.size > 0 && !solo.has(channel)));
}

function toggle(words, channel, pressed, flip) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = words;
  button.setAttribute("aria-label", words + " channel " + (channel + 1));
  button.setAttribute("aria-pressed", String(pressed));
  button.addEventListener("click", () => {
    button.setAttribute("aria-pressed", String(flip()));
    shown.changed(mutedChannels(shown.file));
  });
  return button;
}

// A channel's name in the mixer: "Channel 10 (drums)".
function channelName(channel) {
  return "Channel " + (channel + 1) + (channel === 9 ? " (drums)" : "");
}

// The mixer of the track `file`, whose channels with notes are `channels`;
// `changed(muted)` hears of each change.
export function showMixer(file, channels, changed) {
  const mix = mixOf(file);
  shown = { file, changed, rows: new Map() };
  list.replaceChildren(...channels.map((channel) => {
    const item = document.createElement("li");
    item.dataset.channel = String(channel);
    const name = document.createElement("span");
    name.className = "instrument";
    name.textContent = channelName(channel);
    shown.rows.set(channel, name);
    const flip = (set) => () => {
      if (set.has(channel)) set.delete(channel);
      else set.add(channel);
      return set.has(channel);
    };
    item.append(name, " ", toggle("Mute", channel, mix.muted.has(channel), flip(mix.muted)), " ",
                toggle("Solo", channel, mix.solo.has(channel), flip(mix.solo)));
    return item;
  }));
}

// Each channel's instrument now (16 names).
export function showInstruments(names) {
  if (!shown) return;
  for (const [channel, row] of shown.rows) {
    row.textContent = names[channel] ? channelName(channel) + ": " + names[channel] : channelName(channel);
  }
}

export function hideMixer() {
  shown = null;
  list.replaceChildren();
}
