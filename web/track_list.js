// The run's tracks on the page, in the archive's order: each with its entry
// number, a link that saves it, its size, its play button, its button that
// saves it as sound, and its picture, and whether it has been saved.
import { pictureOf } from "./pictures.js";
import { playButton } from "./player.js";
import { saveLink } from "./save_links.js";
import { soundButton } from "./sound_saving.js";
import { count } from "./words.js";

const list = document.getElementById("tracks");
const noTracks = document.getElementById("no-tracks");

export function clearTracks() {
  list.replaceChildren();
  noTracks.hidden = true;
}

// The tracks ({ name, entry, file }); `links` the options of each save link
// (save_links.js), `saved()` hears of each track saved.
export function showTracks(tracks, links, saved) {
  list.replaceChildren();
  for (const track of tracks) {
    const item = document.createElement("li");
    item.dataset.entry = String(track.entry);
    const entry = document.createElement("span");
    entry.className = "entry";
    entry.textContent = "Entry " + track.entry + ": ";
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = " (" + count(track.file.size, "byte", "bytes") + ")";
    const mark = document.createElement("span");
    mark.className = "saved";
    mark.hidden = true;
    mark.textContent = " saved";
    const link = saveLink(track.file, track.name, track.name, {
      ...links,
      saved: () => {
        mark.hidden = false;
        item.dataset.saved = "yes";
        saved();
      },
    });
    const note = document.createElement("div");
    note.className = "track-note";
    note.hidden = true;
    const sound = document.createElement("div");
    sound.className = "sound-save";
    sound.hidden = true;
    const figure = pictureOf(track.file);
    item.append(entry, link, size, mark, " ", playButton(track.file, track.name, figure, note), " ",
                soundButton(track.file, track.name, sound), note, sound, figure);
    list.append(item);
  }
  noTracks.hidden = tracks.length > 0;
}

// Whether every track of the list has been saved.
export function allSaved() {
  const items = list.querySelectorAll(":scope > li");
  return items.length > 0 && [...items].every((item) => item.dataset.saved === "yes");
}
