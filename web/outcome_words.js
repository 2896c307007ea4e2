// What a run's end means, in words for someone who never saw the DOS tool.
import { streamText } from "./code_page_437.js";
import { count } from "./words.js";

// The numbered error's message that closes a report, without where the
// program was: "Bad file name in module ORVANT2  at address 0001:0002" gives
// "Bad file name".
function errorMessage(report) {
  const lines = streamText(report).split("\n").filter((line) => line.trim() !== "");
  const last = lines.length > 0 ? lines[lines.length - 1] : "";
  const at = last.indexOf(" in module ");
  return at > 0 ? last.slice(0, at) : "";
}

// The entry that an error end concerns: { entry, name } as the extraction
// worker gives it.
function where(at) {
  if (!at || at.entry === 0) return { place: "before any entry of the archive was read", after: "" };
  if (at.entries !== null && at.entry > at.entries) return { place: "after the last entry", after: "" };
  if (at.name === null) {
    return { place: "reading the header of entry " + at.entry,
             after: "Entry " + at.entry + " and the entries after it were not read." };
  }
  return { place: "at entry " + at.entry + " (\u201c" + at.name + "\u201d)",
           after: "The entries after it were not read." };
}

// The run's end: `status` the exit status (null where the program stopped
// without one), `at` the entry an error end concerns, `tracks` how many
// tracks it wrote, `saved` whether each of them has been saved.
export function outcomeWords({ status, report, at, tracks, saved }) {
  const written = count(tracks, "track", "tracks");
  switch (status) {
    case 0:
      if (tracks === 0) return "Finished: the archive holds no music resources, so no tracks were written.";
      return saved ? "Finished: every music resource in the archive was saved as a MIDI file (" + written + ")."
                   : "Finished: every music resource in the archive is ready to save as a MIDI file (" + written + ").";
    case 1:
      return "This file is not an archive of the kind this program reads (its signature or its directory " +
             "is not what such an archive has), so nothing was written.";
    case 2: {
      const message = errorMessage(report);
      const { place, after } = where(at);
      const before = tracks === 0 ? "No track was written before it."
        : tracks === 1 ? "The 1 track written before it is complete" + (saved ? " and saved." : " and ready to save.")
        : "The " + written + " written before it are complete" + (saved ? " and saved." : " and ready to save.");
      return ["Stopped by an error " + place + (message ? ": " + message : "") + ", as the end of the report says.",
              after, before].filter((sentence) => sentence !== "").join(" ");
    }
    default:
      return null;
  }
}
