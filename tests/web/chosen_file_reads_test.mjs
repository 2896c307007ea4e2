// The program's reads of the chosen file, run in node as the extraction
// worker runs them: a worker's scope whose reads of a Blob are synchronous,
// here a test's file of bytes that never repeat, which says what it was
// asked for. Each read is the file system's read of the chosen file.
//   node --test tests/web/chosen_file_reads_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

globalThis.FileReaderSync = class {
  readAsArrayBuffer(slice) {
    if (slice.refused) throw new Error("the file could not be read");
    return slice.buffer;
  }
};
const { EIO, chosenFileReader, readSlice } = await import("../../web/chosen_file_reads.js");

const KIB = 1024;
const MIB = 1024 * KIB;
const FS = { ErrnoError: class { constructor(errno) { this.errno = errno; } } };

// A chosen file of `size` bytes: its slices, and the [start, end] of each slice asked for.
function chosen(size, { short = false, refused = false } = {}) {
  const data = Uint8Array.from({ length: size }, (_, i) => (i * 7 + (i >> 8) * 13) % 251);
  const asked = [];
  return {
    data, asked, size,
    slice(start, end) {
      asked.push([start, end]);
      const slice = data.slice(start, short ? end - 1 : end);
      slice.refused = refused;
      return slice;
    },
  };
}

// A reader of `file` and a read through it: the bytes it gave, as the file system asks.
function readerOf(file, kept = [], keeping = false) {
  const reached = [];
  const read = chosenFileReader(FS, kept, keeping, (end) => reached.push(end));
  return {
    reached,
    read(position, length) {
      const buffer = new Int8Array(length + 8);
      const count = read({ node: { contents: file } }, buffer, 4, length, position);
      assert.deepEqual(new Uint8Array(buffer.buffer, 4, count), file.data.subarray(position, position + count),
                       `the bytes from ${position}`);
      assert.ok(buffer.subarray(0, 4).every((byte) => byte === 0), "nothing before the offset");
      return count;
    },
  };
}

test("a read brings 128 KiB with it, each that follows twice as much, up to 16 MiB; none asks again for what it has", () => {
  const file = chosen(48 * MIB);
  const reader = readerOf(file);
  assert.equal(reader.read(0, 14), 14);
  assert.equal(reader.read(100 * KIB, 28 * KIB), 28 * KIB);  // inside the first read: no new read
  let position = 128 * KIB;
  for (const length of [256, 512, 1024, 2048, 4096, 8192, 16384, 16384].map((k) => k * KIB)) {
    assert.equal(reader.read(position, 10), 10);
    assert.equal(reader.read(position + length - 3, 3), 3, "the last bytes of the read");
    position += length;
  }
  assert.equal(reader.read(position - 2, 6), 6, "across the end of one read");
  assert.equal(reader.read(40 * MIB, 10), 10, "a read that follows none");
  const ahead = (start, length) => [start, start + length];
  assert.deepEqual(file.asked, [
    ahead(0, 128 * KIB), ahead(128 * KIB, 256 * KIB), ahead(384 * KIB, 512 * KIB), ahead(896 * KIB, MIB),
    ahead(1920 * KIB, 2 * MIB), ahead(3968 * KIB, 4 * MIB), ahead(8064 * KIB, 8 * MIB), ahead(16256 * KIB, 16 * MIB),
    ahead(32640 * KIB, 16 * MIB), ahead(position - 2, 128 * KIB), ahead(40 * MIB, 128 * KIB),
  ]);
  assert.deepEqual(reader.reached.slice(0, 3), [14, 128 * KIB, 128 * KIB + 10]);
});

test("a read at or past the file's end gives what there is, and nothing is asked for past it", () => {
  const file = chosen(1000);
  const reader = readerOf(file);
  assert.equal(reader.read(990, 50), 10);
  assert.equal(reader.read(1000, 5), 0);
  assert.equal(reader.read(2000, 5), 0);
  assert.equal(reader.read(10, 0), 0);
  assert.deepEqual([file.asked, reader.reached], [[[990, 1000]], [1000]]);
});

test("a slice that comes back short or not at all fails the read as the system's read error", () => {
  for (const [what, file] of [["short", chosen(100, { short: true })], ["refused", chosen(100, { refused: true })]]) {
    assert.throws(() => readSlice(FS, file, 10, 20), (error) => error instanceof FS.ErrnoError && error.errno === EIO, what);
  }
  assert.equal(EIO, 29, "the file system's number for an input or output error");
  assert.deepEqual(readSlice(FS, chosen(100), 10, 20), chosen(100).data.subarray(10, 20));
});

test("a run keeps what it reads, in order, up to 32 MiB, and a later run is served from it", () => {
  const file = chosen(48 * MIB);
  const kept = [];
  const first = readerOf(file, kept, true);
  first.read(40 * MIB, 10);  // kept first, though it comes last in the file
  for (let position = 0; position < 40 * MIB; position += 64 * KIB) first.read(position, 64 * KIB);
  const starts = kept.map((piece) => piece.start);
  assert.deepEqual(starts, [...starts].sort((a, b) => a - b), "in order");
  // 128 KiB, then 256 KiB and so on to 16 MiB (32 MiB less 128 KiB), and the read at 40 MiB; not the last 16 MiB.
  assert.equal(kept.reduce((sum, piece) => sum + piece.bytes.length, 0), 32 * MIB);
  assert.equal(starts.length, 9);

  const asked = file.asked.length;
  const later = readerOf(file, kept, false);
  for (const [position, length] of [[0, 14], [200 * KIB, 10], [384 * KIB, 8], [20 * MIB, 4096], [40 * MIB, 10],
                                    [5 * MIB, 10]]) {
    assert.equal(later.read(position, length), length);
  }
  assert.equal(file.asked.length, asked, "nothing read again that was kept");
  later.read(33 * MIB, 10);
  assert.deepEqual(file.asked.slice(asked), [[33 * MIB, 33 * MIB + 128 * KIB]], "what was not kept is read");
  assert.equal(kept.length, 9, "a run that does not keep adds nothing");
  readerOf(file, kept, true).read(45 * MIB, 10);
  assert.equal(kept.length, 9, "a run that keeps counts what was kept before it in the 32 MiB");
});
