// The file layer's operations: the name and number checks, the error
// locations, and the table of open files around the open protocol and the
// transfers.
#include "runtime/file_layer.hpp"

#include "platform/ascii_letters.hpp"
#include "platform/platform.hpp"
#include "runtime/file_opening.hpp"
#include "runtime/file_transfers.hpp"
#include "runtime/messages.hpp"
#include "runtime/open_file_table.hpp"
#include "runtime/refusal.hpp"

namespace orvantis {

namespace {

// The full stop is missing here because file_name_error counts it; blanks and bytes from 0x80 up
// pass. With both slashes and the colon refused, a name cannot spell a path or a drive.
constexpr std::string_view FORBIDDEN_NAME_BYTES = "\"+,/:;<=>[\\]|*?";

// The checks that read_at_32_bit_position and write_at share.
OpenFile& checked_file(int file_number, std::int64_t position, ErrorLocation where) {
  // This keeps the `position - 1` of the callers from going below offset 0.
  if (position < 1) raise_run_error(ERROR_BAD_RECORD_NUMBER, where);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  return *file;
}

}  // namespace

ErrorLocation location_of(FileOperation operation, int file_number) {
  // The number is cut to 16 bits, and open_binary builds its location before the range check, so a
  // refused -1 is reported as 65535.
  return ErrorLocation{static_cast<std::uint16_t>(operation), static_cast<std::uint16_t>(file_number)};
}

int file_name_error(std::string_view name) {
  if (name.empty()) return ERROR_BAD_FILE_NAME_OR_NUMBER;
  int full_stops = 0;
  for (char byte : name) {
    // Where char is signed, bytes from 0x80 up are negative and would be refused here without the
    // cast.
    if (static_cast<unsigned char>(byte) < 0x20) return ERROR_BAD_FILE_NAME;
    if (FORBIDDEN_NAME_BYTES.find(byte) != std::string_view::npos) return ERROR_BAD_FILE_NAME;
    if (byte == '.') ++full_stops;
  }
  // "SONG.MID" counts one full stop and passes, "A.B.C" counts two and fails. The empty name has
  // returned above, so front() has a byte to read.
  if (full_stops > 1 || name.front() == '.') return ERROR_BAD_FILE_NAME;
  return 0;
}

void open_binary(std::string_view name, int file_number, bool replace) {
  ErrorLocation where = location_of(FileOperation::OPEN, file_number);
  if (int error = file_name_error(name)) raise_run_error(error, where);
  // A name that the system takes for a device reaches out of the folder.
  if (platform().is_device_name(in_ascii_capitals(name))) raise_run_error(ERROR_BAD_FILE_NAME, where);
  if (file_number < 1 || file_number > MAX_FILE_NUMBER) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  // This has to come before open_named_file, which may create the file or cut it to length 0: a
  // number in use must leave the folder untouched.
  if (find_open_file(file_number) != nullptr) raise_run_error(ERROR_FILE_ALREADY_OPEN, where);

  OpenedHandle opened = open_named_file(name, replace, where);
  // The device flag comes from the opened handle's status, not from the name; the transfers use it
  // to choose plain reads and writes over positioned ones.
  enter_open_file(OpenFile{file_number, opened.handle, opened.status.kind == EntryKind::CHARACTER_DEVICE,
                           opened.status.identity},
                  where);
}

void read_at_32_bit_position(int file_number, std::int32_t position, std::span<unsigned char> buffer) {
  // Widening keeps the sign, so a position that wrapped to -2147483648 still fails the check for
  // being below 1.
  read_at_64_bit_position(file_number, position, buffer);
}

void read_at_64_bit_position(int file_number, std::int64_t position, std::span<unsigned char> buffer) {
  ErrorLocation where = location_of(FileOperation::READ, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  // The returned count can be dropped: transfer_in has already filled the unread rest of the
  // buffer with zeros.
  transfer_in(file, position - 1, buffer, where);
}

void write_at(int file_number, std::int32_t position, std::span<const unsigned char> bytes) {
  ErrorLocation where = location_of(FileOperation::WRITE, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  // Only the start is bound to 32 bits; the offset is 64-bit, so a write starting near 2147483647
  // may run past it.
  transfer_out(file, std::int64_t{position} - 1, bytes, where);
}

void close_file(int file_number) {
  if (std::optional<RunError> refused = try_close_file(file_number)) {
    raise_run_error(refused->error_number, refused->where);
  }
}

std::optional<RunError> try_close_file(int file_number) {
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) return std::nullopt;
  // Copied out first, since the entry behind `file` must not be read once it is forgotten.
  int handle = file->handle;
  // The number is free before the close is made: the handle is gone after a
  // refused close too, on every system.
  forget_open_file(file_number);
  SysResult closed = platform().close(handle);
  if (!closed.failed()) return std::nullopt;
  return refusal_error(refusal_in(FileStep::CLOSE, closed), location_of(FileOperation::CLOSE, file_number));
}

FileStamp file_stamp(int file_number) {
  ErrorLocation where = location_of(FileOperation::READ, file_number);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  HandleStatus status;
  // Asking the handle rather than the name keeps the stamp with the open file, even if the name
  // has since passed to another.
  SysResult known = platform().fstat(file->handle, status);
  if (known.failed()) raise_refusal(refusal_in(FileStep::STATUS, known), where);
  return FileStamp{status.size, status.modified_nanoseconds};
}

void copy_between(int from_file, std::int64_t from_position, int to_file, std::int64_t to_position,
                  std::int64_t count) {
  ErrorLocation read_where = location_of(FileOperation::READ, from_file);
  ErrorLocation write_where = location_of(FileOperation::WRITE, to_file);
  // Copies: a full disk frees the target's entry while the copy runs.
  const OpenFile source = checked_file(from_file, from_position, read_where);
  const OpenFile target = checked_file(to_file, to_position, write_where);
  // Tested after both checks, so a copy of 0 bytes still raises 63 for position 0 or 52 for a
  // number that is not open.
  if (count <= 0) return;
  copy_bytes(source, from_position - 1, target, to_position - 1, count, read_where, write_where);
}

}  // namespace orvantis
