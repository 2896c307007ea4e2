// The run's folder keeping its files as pieces, run in node: the file
// system's operations that the extraction worker replaces, on a stand-in of
// the program's file system, against a plain copy of each file's bytes.
// Writes, copies from the chosen file, truncations and growth, in a seeded
// random order, must read back as the copy says, and each track's Blob must
// hold the same bytes.
//   node --test tests/web/track_pieces_test.mjs
import assert from "node:assert/strict";
import test from "node:test";

// The chosen file: a Blob whose slices a worker's synchronous reader reads.
class ChosenBlob extends Blob {
  constructor(bytes) {
    super([bytes]);
    this.bytes = bytes;
  }
  slice(start, end) {
    return new ChosenBlob(this.bytes.subarray(start, end));
  }
}
globalThis.FileReaderSync = class {
  readAsArrayBuffer(slice) {
    return slice.bytes.slice().buffer;
  }
};
const { keepFilesAsPieces, trackFile } = await import("../../web/track_pieces.js");
const { EIO } = await import("../../web/chosen_file_reads.js");

const O_RDONLY = 0;
const O_WRONLY = 1;
const O_RDWR = 2;

// The program's file system as far as the pieces use it.
function programOf(place) {
  const ErrnoError = class { constructor(errno) { this.errno = errno; } };
  const WORKERFS = { node_ops: { worker: true } };
  const fileNode = { file: true };
  const MEMFS = { ops_table: { file: { stream: {}, node: fileNode } }, createNode: () => ({ node_ops: fileNode, usedBytes: 0 }) };
  const streams = new Map();
  const FS = { ErrnoError, filesystems: { MEMFS, WORKERFS }, getStream: (handle) => streams.get(handle) };
  const program = { FS, streams };
  keepFilesAsPieces(program, place);
  return program;
}

// A seeded choice of whole numbers below `n`.
function randomOf(seed) {
  let state = seed;
  return (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
}

test("a file kept as pieces reads back as written, copied, cut and grown, and its Blob holds the same bytes", async () => {
  const place = { entry: 3, closed: 0, fileClosed() { ++this.closed; } };
  const program = programOf(place);
  const { FS, streams } = program;
  const MEMFS = FS.filesystems.MEMFS;
  const ops = MEMFS.ops_table.file.stream;
  const chosen = new ChosenBlob(Uint8Array.from({ length: 3 << 20 }, (_, i) => (i * 7 + (i >> 9)) % 251));
  streams.set(3, { node: { node_ops: FS.filesystems.WORKERFS.node_ops, contents: chosen }, flags: O_RDONLY });
  const node = MEMFS.createNode();
  assert.equal(node.entry, 3, "a new file is made at the entry the run is at");
  const stream = { node, flags: O_RDWR };
  streams.set(4, stream);
  let model = new Uint8Array(0);
  const grow = (size) => {
    if (size > model.length) {
      const larger = new Uint8Array(size);
      larger.set(model);
      model = larger;
    }
  };
  const random = randomOf(44);
  for (let step = 0; step < 400; ++step) {
    const what = random(10);
    const at = random(6000);
    const length = random(700);
    if (what < 4) {
      const bytes = Uint8Array.from({ length }, () => random(256));
      const buffer = new Int8Array(length + 10);
      buffer.set(bytes, 10);
      assert.equal(ops.write(stream, buffer, 10, length, at), length);
      if (length > 0) {
        grow(at + length);
        model.set(bytes, at);
      }
    } else if (what < 8) {
      const from = random(chosen.size + 1000);
      const noted = program.copyPiece(3, from, 4, at, length);
      const there = Math.max(0, Math.min(length, chosen.size - from));
      assert.equal(noted, there, `a copy of ${length} from ${from}`);
      if (there > 0) {
        grow(at + there);
        model.set(chosen.bytes.subarray(from, from + there), at);
      }
    } else if (what < 9) {
      const size = random(model.length + 1);
      MEMFS.resizeFileStorage(node, size);
      model = model.slice(0, size);
    } else {
      ops.allocate(stream, at, length);
      grow(at + length);
    }
    assert.equal(node.usedBytes, model.length, `its length after step ${step}`);
    const start = random(model.length + 100);
    const asked = random(2000);
    const buffer = new Int8Array(asked + 4).fill(-1);
    const count = ops.read(stream, buffer, 4, asked, start);
    assert.equal(count, Math.max(0, Math.min(asked, model.length - start)), `a read from ${start} after step ${step}`);
    assert.deepEqual(new Uint8Array(buffer.buffer, 4, count), model.subarray(start, start + count), `after step ${step}`);
    if (step % 20 === 19) {
      assert.deepEqual(new Uint8Array(await trackFile(node).arrayBuffer()), model, `the track's Blob after step ${step}`);
    }
  }
  // Cut to nothing, the file is made anew at the entry the run is at then.
  place.entry = 9;
  const bytes = new Uint8Array(await trackFile(node).arrayBuffer());
  assert.deepEqual(bytes, model, "the track's Blob");
  assert.equal(trackFile(node).type, "audio/midi");
  MEMFS.resizeFileStorage(node, 0);
  assert.deepEqual([node.entry, node.usedBytes, (await trackFile(node).arrayBuffer()).byteLength], [9, 0, 0]);
  ops.close(stream);
  assert.equal(place.closed, 1, "a file closed is told to the run's place");
  assert.throws(() => ops.mmap(stream), (error) => error.errno === EIO, "no file is mapped");
  assert.equal(ops.write(stream, new Int8Array(4), 0, 0, 100), 0);
  assert.equal(node.usedBytes, 0, "a write of nothing makes no file longer");
});

test("a track's zeros past what was written: as long as it is, past many blocks of zeros", async () => {
  const program = programOf({ entry: 1, fileClosed() {} });
  const { FS } = program;
  const MEMFS = FS.filesystems.MEMFS;
  for (const size of [1, (1 << 20) - 1, 1 << 20, (5 << 20) + 3, 7 << 20]) {
    const node = MEMFS.createNode();
    MEMFS.ops_table.file.stream.write({ node }, Int8Array.of(1, 2), 0, 2, 0);
    MEMFS.resizeFileStorage(node, size + 2);
    const file = trackFile(node);
    assert.equal(file.size, size + 2);
    const bytes = new Uint8Array(await file.arrayBuffer());
    assert.deepEqual([bytes[0], bytes[1], bytes.subarray(2).every((byte) => byte === 0)], [1, 2, true], `${size} zeros`);
  }
});

test("a copy is refused where it is no copy from the chosen file into a file of the folder", () => {
  const program = programOf({ entry: 1, fileClosed() {} });
  const { FS, streams } = program;
  const chosen = new ChosenBlob(new Uint8Array(100));
  const node = FS.filesystems.MEMFS.createNode();
  const source = (fields) => ({ node: { node_ops: FS.filesystems.WORKERFS.node_ops, contents: chosen }, flags: O_RDONLY, ...fields });
  for (const [what, from, to] of [
    ["no source", null, { node, flags: O_RDWR }],
    ["no target", source(), null],
    ["a source that is no chosen file", source({ node: { node_ops: {}, contents: chosen } }), { node, flags: O_RDWR }],
    ["a chosen file that is no Blob", source({ node: { node_ops: FS.filesystems.WORKERFS.node_ops, contents: {} } }),
     { node, flags: O_RDWR }],
    ["a target that is no file of the folder", source(), { node: { node_ops: {} }, flags: O_RDWR }],
    ["a source open for writing only", source({ flags: O_WRONLY }), { node, flags: O_RDWR }],
    ["a target open for reading only", source(), { node, flags: O_RDONLY }],
  ]) {
    streams.clear();
    if (from) streams.set(3, from);
    if (to) streams.set(4, to);
    assert.equal(program.copyPiece(3, 0, 4, 0, 10), -1, what);
  }
  assert.equal(node.usedBytes, 0, "nothing copied");
  streams.set(3, source());
  streams.set(4, { node, flags: O_WRONLY });
  assert.equal(program.copyPiece(3, 90, 4, 5, 20), 10, "a copy past the chosen file's end notes what there is");
  assert.equal(program.copyPiece(3, 200, 4, 5, 20), 0);
  assert.equal(node.usedBytes, 15);
});
