// Starting a synthesizer's worker on the page: synth.js (its source) and
// bank.js (the sound bank) put in the page as script elements the first time,
// which a page opened as a local file can still load, then a worker made from
// the source, given the bank's base64 text (the worker decodes it: the page
// goes on meanwhile). A page served over HTTP leaves bank.js to the worker,
// which loads it itself, so that the page never holds the bank's 31.5 MB of
// text (a worker may not load a local file's script: a page opened as a
// local file loads it and hands the text over). The player has one worker;
// each save as sound has one of its own.
import { SYNTHESIZER, startWorker } from "./protocol.js";

function script(source, name) {
  return new Promise((resolve, reject) => {
    if (self[name]) {
      resolve();
      return;
    }
    const element = document.createElement("script");
    element.src = source;
    element.onload = () => (self[name] ? resolve() : reject(new Error(source + " holds nothing")));
    element.onerror = () => reject(new Error(source + " could not be loaded"));
    document.head.append(element);
  });
}

// A promise of the worker (protocol.js's page side) once the bank is in it;
// its messages go to `handlers` from then on, and a failure before then ends
// the worker and rejects the promise (with the failure's fields). `stage`
// names what it is for, for its failures.
export async function startSynthesizer(handlers, stage) {
  const served = location.protocol === "http:" || location.protocol === "https:";
  await Promise.all([script("synth.js", "orvantisSynthWorker"), served ? null : script("bank.js", "orvantisBank")]);
  return new Promise((resolve, reject) => {
    let ready = false;
    const worker = startWorker(self.orvantisSynthWorker, SYNTHESIZER, {
      ...handlers,
      ready() {
        ready = true;
        resolve(worker);
      },
      failure(failure) {
        if (ready) {
          handlers.failure(failure);
        } else {
          worker.stop();
          reject(failure);
        }
      },
    }, () => (ready ? stage : "bank"));
    if (served) worker.send("bank", { url: new URL("bank.js", location.href).href });
    else worker.send("bank", { base64: self.orvantisBank });
  });
}
