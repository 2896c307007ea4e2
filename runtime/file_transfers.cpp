// Positioned transfers, retried where the system moved fewer bytes, and the
// copy between files: inside the system where it can, else through a buffer.
#include "runtime/file_transfers.hpp"

#include <algorithm>
#include <vector>

#include "runtime/messages.hpp"
#include "runtime/refusal.hpp"

namespace orvantis {

namespace {

// The buffered copy's block: 256 KiB.
constexpr std::int64_t COPY_BLOCK_SIZE = 256 * 1024;
// A zero tail at least this long is left to the file system as a hole.
constexpr std::int64_t SPARSE_TAIL = 1 << 20;

// The short-write path: the file is closed and its number freed first.
[[noreturn]] void raise_disk_full(const OpenFile& file, ErrorLocation where) {
  int error = file.is_device ? ERROR_DEVICE_IO : ERROR_DISK_FULL;
  platform().close(file.handle);
  forget_open_file(file.file_number);
  raise_run_error(error, where);
}

// Copies up to `count` bytes inside the system; gives the number copied
// before the system declined or the source ended.
std::int64_t copy_in_system(const OpenFile& source, std::int64_t from_offset, const OpenFile& target,
                            std::int64_t to_offset, std::int64_t count, ErrorLocation where) {
  Platform& system = platform();
  std::int64_t done = 0;
  while (done < count) {
    // A track is shorter than 2 GiB; the system copies what it can at once.
    auto wanted = static_cast<std::size_t>(count - done);
    SysResult copied = system.copy_file_range(source.handle, from_offset + done, target.handle, to_offset + done, wanted);
    if (copied.failed()) {
      Refusal refusal = refusal_in(FileStep::COPY, copied);
      if (!refusal.caller_decides()) raise_refusal(refusal, where);
      if (refusal.condition == SystemCondition::INTERRUPTED) continue;
      // Where the system cannot copy this pair, or finds no room for the
      // whole of a copy, the buffered copy takes over and meets any real
      // error itself (with no room, in ever smaller pieces).
      break;
    }
    if (copied.value == 0) break;
    done += copied.value;
  }
  return done;
}

// Makes the file `length` bytes long, the new bytes 0x00, without writing them.
void extend_with_zeros(const OpenFile& file, std::int64_t length, ErrorLocation where) {
  Platform& system = platform();
  HandleStatus status;
  SysResult known = system.fstat(file.handle, status);
  if (known.failed()) raise_refusal(refusal_in(FileStep::STATUS, known), where);
  if (status.size >= length) return;
  // A damaged archive may claim a huge length: its zeros take no disk space.
  if (length - status.size >= SPARSE_TAIL) system.make_sparse(file.handle);
  SysResult extended = system.ftruncate(file.handle, length);
  if (extended.failed()) {
    Refusal refusal = refusal_in(FileStep::EXTEND, extended);
    if (refusal.caller_decides()) raise_disk_full(file, where);
    raise_refusal(refusal, where);
  }
}

}  // namespace

std::size_t transfer_in(const OpenFile& file, std::int64_t offset, std::span<unsigned char> buffer,
                        ErrorLocation where) {
  Platform& system = platform();
  std::size_t done = 0;
  while (done < buffer.size()) {
    std::size_t wanted = buffer.size() - done;
    SysResult got = file.is_device ? system.read(file.handle, buffer.data() + done, wanted)
                                   : system.pread(file.handle, buffer.data() + done, wanted,
                                                  offset + static_cast<std::int64_t>(done));
    if (got.failed()) {
      Refusal refusal = refusal_in(FileStep::READ, got);
      if (!refusal.caller_decides()) raise_refusal(refusal, where);
      continue;  // interrupted: made again
    }
    if (got.value == 0) break;  // end of file
    done += got.bytes_moved();
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), 0);
  return done;
}

void transfer_out(const OpenFile& file, std::int64_t offset, std::span<const unsigned char> bytes,
                  ErrorLocation where) {
  Platform& system = platform();
  std::size_t done = 0;
  std::size_t piece = bytes.size();  // the most bytes handed over in one call
  while (done < bytes.size()) {
    std::size_t wanted = std::min(bytes.size() - done, piece);
    SysResult put = file.is_device ? system.write(file.handle, bytes.data() + done, wanted)
                                   : system.pwrite(file.handle, bytes.data() + done, wanted,
                                                   offset + static_cast<std::int64_t>(done));
    if (put.failed()) {
      Refusal refusal = refusal_in(FileStep::WRITE, put);
      if (!refusal.caller_decides()) raise_refusal(refusal, where);
      if (refusal.condition == SystemCondition::INTERRUPTED) continue;
      // No room. Some file systems (NTFS) refuse a whole write that does not
      // fit instead of writing what fits: smaller pieces, down to one byte,
      // keep every byte that fits before the disk is found full.
      if (wanted == 1) raise_disk_full(file, where);
      piece = wanted / 2;
      continue;
    }
    if (put.value == 0) raise_disk_full(file, where);
    done += put.bytes_moved();
  }
}

void copy_bytes(const OpenFile& source, std::int64_t from_offset, const OpenFile& target, std::int64_t to_offset,
                std::int64_t count, ErrorLocation read_where, ErrorLocation write_where) {
  // The system's copy is the fastest where source and target share their
  // place within a page (or whatever the system's copy wants); elsewhere it
  // is slower than copying through a buffer.
  std::int64_t done = 0;
  bool aligned = (from_offset - to_offset) % platform().copy_alignment() == 0;
  if (!source.is_device && !target.is_device && aligned) {
    done = copy_in_system(source, from_offset, target, to_offset, count, write_where);
  }
  // The rest through a buffer, until a read meets the source's end (the
  // system's copy may also have stopped short of it). The end is where a read
  // finds it, not where the file's length once said, since the source may
  // change while it is copied.
  std::vector<unsigned char> buffer;
  bool source_ended = false;
  while (done < count && !source_ended) {
    buffer.resize(static_cast<std::size_t>(std::min(count - done, COPY_BLOCK_SIZE)));
    std::size_t got = transfer_in(source, from_offset + done, buffer, read_where);
    transfer_out(target, to_offset + done, std::span(buffer).first(got), write_where);
    done += static_cast<std::int64_t>(got);
    source_ended = got < buffer.size();
  }
  if (done == count) return;

  // The source has ended: the rest is zeros.
  if (target.is_device) {
    buffer.assign(static_cast<std::size_t>(COPY_BLOCK_SIZE), 0);
    while (done < count) {
      std::size_t block = static_cast<std::size_t>(std::min<std::int64_t>(count - done, COPY_BLOCK_SIZE));
      transfer_out(target, to_offset + done, std::span(buffer).first(block), write_where);
      done += static_cast<std::int64_t>(block);
    }
    return;
  }
  extend_with_zeros(target, to_offset + count, write_where);
}

}  // namespace orvantis
