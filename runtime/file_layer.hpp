// Positioned binary file access under small file numbers.
//
// Every operation either does its whole work or raises a run-time error,
// which ends the run. Positions are 1-based: position 1 is the first byte.
// Nothing is buffered between calls. Some refusals (a failing drive or
// device, a sharing violation, a name too long...) raise their error at once
// in every operation: "the errors that raise at once" below, listed in
// immediate_run_error (runtime/refusal.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/open_file_table.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

constexpr int MAX_FILE_NUMBER = 255;

// The operations whose failures the file layer reports, as the segment of
// the error location; its offset is the file number.
enum class FileOperation : std::uint16_t { OPEN = 0x0001, READ = 0x0002, WRITE = 0x0003, CLOSE = 0x0004 };

ErrorLocation location_of(FileOperation operation, int file_number);

// A file's length and the time of its last change, as the system gives them:
// two equal stamps of one file mean that it did not change in between, as far
// as the system can tell.
struct FileStamp {
  std::int64_t length = 0;
  std::int64_t modified_nanoseconds = 0;

  bool operator==(const FileStamp&) const = default;
};

// The run-time error that the name checks of open_binary give for `name`
// (52 for an empty name, 64 for a forbidden byte, a second "." or a leading
// "."), or 0 when the name passes.
int file_name_error(std::string_view name);

// Opens `name` in the current folder for reading and writing as `file_number`,
// creating it (in capitals) when it is missing. Letter case does not matter
// when `name` is matched against the folder. A file that grants no write
// access opens for reading only, without `replace`. Nothing under the name
// is waited for: a FIFO, a socket or a block device is refused with 75.
// Without `replace` a missing file is made only as a new plain file, never
// through a symbolic link (a dangling one gives 75). With `replace`, an
// existing file is cut to length 0, unless it is a file open under another
// number (75, nothing cut); a plain file that has other names as well is
// removed and made anew, so that they keep their contents; a symbolic link
// under the name is refused (75), and so is a name that reaches a file only
// as an alias, which the folder's listing does not hold (a short name such
// as MYSONG~1.MID; 75, nothing cut). A name that the system takes for one of
// its devices (Windows' CON, NUL, COM1...) is refused as a bad name (64).
// Raises 52 for an empty name, 64 for a name that the checks refuse, 52 for
// a number outside 1 to 255, 55 for a number in use, 7 when the table has no
// room for the entry, and for a refusal 53 (the file made is not found), 67
// (no room for a new entry in the folder), 76 (a folder on the way is
// missing), 57 (the system cannot say what the file is), 75, or one of the
// errors that raise at once.
void open_binary(std::string_view name, int file_number, bool replace);

// Reads buffer.size() bytes at `position`, a 32-bit position as the walk
// reckons positions (they wrap around there, and a wrapped one is below 1);
// bytes at or past the end of the file come back as 0x00. Raises 63 for a position below 1 (checked first),
// 52 when nothing is open under `file_number`, 75 or one of the errors that
// raise at once for a refusal.
void read_at_32_bit_position(int file_number, std::int32_t position, std::span<unsigned char> buffer);

// As read_at_32_bit_position, at a position that may lie past the 32-bit
// range: the search's, whose blocks may reach past it.
void read_at_64_bit_position(int file_number, std::int64_t position, std::span<unsigned char> buffer);

// Writes all of `bytes` at `position`, extending the file where they reach
// past its end. A write refused for want of room is made again in smaller
// pieces, down to one byte; a full disk then closes the file, frees its
// number and raises 61 (57 on a device), and every byte that fitted stays.
// Raises 63 and 52 as read_at_32_bit_position does, 75 or one of the errors that raise at
// once for other refusals.
void write_at(int file_number, std::int32_t position, std::span<const unsigned char> bytes);

// Closes the file open under `file_number`; a free number is passed over. A
// close that the system refuses still frees the number first, then raises 75
// or one of the errors that raise at once.
void close_file(int file_number);

// Closes the file open under `file_number` as close_file does, but gives the
// error of a refused close rather than raising it: nullopt where the close
// was made or nothing was open under the number.
std::optional<RunError> try_close_file(int file_number);

// Length and last change of the file open under `file_number`. Raises 52
// when nothing is open under it, 57 when the system cannot say.
FileStamp file_stamp(int file_number);

// Copies `count` bytes of `from_file`, starting at `from_position`, into
// `to_file` at `to_position`, as read_at_32_bit_position and write_at would byte by byte:
// source bytes from where a read meets its end arrive as 0x00, and the
// errors are those of read_at_32_bit_position on the source and write_at on the target (a
// full disk leaves the bytes copied before it in the target, closes it and
// raises 61), and 57 where the system cannot say how long the target is.
// Positions are 1-based and may lie past the 32-bit range.
void copy_between(int from_file, std::int64_t from_position, int to_file, std::int64_t to_position,
                  std::int64_t count);

}  // namespace orvantis
