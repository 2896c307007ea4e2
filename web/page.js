// The page's start: the user chooses an archive, or drops it anywhere on the
// page, and it is run (extraction_run.js). The chooser keeps showing the
// chosen file's name; it is emptied as it opens, so that choosing the same
// file again, changed or not, runs again, and given its file back where the
// user dismisses it.
import { runChosen } from "./extraction_run.js";

const chooser = document.getElementById("archive");
const again = document.getElementById("again");

// The file last chosen, shown again where the chooser is dismissed.
let chosen = null;

chooser.addEventListener("click", () => {
  if (chooser.files.length > 0) chosen = chooser.files[0];
  chooser.value = "";
});
chooser.addEventListener("cancel", () => {
  if (!chosen || chooser.files.length > 0) return;
  const files = new DataTransfer();
  files.items.add(chosen);
  chooser.files = files.files;
});
chooser.addEventListener("change", () => {
  if (chooser.files.length > 0) runChosen(chooser.files[0]);
});
again.addEventListener("click", () => chooser.click());

// A file dropped anywhere on the page: the chooser shows it as chosen.
let dragDepth = 0;
document.addEventListener("dragenter", (event) => {
  event.preventDefault();
  ++dragDepth;
  document.body.classList.add("over");
});
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("dragleave", () => {
  if (--dragDepth <= 0) {
    dragDepth = 0;
    document.body.classList.remove("over");
  }
});
document.addEventListener("drop", (event) => {
  event.preventDefault();
  dragDepth = 0;
  document.body.classList.remove("over");
  const files = event.dataTransfer ? event.dataTransfer.files : null;
  if (!files || files.length === 0) return;
  try {
    chooser.files = files;
  } catch (error) {
    // A browser that keeps a file input's files its own: the run goes on.
  }
  runChosen(files[0]);
});
