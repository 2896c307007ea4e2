// zip_maker.js STORED_ZIP OUTPUT KIND: writes a zip of web/stored_zip.js to
// OUTPUT for tests/web/stored_zip_test.py. KIND "small" or "small-zip64": a
// few entries (an empty one, names beyond ASCII), with the ZIP64 records
// left to the size or forced; "past-4-gib": entries of zero bytes that pass
// 4 GiB together; "at-the-limit": entries of zero bytes just under 4 GiB
// together, which their headers and the directory take past it; both written
// as a sparse file whose holes are the entries' zeros; "short": an entry
// whose bytes come to fewer than its size says, as a file changed under
// the run gives them. Prints the share read
// as the writer told it, each [done, total], as JSON.
"use strict";
const fs = require("fs");
const { pathToFileURL } = require("url");
const [storedZipPath, output, kind] = process.argv.slice(2);

async function main() {
  const { storedZip } = await import(pathToFileURL(storedZipPath).href);
  let entries;
  let options = {};
  const sparse = kind === "past-4-gib" || kind === "at-the-limit";
  if (sparse) {
    let zeros = new Blob([new Uint8Array(64 << 20)]);
    zeros = new Blob([zeros, zeros, zeros, zeros]);  // 256 MiB, made of references
    const track = new Blob([zeros, zeros, zeros, zeros, zeros, zeros]);  // 1.5 GiB
    entries = ["ONE.MID", "TWO.MID", "THREE.MID"].map((name) => ({ name, file: track }));
    if (kind === "at-the-limit") {
      // 100 bytes under 4 GiB - 1 in all: the plain records need 296 more.
      const rest = 0xffffffff - 100 - 2 * track.size;
      entries[2].file = new Blob([track, track]).slice(0, rest);
    }
  } else if (kind === "short") {
    const short = { size: 10, slice: () => new Blob([new Uint8Array(3)]) };
    entries = [{ name: "WHOLE.MID", file: new Blob([new Uint8Array(5)]) }, { name: "SHORT.MID", file: short }];
  } else {
    const text = (words) => new Blob([new TextEncoder().encode(words)]);
    // Bytes that never repeat in a piece, in a file without a stream, as some browsers' files are:
    // read in slices.
    const pattern = new Blob([Uint8Array.from({ length: (9 << 20) + 5 }, (_, i) => (i * 7 + (i >> 8)) % 251)]);
    const sliced = { size: pattern.size, slice: (...span) => pattern.slice(...span), arrayBuffer: () => pattern.arrayBuffer() };
    entries = [
      { name: "FANFARE.MID", file: text("MThd fanfare") },
      { name: "\u00c7\u00fc\u00e9.MID", file: text("MThd high bytes") },
      { name: "EMPTY.MID", file: new Blob([]) },
      { name: "TAIL.MID", file: new Blob([text("MThd"), new Uint8Array(70000)]) },
      { name: "SLICED.MID", file: sliced },
    ];
    if (kind === "small-zip64") options = { zip64: true };
  }
  const told = [];
  const zip = await storedZip(entries, { ...options, progress: (done, total) => told.push([done, total]) });
  const out = fs.openSync(output, "w");
  let at = 0;
  for (const part of zip.parts) {
    if (part instanceof Uint8Array) {
      fs.writeSync(out, part, 0, part.length, at);
      at += part.length;
    } else if (sparse) {
      at += part.size;  // zeros: a hole
    } else {
      const bytes = new Uint8Array(await part.arrayBuffer());
      fs.writeSync(out, bytes, 0, bytes.length, at);
      at += bytes.length;
    }
  }
  fs.ftruncateSync(out, at);
  fs.closeSync(out);
  if (at !== zip.size) throw new Error(`wrote ${at} bytes of a zip of ${zip.size}`);
  process.stdout.write(JSON.stringify(told));
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
