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
#include "runtime/run_control.hpp"

namespace orvantis {

namespace {

// The segment of an error location names the failing operation.
constexpr std::uint16_t OPEN_SEGMENT = 0x0001;
constexpr std::uint16_t READ_SEGMENT = 0x0002;
constexpr std::uint16_t WRITE_SEGMENT = 0x0003;
constexpr std::uint16_t CLOSE_SEGMENT = 0x0004;

constexpr std::string_view FORBIDDEN_NAME_BYTES = "\"+,/:;<=>[\\]|*?";

ErrorLocation location(std::uint16_t segment, int file_number) {
  return ErrorLocation{segment, static_cast<std::uint16_t>(file_number)};
}

// The checks that read_at and write_at share.
OpenFile& checked_file(int file_number, std::int64_t position, ErrorLocation where) {
  if (position < 1) raise_run_error(ERROR_BAD_RECORD_NUMBER, where);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  return *file;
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
  std::string capitals = in_ascii_capitals(name);
  // A name that the system takes for a device reaches out of the folder.
  if (platform().is_device_name(capitals)) raise_run_error(ERROR_BAD_FILE_NAME, where);
  if (file_number < 1 || file_number > MAX_FILE_NUMBER) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  if (find_open_file(file_number) != nullptr) raise_run_error(ERROR_FILE_ALREADY_OPEN, where);

  OpenedHandle opened = open_named_file(name, capitals, replace, where);
  enter_open_file(OpenFile{file_number, opened.handle, opened.status.kind == EntryKind::CHARACTER_DEVICE,
                           opened.status.identity},
                  where);
}

void read_at(int file_number, std::int32_t position, std::span<unsigned char> buffer) {
  read_from(file_number, position, buffer);
}

void read_from(int file_number, std::int64_t position, std::span<unsigned char> buffer) {
  ErrorLocation where = location(READ_SEGMENT, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  transfer_in(file, position - 1, buffer, where);
}

void write_at(int file_number, std::int32_t position, std::span<const unsigned char> bytes) {
  ErrorLocation where = location(WRITE_SEGMENT, file_number);
  const OpenFile& file = checked_file(file_number, position, where);
  transfer_out(file, std::int64_t{position} - 1, bytes, where);
}

void close_file(int file_number) {
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) return;
  int handle = file->handle;
  // The number is free before anything is raised: a refusal ends the run,
  // whose end then closes only the files still open after this one. The
  // handle is gone after a refused close too, on every system.
  forget_open_file(file_number);
  SysResult closed = platform().close(handle);
  if (closed.failed()) raise_refusal(refusal_in(FileStep::CLOSE, closed), location(CLOSE_SEGMENT, file_number));
}

void close_all_files() {
  while (int file_number = any_open_file_number()) close_file(file_number);
}

FileStamp file_stamp(int file_number) {
  ErrorLocation where = location(READ_SEGMENT, file_number);
  OpenFile* file = find_open_file(file_number);
  if (file == nullptr) raise_run_error(ERROR_BAD_FILE_NAME_OR_NUMBER, where);
  HandleStatus status;
  SysResult known = platform().fstat(file->handle, status);
  if (known.failed()) raise_refusal(refusal_in(FileStep::STATUS, known), where);
  return FileStamp{status.size, status.modified_nanoseconds};
}

void copy_between(int from_file, std::int64_t from_position, int to_file, std::int64_t to_position,
                  std::int64_t count) {
  ErrorLocation read_where = location(READ_SEGMENT, from_file);
  ErrorLocation write_where = location(WRITE_SEGMENT, to_file);
  // Copies: a full disk frees the target's entry while the copy runs.
  const OpenFile source = checked_file(from_file, from_position, read_where);
  const OpenFile target = checked_file(to_file, to_position, write_where);
  if (count <= 0) return;
  copy_bytes(source, from_position - 1, target, to_position - 1, count, read_where, write_where);
}

}  // namespace orvantis
