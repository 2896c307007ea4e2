// The one way the page says a failure: in words, in the error colour, in the
// element beside what it concerns, with the original text (the browser's,
// the engine's or a library's) kept in a details element for whoever
// reports a fault.

// `element` says `lead`, the failure's words and `after`; `failure` has the
// fields of protocol.js's failure ({ text, detail }).
export function sayFailure(element, lead, failure, after = "") {
  const words = document.createElement("span");
  words.className = "words";
  words.textContent = lead + failure.text + "." + (after ? " " + after : "");
  element.replaceChildren(words);
  if (failure.detail) element.append(details(failure.detail));
  element.classList.add("failed");
  element.hidden = false;
}

// What the browser, the engine or a library said, folded away.
function details(text) {
  const folded = document.createElement("details");
  const summary = document.createElement("summary");
  summary.textContent = "What the browser said";
  const said = document.createElement("pre");
  said.textContent = text;
  folded.append(summary, said);
  return folded;
}

// `element` back to plain words.
export function sayPlainly(element, words) {
  element.classList.remove("failed");
  element.textContent = words;
}
