// A stored (uncompressed) zip of Blobs, made without copying them: the zip is
// a Blob of its headers and the entries' own Blobs. Only each entry's CRC-32
// needs its bytes, read once in pieces of ZIP_PIECE, so memory stays constant
// whatever the entries' size. ZIP64 records are written where the zip would
// pass what the plain records can hold (4 GiB, 65,535 entries), or where
// asked for. Names are stored in UTF-8, with the flag that says so.
const ZIP_PIECE = 4 << 20;
const ZIP_LIMIT = 0xffffffff;

// CRC-32 (the zip's polynomial 0xEDB88320), eight bytes a step.
const CRC_TABLES = (() => {
  const tables = Array.from({ length: 8 }, () => new Int32Array(256));
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    tables[0][n] = c;
  }
  for (let n = 0; n < 256; ++n) {
    for (let t = 1; t < 8; ++t) tables[t][n] = tables[0][tables[t - 1][n] & 0xff] ^ (tables[t - 1][n] >>> 8);
  }
  return tables;
})();

function crc32Update(crc, bytes) {
  const [t0, t1, t2, t3, t4, t5, t6, t7] = CRC_TABLES;
  let c = ~crc;
  let i = 0;
  const whole = bytes.length - (bytes.length % 8);
  for (; i < whole; i += 8) {
    const a = c ^ (bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) | (bytes[i + 3] << 24));
    c = t7[a & 0xff] ^ t6[(a >>> 8) & 0xff] ^ t5[(a >>> 16) & 0xff] ^ t4[a >>> 24] ^
        t3[bytes[i + 4]] ^ t2[bytes[i + 5]] ^ t1[bytes[i + 6]] ^ t0[bytes[i + 7]];
  }
  for (; i < bytes.length; ++i) c = t0[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return ~c >>> 0;
}

// Little-endian fields into a byte array.
class Fields {
  constructor() { this.bytes = []; }
  u16(value) { this.bytes.push(value & 0xff, (value >>> 8) & 0xff); return this; }
  u32(value) { return this.u16(value & 0xffff).u16(Math.floor(value / 0x10000) & 0xffff); }
  u64(value) { return this.u32(value % 0x100000000).u32(Math.floor(value / 0x100000000)); }
  raw(bytes) { for (const byte of bytes) this.bytes.push(byte); return this; }
  done() { return Uint8Array.from(this.bytes); }
}

const DOS_DATE_1980 = (0 << 9) | (1 << 5) | 1;  // 1 January 1980, the zip's earliest date
const UTF8_NAME = 0x0800;

// A Blob's bytes in pieces: read into one buffer of ZIP_PIECE bytes, used
// again for every piece, where the Blob's stream takes a buffer of the
// reader's own (a byte stream); else as slices of ZIP_PIECE bytes.
async function* pieces(file) {
  let reader = null;
  if (typeof file.stream === "function") {
    try {
      reader = file.stream().getReader({ mode: "byob" });
    } catch (error) {
      reader = null;  // not a byte stream here
    }
  }
  if (reader) {
    let buffer = new ArrayBuffer(ZIP_PIECE);
    for (;;) {
      const { value, done } = await reader.read(new Uint8Array(buffer));
      if (done) return;
      yield value;
      buffer = value.buffer;
    }
  }
  for (let at = 0; at < file.size; at += ZIP_PIECE) {
    yield new Uint8Array(await file.slice(at, Math.min(at + ZIP_PIECE, file.size)).arrayBuffer());
  }
}

// entries: [{ name, file: Blob }]. options.zip64: true or false to force the
// choice, else it is made by size; options.progress(done, total) hears how
// many bytes have been read for the CRCs. Gives { parts, size }: the zip's
// pieces in order (header bytes and the entries' Blobs), of which
// new Blob(parts) makes the zip, and its size.
export async function storedZip(entries, options = {}) {
  const progress = options.progress || (() => {});
  const names = entries.map((entry) => new TextEncoder().encode(entry.name));
  const total = entries.reduce((sum, entry) => sum + entry.file.size, 0);
  const headerRoom = names.reduce((sum, name) => sum + 2 * (46 + 20 + name.length + 28), 0);
  const zip64 = options.zip64 !== undefined ? options.zip64 : total + headerRoom + 22 > ZIP_LIMIT || entries.length > 0xffff;

  const parts = [];
  const central = new Fields();
  let offset = 0;
  let readSoFar = 0;
  for (let index = 0; index < entries.length; ++index) {
    const { file } = entries[index];
    const name = names[index];
    let crc = 0;
    let length = 0;
    for await (const piece of pieces(file)) {
      crc = crc32Update(crc, piece);
      length += piece.length;
      readSoFar += piece.length;
      progress(readSoFar, total);
    }
    if (length !== file.size) throw new Error(entries[index].name + " gave " + length + " of its " + file.size + " bytes");
    const version = zip64 ? 45 : 20;
    const local = new Fields().u32(0x04034b50).u16(version).u16(UTF8_NAME).u16(0).u16(0).u16(DOS_DATE_1980).u32(crc);
    if (zip64) {
      local.u32(ZIP_LIMIT).u32(ZIP_LIMIT).u16(name.length).u16(20).raw(name)
        .u16(0x0001).u16(16).u64(file.size).u64(file.size);
    } else {
      local.u32(file.size).u32(file.size).u16(name.length).u16(0).raw(name);
    }
    const localBytes = local.done();
    central.u32(0x02014b50).u16(version).u16(version).u16(UTF8_NAME).u16(0).u16(0).u16(DOS_DATE_1980).u32(crc);
    if (zip64) {
      central.u32(ZIP_LIMIT).u32(ZIP_LIMIT).u16(name.length).u16(28).u16(0).u16(0).u16(0).u32(0).u32(ZIP_LIMIT).raw(name)
        .u16(0x0001).u16(24).u64(file.size).u64(file.size).u64(offset);
    } else {
      central.u32(file.size).u32(file.size).u16(name.length).u16(0).u16(0).u16(0).u16(0).u32(0).u32(offset).raw(name);
    }
    parts.push(localBytes, file);
    offset += localBytes.length + file.size;
  }
  const directory = central.done();
  const directoryOffset = offset;
  const end = new Fields();
  if (zip64) {
    const recordOffset = directoryOffset + directory.length;
    end.u32(0x06064b50).u64(44).u16(45).u16(45).u32(0).u32(0).u64(entries.length).u64(entries.length)
      .u64(directory.length).u64(directoryOffset);
    end.u32(0x07064b50).u32(0).u64(recordOffset).u32(1);
    end.u32(0x06054b50).u16(0).u16(0).u16(0xffff).u16(0xffff).u32(ZIP_LIMIT).u32(ZIP_LIMIT).u16(0);
  } else {
    end.u32(0x06054b50).u16(0).u16(0).u16(entries.length).u16(entries.length).u32(directory.length)
      .u32(directoryOffset).u16(0);
  }
  const ending = end.done();
  parts.push(directory, ending);
  return { parts, size: directoryOffset + directory.length + ending.length };
}
