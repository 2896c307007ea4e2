// The file layer: name checks, the open with its fallbacks, positioned
// transfers with zero-fill, and the table of open files.
#include "runtime/file_layer.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "platform/platform.hpp"
#include "platform/system_error.hpp"
#include "runtime/messages.hpp"
#include "runtime/refusal.hpp"
#include "runtime/run_control.hpp"

namespace orvantis {

namespace {

// The segment of an error location names the failing operation.
constexpr std::uint16_t OPEN_SEGMENT = 0x0001;
constexpr std::uint16_t READ_SEGMENT = 0x0002;
constexpr std::uint16_t WRITE_SEGMENT = 0x0003;
constexpr std::uint16_t CLOSE_SEGMENT = 0x0004;

constexpr std::string_view FORBIDDEN_NAME_BYTES = "\"+,/:;<=>[\\]|*?";

std::vector<OpenFile> open_files;

ErrorLocation location(std::uint16_t segment, int file_number) {
  return ErrorLocation{segment, static_cast<std::uint16_t>(file_number)};
}

std::string in_capitals(std::string_view name) {
  std::string upper(name);
  for (char& byte : upper) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return upper;
}

OpenFile* find_open_file(int file_number) {
  for (OpenFile& file : open_files) {
    if (file.file_number == file_number) return &file;
  }
  return nullptr;
}

void remove_open_file(int file_number) {
  std::erase_if(open_files, [&](const OpenFile& file) { return file.file_number == file_number; });
}

// Raises the error that a refusal gives at once, if it gives one.
void raise_if_immediate(SystemCondition refusal, ErrorLocation where) {
  if (int error = immediate_run_error(refusal)) raise_run_error(error, where);
}

// The folder entry that `asked` names, letter case aside.
struct FolderEntry {
  std::optional<std::string> name;  // the entry spelled exactly as asked, else the first match in byte order
  // The system reaches a file under `asked`, but the folder's listing holds
  // no such name: the file has another name of its own, and `asked` is only
  // an alias of it (Windows' and FAT's short names, such as MYSONG~1.MID).
  bool unlisted = false;
};

FolderEntry find_entry(const std::string& asked) {
  Platform& system = platform();
  EntryStatus status;
  bool reached = !system.stat(asked, Links::NOT_FOLLOWED, status).failed();
  std::vector<std::string> names;
  if (system.list_folder(names).failed()) {
    // An unreadable folder has no match but the name itself.
    return FolderEntry{reached ? std::optional<std::string>(asked) : std::nullopt};
  }
  std::string wanted = in_capitals(asked);
  std::optional<std::string> found;
  for (const std::string& name : names) {
    if (name == asked) return FolderEntry{asked};
    if (in_capitals(name) == wanted && (!found || name < *found)) found = name;
  }
  if (!found && reached) return FolderEntry{asked, true};
  return FolderEntry{found};
}

// A file whose permission bits grant no write access is read-only, whoever
// runs the program.
bool is_read_only(const std::string& name, Links links) {
  EntryStatus status;
  if (platform().stat(name, links, status).failed()) return false;
  return !status.grants_write && status.kind != EntryKind::DIRECTORY && status.kind != EntryKind::SYMBOLIC_LINK;
}

// The kinds of file the layer keeps open: plain files, character devices (as
// streams) and directories (which the system refuses for writing anyway). A
// FIFO, a socket or a block device is refused, so that no entry in the folder
// can make the run wait.
bool is_openable(EntryKind kind) {
  return kind == EntryKind::REGULAR || kind == EntryKind::CHARACTER_DEVICE || kind == EntryKind::DIRECTORY;
}

bool is_open_already(const FileIdentity& identity) {
  return std::any_of(open_files.begin(), open_files.end(),
                     [&](const OpenFile& file) { return file.identity == identity; });
}

// What an open's refusal means. The system answers the open of a FIFO
// without a reader, or of a socket, as if a device unit were missing; such
// an entry is simply no file to open.
SystemCondition open_refusal(FileStep step, const SysResult& result, const std::string& name, Links links) {
  SystemCondition refusal = condition_in(step, result);
  if (refusal != SystemCondition::NO_SUCH_UNIT) return refusal;
  EntryStatus status;
  if (!platform().stat(name, links, status).failed() && status.kind == EntryKind::OTHER) return SystemCondition::OTHER;
  return refusal;
}

[[noreturn]] void raise_create_refusal(SystemCondition refusal, ErrorLocation where) {
  raise_if_immediate(refusal, where);
  if (refusal == SystemCondition::NO_DIRECTORY_ENTRY) raise_run_error(ERROR_TOO_MANY_FILES, where);
  if (refusal == SystemCondition::FILE_NOT_FOUND) raise_run_error(ERROR_FILE_NOT_FOUND, where);
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

// Whether a handle just opened may reach a file that is open under another
// number already (the archive, through a link).
enum class OpenElsewhere { ALLOWED, REFUSED };

// The status of a handle just opened, checked before anything is done with
// it: a kind the layer does not open, or a file open under another number
// where that is refused, gives 75. The handle is closed on every refusal.
HandleStatus checked_status(int handle, OpenElsewhere open_elsewhere, ErrorLocation where) {
  Platform& system = platform();
  HandleStatus status;
  if (system.fstat(handle, status).failed()) {
    system.close(handle);
    raise_run_error(ERROR_DEVICE_IO, where);
  }
  if (!is_openable(status.kind) || (open_elsewhere == OpenElsewhere::REFUSED && is_open_already(status.identity))) {
    system.close(handle);
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  return status;
}

// Closes the handle through which a file was made or emptied; a refusal is
// reported as close_file reports one.
void close_made(int handle, ErrorLocation where) {
  SysResult closed = platform().close(handle);
  if (!closed.failed()) return;
  raise_if_immediate(condition_in(FileStep::CLOSE, closed), where);
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

struct ExistingOpen {
  int handle = -1;
  SystemCondition refusal = SystemCondition::OTHER;  // why the read-write open failed, when it was not access
};

// Opens an existing file for reading and writing; where access is denied,
// for writing only, then for reading only.
ExistingOpen open_existing(const std::string& name, Links links, ErrorLocation where) {
  Platform& system = platform();
  for (Access access : {Access::READ_WRITE, Access::WRITE_ONLY, Access::READ_ONLY}) {
    if (access != Access::READ_ONLY && is_read_only(name, links)) continue;
    SysResult opened = system.open(name, OpenRequest{.access = access, .no_follow = links == Links::NOT_FOLLOWED});
    if (!opened.failed()) return ExistingOpen{static_cast<int>(opened.value)};
    SystemCondition refusal = open_refusal(FileStep::OPEN_EXISTING, opened, name, links);
    raise_if_immediate(refusal, where);
    if (refusal != SystemCondition::ACCESS_DENIED) return ExistingOpen{-1, refusal};
  }
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

// What create_new does with an entry that is already under the name.
enum class ExistingEntry {
  REFUSED,
  KEPT,  // the folder may have failed to show it: it is then opened as it is
};

// Makes `name` a new, empty plain file, never through a symbolic link. Gives
// the new file's identity, or nothing when an entry was there and is kept.
std::optional<FileIdentity> create_new(const std::string& name, ExistingEntry existing, ErrorLocation where) {
  Platform& system = platform();
  SysResult created = system.open(
      name, OpenRequest{.access = Access::WRITE_ONLY, .create = true, .exclusive = true, .no_follow = true});
  if (created.failed()) {
    SystemCondition refusal = open_refusal(FileStep::MAKE, created, name, Links::NOT_FOLLOWED);
    if (refusal == SystemCondition::ALREADY_EXISTS && existing == ExistingEntry::KEPT) return std::nullopt;
    raise_create_refusal(refusal, where);
  }
  auto handle = static_cast<int>(created.value);
  FileIdentity identity = checked_status(handle, OpenElsewhere::REFUSED, where).identity;
  close_made(handle, where);
  return identity;
}

// Makes `name` an empty file of its own for a replacing open, and gives its
// identity. An existing plain file is cut to length 0 through the very handle
// whose kind and identity were checked, so nothing else can be cut in its
// place; one that has other names as well is removed and made anew, so those
// names keep their contents. A character device stays as it is.
FileIdentity make_empty(const std::string& name, ErrorLocation where) {
  Platform& system = platform();
  SysResult opened = system.open(name, OpenRequest{.access = Access::WRITE_ONLY, .create = true, .no_follow = true});
  if (opened.failed()) raise_create_refusal(open_refusal(FileStep::MAKE, opened, name, Links::NOT_FOLLOWED), where);
  auto handle = static_cast<int>(opened.value);
  HandleStatus status = checked_status(handle, OpenElsewhere::REFUSED, where);
  if (status.kind == EntryKind::REGULAR && status.link_count > 1) {
    close_made(handle, where);
    SysResult removed = system.unlink(name);
    SystemCondition refusal =
        removed.failed() ? condition_in(FileStep::MAKE, removed) : SystemCondition::FILE_NOT_FOUND;
    if (refusal != SystemCondition::FILE_NOT_FOUND) raise_create_refusal(refusal, where);
    return *create_new(name, ExistingEntry::REFUSED, where);
  }
  if (status.kind == EntryKind::REGULAR && status.size > 0) {
    SysResult cut = system.ftruncate(handle, 0);
    if (cut.failed()) {
      system.close(handle);
      raise_create_refusal(condition_in(FileStep::MAKE, cut), where);
    }
  }
  close_made(handle, where);
  return status.identity;
}

struct PreparedOpen {
  int handle = -1;
  std::optional<FileIdentity> made;  // the file that was made or emptied for this open
};

// Creates `name` (with `replace`: makes it empty), closes that handle and
// opens the file again; the new handle must reach the file that was made.
PreparedOpen create_and_open(const std::string& name, bool replace, ErrorLocation where) {
  // With `replace` a link under the name is never looked through: the open refuses it.
  if (is_read_only(name, replace ? Links::NOT_FOLLOWED : Links::FOLLOWED)) {
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  std::optional<FileIdentity> made = replace ? make_empty(name, where) : create_new(name, ExistingEntry::KEPT, where);
  ExistingOpen opened = open_existing(name, Links::NOT_FOLLOWED, where);
  if (opened.handle >= 0) return PreparedOpen{opened.handle, made};
  raise_run_error(opened.refusal == SystemCondition::FILE_NOT_FOUND ? ERROR_FILE_NOT_FOUND : ERROR_PATH_FILE_ACCESS,
                  where);
}

// The short-write path: the file is closed and its number freed first.
[[noreturn]] void raise_disk_full(const OpenFile& file, ErrorLocation where) {
  int error = file.is_device ? ERROR_DEVICE_IO : ERROR_DISK_FULL;
  platform().close(file.handle);
  remove_open_file(file.file_number);
  raise_run_error(error, where);
}

// The checks that read_at and write_at share.
OpenFile& checked_file(int file_number, std::int64_t position, ErrorLocation where) {
  if (position < 1) raise_run_error(ERROR_BAD_RECORD_NUMBER, where);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  return *file;
}

constexpr std::int64_t COPY_BLOCK_SIZE = 256 * 1024;
constexpr std::int64_t PAGE_SIZE = 4096;

// Reads buffer.size() bytes at the 0-based `offset`, zero-filling from where
// the file ends; gives the number of bytes read before the end.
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
      if (is_interruption(got)) continue;
      raise_if_immediate(condition_in(FileStep::READ, got), where);
      raise_run_error(ERROR_PATH_FILE_ACCESS, where);
    }
    if (got.value == 0) break;  // end of file
    done += static_cast<std::size_t>(got.value);
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(done), buffer.end(), 0);
  return done;
}

// Raises the error of a refused write: a full disk closes the file first.
[[noreturn]] void raise_write_refusal(const OpenFile& file, const SysResult& result, ErrorLocation where) {
  SystemCondition refusal = condition_in(FileStep::WRITE, result);
  if (refusal == SystemCondition::NO_SPACE) raise_disk_full(file, where);
  raise_if_immediate(refusal, where);
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

// Writes all of `bytes` at the 0-based `offset`.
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
    if (is_interruption(put)) continue;
    if (put.failed() && wanted > 1 && condition_in(FileStep::WRITE, put) == SystemCondition::NO_SPACE) {
      // Some file systems (NTFS) refuse a whole write that does not fit
      // instead of writing what fits: smaller pieces, down to one byte, keep
      // every byte that fits before the disk is found full.
      piece = wanted / 2;
      continue;
    }
    if (put.failed()) raise_write_refusal(file, put, where);
    if (put.value == 0) raise_disk_full(file, where);
    done += static_cast<std::size_t>(put.value);
  }
}

// Copies up to `count` bytes inside the kernel; gives the number copied
// before the kernel declined or the source ended.
std::int64_t copy_in_kernel(const OpenFile& source, std::int64_t from_offset, const OpenFile& target,
                            std::int64_t to_offset, std::int64_t count, ErrorLocation where) {
  Platform& system = platform();
  std::int64_t done = 0;
  while (done < count) {
    std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(count - done, std::int64_t{1} << 30));
    SysResult copied = system.copy_file_range(source.handle, from_offset + done, target.handle, to_offset + done, wanted);
    if (is_interruption(copied)) continue;
    // Where the kernel cannot copy this pair, or finds no room for the whole
    // of a copy, the buffered copy takes over and meets any real error
    // itself (with no room, in ever smaller pieces).
    if (copied.failed() && is_copy_unavailable(copied)) break;
    if (copied.failed() && condition_in(FileStep::WRITE, copied) == SystemCondition::NO_SPACE) break;
    if (copied.failed()) raise_write_refusal(target, copied, where);
    if (copied.value == 0) break;
    done += copied.value;
  }
  return done;
}

// Makes the file `length` bytes long, the new bytes 0x00, without writing them.
void extend_with_zeros(const OpenFile& file, std::int64_t length, ErrorLocation where) {
  Platform& system = platform();
  HandleStatus status;
  if (system.fstat(file.handle, status).failed()) raise_run_error(ERROR_DEVICE_IO, where);
  if (status.size >= length) return;
  SysResult extended = system.ftruncate(file.handle, length);
  if (extended.failed()) raise_write_refusal(file, extended, where);
}

}  // namespace

int file_name_error(std::string_view name) {
  if (name.empty()) return ERROR_BAD_FILE_NAME_OR_NUMBER;
  int full_stops = 0;
  for (char byte : name) {
    if (static_cast<unsigned char>(byte) < 0x20) return ERROR_BAD_FILE_NAME;
    if (FORBIDDEN_NAME_BYTES.find(byte) != std::string_view::npos) return ERROR_BAD_FILE_NAME;
    if (byte == '.') ++full_stops;
  }
  if (full_stops > 1 || name.front() == '.') return ERROR_BAD_FILE_NAME;
  return 0;
}

void open_binary(std::string_view name, int file_number, bool replace) {
  ErrorLocation where = location(OPEN_SEGMENT, file_number);
  if (int error = file_name_error(name)) raise_run_error(error, where);
  std::string capitals = in_capitals(name);
  // A name that the system takes for a device reaches out of the folder.
  if (platform().is_device_name(capitals)) raise_run_error(ERROR_BAD_FILE_NAME, where);
  if (file_number < 1 || file_number > MAX_FILE_NUMBER) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  if (find_open_file(file_number) != nullptr) raise_run_error(ERROR_FILE_ALREADY_OPEN, where);

  Platform& system = platform();
  FolderEntry entry = find_entry(std::string(name));
  // Nothing but a file of exactly the track's name may be cut, replaced or
  // removed: never one that the name reaches only as an alias.
  if (replace && entry.unlisted) raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  const std::optional<std::string>& existing = entry.name;
  PreparedOpen opened;
  if (!replace && existing) {
    ExistingOpen found = open_existing(*existing, Links::FOLLOWED, where);
    opened.handle = found.handle;
    if (found.handle < 0 && found.refusal == SystemCondition::PATH_NOT_FOUND) {
      raise_run_error(ERROR_PATH_NOT_FOUND, where);
    }
    if (found.handle < 0 && found.refusal != SystemCondition::FILE_NOT_FOUND) {
      raise_run_error(ERROR_PATH_FILE_ACCESS, where);
    }
  }
  if (opened.handle < 0) opened = create_and_open(existing.value_or(capitals), replace, where);

  HandleStatus status =
      checked_status(opened.handle, replace ? OpenElsewhere::REFUSED : OpenElsewhere::ALLOWED, where);
  if (opened.made && status.identity != *opened.made) {
    // The name was given to another file between the two opens.
    system.close(opened.handle);
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  try {
    open_files.push_back(OpenFile{file_number, opened.handle, status.kind == EntryKind::CHARACTER_DEVICE,
                                  status.identity});
  } catch (const std::bad_alloc&) {
    system.close(opened.handle);
    raise_run_error(ERROR_OUT_OF_MEMORY, where);
  }
}

void read_at(int file_number, std::int32_t position, std::span<unsigned char> buffer) {
  ErrorLocation where = location(READ_SEGMENT, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  transfer_in(file, std::int64_t{position} - 1, buffer, where);
}

void write_at(int file_number, std::int32_t position, std::span<const unsigned char> bytes) {
  ErrorLocation where = location(WRITE_SEGMENT, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  transfer_out(file, std::int64_t{position} - 1, bytes, where);
}

void close_file(int file_number) {
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) return;
  Platform& system = platform();
  int handle = file->handle;
  SysResult closed = system.close(handle);
  if (!closed.failed()) {
    remove_open_file(file_number);
    return;
  }
  system.close(handle);
  remove_open_file(file_number);
  ErrorLocation where = location(CLOSE_SEGMENT, file_number);
  raise_if_immediate(condition_in(FileStep::CLOSE, closed), where);
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

void close_all_files() {
  while (!open_files.empty()) close_file(open_files.front().file_number);
}

int open_file_count() { return static_cast<int>(open_files.size()); }

FileStamp file_stamp(int file_number) {
  ErrorLocation where = location(READ_SEGMENT, file_number);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  HandleStatus status;
  if (platform().fstat(file->handle, status).failed()) raise_run_error(ERROR_DEVICE_IO, where);
  return FileStamp{status.size, status.modified_nanoseconds};
}

void copy_between(int from_file, std::int64_t from_position, int to_file, std::int64_t to_position,
                  std::int64_t count) {
  ErrorLocation read_where = location(READ_SEGMENT, from_file);
  ErrorLocation write_where = location(WRITE_SEGMENT, to_file);
  const OpenFile source = checked_file(from_file, from_position, read_where);
  const OpenFile target = checked_file(to_file, to_position, write_where);
  if (count <= 0) return;
  std::int64_t from_offset = from_position - 1;
  std::int64_t to_offset = to_position - 1;

  // The kernel's copy is the fastest where source and target share their
  // place within a page; elsewhere it is slower than copying through a buffer.
  std::int64_t done = 0;
  bool same_page_offset = (from_offset - to_offset) % PAGE_SIZE == 0;
  if (!source.is_device && !target.is_device && same_page_offset) {
    done = copy_in_kernel(source, from_offset, target, to_offset, count, write_where);
  }
  // The rest through a buffer, until a read meets the source's end (the
  // kernel's copy may also have stopped short of it). The end is where a read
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
    buffer.assign(static_cast<std::size_t>(std::min(count - done, COPY_BLOCK_SIZE)), 0);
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
