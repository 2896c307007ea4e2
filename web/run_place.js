// Where in the archive a run is, from its report's lines as the program
// writes them and from the track files it closes, in the extraction worker:
// the entry that each track comes from, and the entry that an error end
// concerns. The program writes each line before it goes on (nothing is
// buffered), and its error report before it closes the files still open.
import { codePage437Text } from "./code_page_437.js";

const LF = 0x0a;
const CR = 0x0d;
const PROCESSING = /^Processing entry\s+(\d+)\s+: GMID(.*?)  Length:/;
const SKIPPING = /^Entry\s+(\d+)\s+not a GMID file/;
const ENTRIES = /^Directory entries:\s+(\d+)/;

export class RunPlace {
  constructor() {
    this.entry = 0;  // the entry of the last entry line, 0 before any
    this.entries = null;  // how many entries the directory holds, once said
    this.name = null;  // the last entry line's resource name, where it exports one
    this.exporting = false;  // whether the last entry's track is still being written
    this.line = [];
    this.written = 0;  // the report's bytes so far
    this.lineEnd = 0;  // the report's length at the end of the last entry line
  }

  // One more byte of the report.
  byte(byte) {
    ++this.written;
    if (byte === LF) {
      this.endLine(codePage437Text(this.line));
      this.line = [];
    } else if (byte !== CR) {
      this.line.push(byte);
    }
  }

  endLine(text) {
    let match = PROCESSING.exec(text);
    if (match) {
      [this.entry, this.name, this.exporting] = [Number(match[1]), match[2], true];
      this.lineEnd = this.written;
      return;
    }
    match = SKIPPING.exec(text);
    if (match) {
      [this.entry, this.name, this.exporting] = [Number(match[1]), null, false];
      this.lineEnd = this.written;
      return;
    }
    match = ENTRIES.exec(text);
    if (match) this.entries = Number(match[1]);
  }

  // A track file closed: where nothing was reported since its entry's line,
  // its export is over (an error end reports first, then closes).
  fileClosed() {
    if (this.written === this.lineEnd) this.exporting = false;
  }

  // The entry that the run was at when it stopped: { entry, name } with
  // `name` null where the entry's header was not yet read, and `entries`
  // the directory's count; entry 0 before the directory was read, entries + 1
  // after the last entry.
  stoppedAt() {
    const { entries } = this;
    if (entries === null) return { entry: 0, name: null, entries };
    if (this.exporting) return { entry: this.entry, name: this.name, entries };
    return { entry: this.entry + 1, name: null, entries };
  }
}
