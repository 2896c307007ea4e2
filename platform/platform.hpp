// The one seam between the extractor and the operating system.
//
// Every system call the program makes goes through a Platform; tests put
// their own Platform in its place to watch or break the system.
//
// The layer rule: only the files under the per-system folders,
// platform/posix/, platform/windows/ and platform/web/, include system
// headers or ask which system they are built for (the build picks the
// folder's files that make its system's platform: the web's wraps the POSIX
// one, and each system's portable rules, such as Windows' error table, are
// built and tested everywhere). All other code, here in platform/, in
// runtime/ and in extraction/, is the same on every system and reaches it
// through this interface. Includes run downward only. The test command
// checks the rule first (scripts/check-layers.sh).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvantis {

// The numbering that an error code of a system call belongs to.
enum class ErrorDomain {
  ERRNO,  // POSIX errno values
  WINDOWS,  // Windows system error codes (GetLastError)
};

// Outcome of one system call: on success `value` is what the call gives,
// read as handle() after an open and as bytes_moved() after a transfer;
// else `error` holds the system's error code, in the numbering of `domain`.
struct SysResult {
  std::int64_t value = 0;
  int error = 0;
  ErrorDomain domain = ErrorDomain::ERRNO;

  bool failed() const { return error != 0; }
  int handle() const { return static_cast<int>(value); }
  std::size_t bytes_moved() const { return static_cast<std::size_t>(value); }
};

enum class Access { READ_WRITE, WRITE_ONLY, READ_ONLY };

// Whether a symbolic link under a name is looked through, to the file it
// names, or taken as itself.
enum class Links { FOLLOWED, NOT_FOLLOWED };

// Every open is made without waiting (a FIFO or a device is never waited
// for), never makes the file the process's controlling terminal, and gives a
// handle above the three standard ones.
struct OpenRequest {
  Access access = Access::READ_WRITE;
  bool create = false;     // create a missing file
  bool exclusive = false;  // with `create`: make a new file only; any entry under the name is refused
  bool no_follow = false;  // refuse a symbolic link standing under the name
};

// What a name reaches in a folder (Platform::look_up).
struct EntryLookup {
  enum class Found { NOTHING, ITSELF, ALIAS };
  Found found = Found::NOTHING;
  std::string spelling;  // with ITSELF: the entry's name as the folder spells it
};

// How a system writes paths: POSIX's slash alone, or Windows' backslash and
// slash, with drives (X:) and shares (\\server\share).
enum class PathStyle { POSIX, WINDOWS };

// What a path names: a folder, or anything else.
enum class PathKind { FOLDER, OTHER };

// What a folder entry or an open handle is.
enum class EntryKind { REGULAR, DIRECTORY, CHARACTER_DEVICE, SYMBOLIC_LINK, OTHER };

struct EntryStatus {
  EntryKind kind = EntryKind::REGULAR;
  bool grants_write = false;  // some write permission bit is set
};

// Which file a handle reaches, whatever name it was opened under. Where the
// system gives nothing that tells files apart (a file system whose ids are
// all 0), the identity is not `known`: it matches no file, and differs from
// none.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t inode_high = 0;  // the rest of a 128-bit file id (ReFS), 0 elsewhere
  bool known = true;

  // Whether both are known, and of the same file.
  bool is_same_file(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode && inode_high == other.inode_high;
  }
  // Whether both are known, and of two files.
  bool is_other_file(const FileIdentity& other) const { return known && other.known && !is_same_file(other); }
};

struct HandleStatus {
  EntryKind kind = EntryKind::REGULAR;
  std::int64_t size = 0;
  FileIdentity identity;
  std::int64_t link_count = 1;            // names the file has
  std::int64_t modified_nanoseconds = 0;  // time of the last change of its contents
};

// A screen that the report is drawn on: a console whose cells are set
// through calls (the Windows console, platform/windows), or a terminal that
// takes bytes (platform/terminal_screen). Columns count from 1; moves stop
// at the edges of the visible window, as a terminal's cursor moves do.
class Screen {
 public:
  virtual ~Screen() = default;
  // Sets the cell under the cursor to `glyph`; the cursor moves one column
  // right, but never past the last column of the buffer.
  virtual void draw(char16_t glyph) = 0;
  // To column 1 of the next row; on the last row the contents move up one row.
  virtual void new_row() = 0;
  virtual void bell() = 0;
  // To the window's first row and column; clear blanks the window too.
  virtual void home() = 0;
  virtual void clear() = 0;
  // One column or row in each direction.
  virtual void right() = 0;
  virtual void left() = 0;
  virtual void up() = 0;
  virtual void down() = 0;
  // To `column` of the current row.
  virtual void to_column(unsigned column) = 0;
  virtual void show_cursor(bool shown) = 0;
  // Whether the cursor can be moved at all: a terminal that takes no cursor
  // sequences leaves it where the text puts it.
  virtual bool moves_cursor() const { return true; }
  // Hands what was drawn to the system, where the screen gathers it; a
  // console drawn through calls shows each call at once.
  virtual void flush() {}
};

class Platform {
 public:
  virtual ~Platform() = default;

  // Folder entries of the current folder, without "." and "..".
  virtual SysResult list_folder(std::vector<std::string>& names) = 0;
  // Whether the folder's names ignore letter case, their aliases included, so
  // that a new file made only where no entry stands under the name stands
  // where no spelling of it, nor any alias, stands either (Windows).
  virtual bool names_ignore_letter_case() = 0;
  // What `name` reaches in the current folder, found without listing the
  // folder: nothing, the entry of that very name (letter case aside, by the
  // system's own rule; `spelling` is the name as the folder spells it), or
  // an entry with a name of its own that `name` is only an alias of (a short
  // name such as MYSONG~1.MID). False where only a listing can tell.
  virtual bool look_up(const std::string& name, EntryLookup& found) = 0;
  // Status of the entry `name` in the current folder.
  virtual SysResult stat(const std::string& name, Links links, EntryStatus& status) = 0;
  // Opens `name` in the current folder; the value is the new handle.
  virtual SysResult open(const std::string& name, const OpenRequest& request) = 0;
  virtual SysResult close(int handle) = 0;
  // Whether the system opens a device of its own rather than a file of the
  // folder for `name`, whatever the folder holds (Windows' CON, NUL, COM1...).
  virtual bool is_device_name(const std::string& name) = 0;
  // Removes the name `name` from the current folder.
  virtual SysResult unlink(const std::string& name) = 0;
  virtual SysResult fstat(int handle, HandleStatus& status) = 0;

  // One transfer each; the value is the number of bytes moved.
  virtual SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) = 0;
  virtual SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) = 0;
  virtual SysResult read(int handle, void* buffer, std::size_t count) = 0;
  virtual SysResult write(int handle, const void* buffer, std::size_t count) = 0;
  // Writes words that are not the report (a refusal, the usage text, the
  // version, the end prompt after a refusal) to `handle`, 1 or 2: `text` is
  // UTF-8, its lines ended by LF, and is written as this system's user reads
  // text there. POSIX writes its bytes as they are; Windows writes UTF-16 to
  // a console, so that every character shows whatever the console's code
  // page, and UTF-8 with CR LF to a file or a pipe
  // (platform/windows/console_text.hpp). Stops silently at a failure.
  virtual void write_text(int handle, std::string_view text);
  virtual SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle,
                                    std::int64_t to_offset, std::size_t count) = 0;
  // The system's copy beats a copy through a buffer where the source's and
  // the target's offsets differ by a multiple of this many bytes: a memory
  // page where the kernel copies (elsewhere its copy is the slower), 1 where
  // the copy moves no byte (the page's, which notes where the bytes come from).
  virtual std::int64_t copy_alignment() { return 4096; }
  // The size of the blocks in which the archive is best searched, where the
  // system's reads have a cost of their own that the search's usual blocks
  // do not suit (the page's reads of the chosen file); 0 for the search's own.
  virtual std::int64_t search_block_size() { return 0; }
  virtual SysResult ftruncate(int handle, std::int64_t length) = 0;
  // Lets the file keep long runs of zero bytes without taking disk space for
  // them, where the file system must be asked (NTFS); holes come by
  // themselves elsewhere. A refusal only costs the space.
  virtual void make_sparse(int handle) = 0;

  // Whether `handle` (0 to 2) is a terminal or console that a person works
  // at: a terminal on POSIX; on Windows a console that a person sees
  // (platform/windows/console_presence.hpp).
  virtual bool is_interactive(int handle) = 0;
  // Whether standard output's console was made for this run alone, as one is
  // for a program started from Explorer: nothing else is attached to it, and
  // it goes away with the run. False where the system has no such consoles.
  virtual bool console_is_own() = 0;
  // The screen that standard output shows, asked for once, and only when it
  // is interactive: the console drawn through calls on Windows, the terminal
  // that takes bytes elsewhere. Never nullptr.
  virtual Screen* screen() = 0;
  // Column count of the terminal on `handle`, or 0 when it is no terminal.
  virtual int terminal_columns(int handle) = 0;

  // Opens /dev/null on whichever of standard input, output and error is
  // closed, so that no file the run opens can take their place.
  virtual void keep_standard_handles_open() = 0;

  // Makes the current folder stay the folder it is now for the rest of the
  // run, whatever later happens to the names on its path. Where the system
  // resolves names through the folder's path (Windows), the path becomes the
  // folder's own, with no link or junction on it that someone could re-point
  // to send later files elsewhere; POSIX resolves names through the folder
  // itself. A folder that cannot be settled stays as it is, and so does one
  // whose own path would be too long to hold the run's names (Windows without
  // long paths, where a SUBST or mapped drive shortened a deep folder).
  virtual void settle_current_folder() = 0;

  // The command line's arguments after the program's name, as this
  // system's paths are written (UTF-8 on Windows).
  virtual std::vector<std::string> arguments(int argc, char* argv[]) = 0;
  // How this system writes paths.
  virtual PathStyle path_style() = 0;
  // What `path` (a path as arguments() gives it) names; a path that names
  // nothing the system reaches gives the system's refusal.
  virtual SysResult path_kind(const std::string& path, PathKind& kind) = 0;
  // Makes the folder `path` the current folder; where the system refuses,
  // nothing has changed.
  virtual SysResult enter_folder(const std::string& path) = 0;

  // The value of an environment variable, or "" when it is not set.
  virtual std::string environment(const char* name) = 0;
  virtual void sleep_milliseconds(int milliseconds) = 0;
  // Discards what was typed on the terminal of standard input so far, then
  // waits for one key, read without echo and with Ctrl-C as a plain key;
  // the terminal's settings are put back exactly as they were.
  virtual void wait_for_key() = 0;

  // Signal dispositions for the whole run: a reader of standard output that
  // goes away and a file size limit do not kill the process, and a division
  // error ends it with `division_error_report` written to standard output.
  virtual void prepare_signals(const std::string& division_error_report, int division_error_status) = 0;
  // Ctrl-C is ignored from now on, until restore_interrupts.
  virtual void ignore_interrupts() = 0;
  virtual void restore_interrupts() = 0;
  // Bytes written to standard output when a signal ends the process (a
  // hangup, a termination request, a division error); "" for none.
  virtual void set_signal_exit_bytes(std::string_view text) = 0;

  [[noreturn]] virtual void exit(int status) = 0;
};

// Writes all of `bytes` to `handle`, retrying partial and interrupted writes; stops
// silently at the first other failure. The caller does not look at the result.
void write_all(Platform& system, int handle, std::string_view bytes);

// The platform of the current run, set by begin_run; without one the process
// aborts.
Platform& platform();
void use_platform(Platform& system);

// The real operating system.
Platform& system_platform();

}  // namespace orvantis
