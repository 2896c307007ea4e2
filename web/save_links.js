// Links that save a Blob under a name. Where the Blob is made of pieces of
// the chosen archive (a track, the zip), the archive is looked at first, so
// that a change since the run is said rather than saved as a broken
// download: the browser can no longer read a File once the file behind it
// has changed or gone.

let urls = [];

// Whether the chosen file still holds what the run read.
export async function archiveUnchanged(run) {
  try {
    if (run.file.size !== run.size || run.file.lastModified !== run.modified) return false;
    await run.file.slice(0, Math.min(run.size, 1)).arrayBuffer();
    return true;
  } catch (error) {
    return false;
  }
}

// A link that saves `file` under `name`, its words `words`. With `run` (the
// run that `file` comes from), the archive is looked at before each save;
// `changed()` hears where it has changed, `saved()` of each save begun.
export function saveLink(file, name, words, { run = null, isCurrent = () => true, changed = () => {}, saved = () => {} } = {}) {
  const anchor = document.createElement("a");
  const url = URL.createObjectURL(file);
  urls.push(url);
  anchor.href = url;
  anchor.download = name;
  anchor.textContent = words;
  anchor.addEventListener("click", (event) => {
    if (!run || anchor.dataset.checked === "yes") {
      delete anchor.dataset.checked;
      saved();
      return;
    }
    event.preventDefault();
    archiveUnchanged(run).then((unchanged) => {
      if (!isCurrent()) return;
      if (!unchanged) {
        changed();
        return;
      }
      anchor.dataset.checked = "yes";
      anchor.click();
    });
  });
  return anchor;
}

// The links of the run before are let go.
export function forgetLinks() {
  for (const url of urls) URL.revokeObjectURL(url);
  urls = [];
}
