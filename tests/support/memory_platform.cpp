// The in-memory folder: files, handles and the fault knobs.
#include "support/memory_platform.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/windows/windows_file_identity.hpp"

namespace orvantis::testing {

namespace {
// Writes that would make one file larger than this are refused as too big.
constexpr std::int64_t LARGEST_STORED_FILE = 64 << 20;

// The tests run in order, so an entry with several flags set gets the first that matches: a
// directory before a link, a link before a device.
EntryKind kind_of(const MemoryFile& file) {
  if (file.directory) return EntryKind::DIRECTORY;
  if (file.symbolic_link) return EntryKind::SYMBOLIC_LINK;
  if (file.device) return EntryKind::CHARACTER_DEVICE;
  return EntryKind::REGULAR;
}
}  // namespace

// Takes the file's own name only: aliases are not looked up, and a name that is not in `files`
// throws std::out_of_range.
std::string MemoryPlatform::contents(const std::string& name) const {
  const MemoryFile& file = files.at(name);
  std::string whole = file.bytes;
  whole.resize(static_cast<std::size_t>(file.size), '\0');
  return whole;
}

// The pointer leads into the map's own node, so opening or closing other handles leaves it valid;
// closing this one ends it. Null tells the callers to answer with an error.
MemoryPlatform::Handle* MemoryPlatform::handle_of(int handle) {
  auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

// An alias counts only while its file exists. Once that file is gone the alias stands for itself,
// so creating under it makes a new file of that name.
std::string MemoryPlatform::resolved(const std::string& name) const {
  auto alias = aliases.find(name);
  return alias != aliases.end() && files.contains(alias->second) ? alias->second : name;
}

// Counts `bytes`, not `size`: a file lengthened by ftruncate takes no room until something is
// written to it.
std::int64_t MemoryPlatform::stored_bytes() const {
  std::int64_t total = 0;
  for (const auto& [name, file] : files) total += static_cast<std::int64_t>(file.bytes.size());
  return total;
}

SysResult MemoryPlatform::list_folder(std::vector<std::string>& names) {
  names.clear();
  if (auto outcome = planned(Call::LIST_FOLDER)) return *outcome;
  for (const auto& [name, file] : files) names.push_back(name);
  return {};
}

SysResult MemoryPlatform::stat(const std::string& name, Links links, EntryStatus& status) {
  if (auto outcome = planned(Call::STAT, name)) return *outcome;
  auto found = files.find(resolved(name));
  // A followed link leads outside the folder, where nothing is found; unfollowed, the entry is
  // reported as a link.
  if (found == files.end() || (links == Links::FOLLOWED && found->second.symbolic_link)) return SysResult{.error = ENOENT};
  status.kind = kind_of(found->second);
  status.grants_write = !found->second.read_only;
  return {};
}

SysResult MemoryPlatform::open(const std::string& name, const OpenRequest& request) {
  if (auto outcome = planned(Call::OPEN, name)) return *outcome;
  bool writes = request.access != Access::READ_ONLY;
  auto found = files.find(resolved(name));
  // Comes before the link test, so an exclusive create on a link's name answers EEXIST whatever
  // `no_follow` says.
  if (found != files.end() && request.create && request.exclusive) return SysResult{.error = EEXIST};
  if (found != files.end() && found->second.symbolic_link) {
    // The link points outside the folder, where nothing may be made.
    return SysResult{.error = request.no_follow ? ELOOP : (request.create ? EACCES : ENOENT)};
  }
  if (found == files.end()) {
    if (!request.create) return SysResult{.error = ENOENT};
    found = files.emplace(name, MemoryFile{}).first;
    created.push_back(name);
  }
  MemoryFile& file = found->second;
  // A directory can still be opened for reading; it is the read that then answers EISDIR.
  if (file.directory && writes) return SysResult{.error = EISDIR};
  if (file.read_only && writes) return SysResult{.error = EACCES};
  // The lowest free number from 3 up, since 0 to 2 are the standard handles: with 3 and 5 open,
  // the next is 4.
  int handle = 3;
  while (handles_.contains(handle)) ++handle;
  // Keeps the name the file is stored under, not the one asked for, so a handle opened through an
  // alias finds its file in `files`.
  handles_[handle] = Handle{found->first, request.access != Access::WRITE_ONLY, writes};
  return SysResult{.value = handle};
}

SysResult MemoryPlatform::close(int handle) {
  Handle* open_handle = handle_of(handle);
  // Copied before the erase destroys the handle, because `after_close` still needs it.
  const std::string name = open_handle != nullptr ? open_handle->name : "";
  bool known = handles_.erase(handle) == 1;
  // Runs before the planned outcome is looked at, so the other program's step happens even when
  // the close then reports a failure.
  if (known && after_close) after_close(*this, name);
  if (auto outcome = planned(Call::CLOSE)) return *outcome;  // the handle is gone all the same
  return known ? SysResult{} : SysResult{.error = EBADF};
}

SysResult MemoryPlatform::unlink(const std::string& name) {
  if (auto outcome = planned(Call::UNLINK, name)) return *outcome;
  return files.erase(resolved(name)) == 1 ? SysResult{} : SysResult{.error = ENOENT};
}

SysResult MemoryPlatform::fstat(int handle, HandleStatus& status) {
  if (auto outcome = planned(Call::FSTAT)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr) return SysResult{.error = EBADF};
  // A handle holds a name, not the file itself: each call looks the file up again, so a file put
  // in its place under that name is the one reached.
  const MemoryFile& file = files.at(open_handle->name);
  status.kind = kind_of(file);
  status.size = file.device ? 0 : file.size;
  // A file made again under the same name gets the same identity unless the test gives it another
  // `id`.
  const std::uint64_t id = std::hash<std::string>{}(open_handle->name) + file.id;
  status.identity = wide_file_ids ? FileIdentity{1, 7, id} : FileIdentity{1, id};
  // Overrides the identity chosen above, `wide_file_ids` included.
  if (every_file_id_byte) {
    WideFileId given{.volume = 1, .id = {}};
    given.id.fill(*every_file_id_byte);
    std::uint64_t index = 0;
    // Repeats the byte through all 64 bits: 0xFF gives 0xFFFFFFFFFFFFFFFF, 0x00 gives 0.
    for (int byte = 0; byte < 8; ++byte) index = index << 8 | *every_file_id_byte;
    status.identity = windows_file_identity(given, 1, index);
  }
  status.modified_nanoseconds = file.changes;
  return {};
}

SysResult MemoryPlatform::read_file(Handle& handle, void* buffer, std::size_t count, std::int64_t offset) {
  if (!handle.readable) return SysResult{.error = EBADF};
  MemoryFile& file = files.at(handle.name);
  if (file.directory) return SysResult{.error = EISDIR};
  if (file.device) {
    // The offset plays no part for a device. What has been consumed is counted in the file, so
    // several handles share one stream, and an exhausted input gives 0 bytes.
    std::size_t moved = std::min(limited(count), file.input.size() - file.input_given);
    std::memcpy(buffer, file.input.data() + file.input_given, moved);
    file.input_given += moved;
    return SysResult{.value = static_cast<std::int64_t>(moved)};
  }
  // An offset at or past the end leaves 0 bytes to read, which is end of file and no error.
  std::int64_t available = std::max<std::int64_t>(file.size - offset, 0);
  auto moved = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(limited(count)), available));
  auto* out = static_cast<char*>(buffer);
  for (std::size_t i = 0; i < moved; ++i) {
    auto at = static_cast<std::size_t>(offset) + i;
    // With "ab" stored and a size of 5, a read of 4 bytes at offset 1 gives 'b' and three zeros.
    out[i] = at < file.bytes.size() ? file.bytes[at] : '\0';
  }
  return SysResult{.value = static_cast<std::int64_t>(moved)};
}

SysResult MemoryPlatform::write_file(Handle& handle, const void* buffer, std::size_t count, std::int64_t offset) {
  if (!handle.writable) return SysResult{.error = EBADF};
  MemoryFile& file = files.at(handle.name);
  std::size_t wanted = limited_write(count);
  if (file.device) {
    file.bytes.append(static_cast<const char*>(buffer), wanted);  // the stream it was given
    return SysResult{.value = static_cast<std::int64_t>(wanted)};
  }
  // Checked before anything is resized, so a write at a huge offset is refused without allocating
  // memory for the gap.
  if (offset + static_cast<std::int64_t>(wanted) > LARGEST_STORED_FILE) return SysResult{.error = EFBIG};
  if (disk_capacity >= 0) {
    // Growth is measured from the stored bytes, gap included: with 10 stored, 6 bytes at offset 8
    // end at 14 and grow the file by 4. Overwriting stored bytes costs nothing.
    std::int64_t growth = std::max<std::int64_t>(offset + static_cast<std::int64_t>(wanted) -
                                                     static_cast<std::int64_t>(file.bytes.size()), 0);
    std::int64_t room = disk_capacity - stored_bytes();
    if (growth > room) {
      if (room <= 0 || whole_writes_only) return SysResult{.error = ENOSPC};
      wanted -= static_cast<std::size_t>(growth - room);
    }
  }
  auto end = static_cast<std::size_t>(offset) + wanted;
  if (file.bytes.size() < end) file.bytes.resize(end, '\0');
  std::memcpy(file.bytes.data() + offset, buffer, wanted);
  // A write inside a longer file must not shorten it.
  file.size = std::max(file.size, static_cast<std::int64_t>(end));
  ++file.changes;
  return SysResult{.value = static_cast<std::int64_t>(wanted)};
}

SysResult MemoryPlatform::pread(int handle, void* buffer, std::size_t count, std::int64_t offset) {
  if (auto outcome = planned(Call::PREAD)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr) return SysResult{.error = EBADF};
  // A device has no positions, so only read and write reach it.
  if (files.at(open_handle->name).device) return SysResult{.error = ESPIPE};
  return read_file(*open_handle, buffer, count, offset);
}

SysResult MemoryPlatform::pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) {
  if (auto outcome = planned(Call::PWRITE)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr) return SysResult{.error = EBADF};
  if (files.at(open_handle->name).device) return SysResult{.error = ESPIPE};
  return write_file(*open_handle, buffer, count, offset);
}

SysResult MemoryPlatform::read(int handle, void* buffer, std::size_t count) {
  if (auto outcome = planned(Call::READ)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr) return SysResult{.error = EBADF};
  SysResult got = read_file(*open_handle, buffer, count, open_handle->stream_position);
  // Moves by what was delivered, not by what was asked; a failed read leaves the position where it
  // was.
  if (!got.failed()) open_handle->stream_position += got.value;
  return got;
}

SysResult MemoryPlatform::write(int handle, const void* buffer, std::size_t count) {
  // Handles 1 and 2 are never in the handle table, so they are answered before the lookup.
  if (handle == 1) return record_standard_output(buffer, count);
  if (handle == 2) {
    standard_error.append(static_cast<const char*>(buffer), count);
    return SysResult{.value = static_cast<std::int64_t>(count)};
  }
  if (auto outcome = planned(Call::WRITE)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr) return SysResult{.error = EBADF};
  SysResult put = write_file(*open_handle, buffer, count, open_handle->stream_position);
  if (!put.failed()) open_handle->stream_position += put.value;
  return put;
}

SysResult MemoryPlatform::copy_file_range(int from_handle, std::int64_t from_offset, int to_handle,
                                          std::int64_t to_offset, std::size_t count) {
  if (auto outcome = planned(Call::COPY_FILE_RANGE)) return *outcome;
  Handle* from = handle_of(from_handle);
  Handle* to = handle_of(to_handle);
  if (from == nullptr || to == nullptr || !from->readable || !to->writable) return SysResult{.error = EBADF};
  const MemoryFile& source = files.at(from->name);
  std::int64_t available = std::max<std::int64_t>(source.size - from_offset, 0);
  // Sized by what the source still holds, so a very large `count` does not allocate a block that
  // large.
  std::string block(std::min<std::size_t>(limited(count), static_cast<std::size_t>(available)), '\0');
  SysResult got = read_file(*from, block.data(), block.size(), from_offset);
  if (got.failed() || got.value == 0) return got;
  // The result is what was written, which can be less than was read; the caller goes on from
  // there. Neither handle's stream position moves.
  return write_file(*to, block.data(), static_cast<std::size_t>(got.value), to_offset);
}

SysResult MemoryPlatform::ftruncate(int handle, std::int64_t length) {
  if (auto outcome = planned(Call::FTRUNCATE)) return *outcome;
  Handle* open_handle = handle_of(handle);
  if (open_handle == nullptr || !open_handle->writable) return SysResult{.error = EINVAL};
  MemoryFile& file = files.at(open_handle->name);
  // Only shortening touches the stored bytes. With 10 stored, a length of 4 leaves 4, while a
  // length of 1000 leaves 10 and the rest reads as zeros.
  if (length < static_cast<std::int64_t>(file.bytes.size())) file.bytes.resize(static_cast<std::size_t>(length));
  file.size = length;
  ++file.changes;
  return {};
}

}  // namespace orvantis::testing
