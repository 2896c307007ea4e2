// The POSIX system's calls behind the Platform. The portable build
// (ORVANTIS_PORTABLE_POSIX) uses POSIX.1-2008 calls only; the Linux build adds
// the kernel's copy between files.
#include "platform/posix/posix_platform.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/handler_text.hpp"

namespace orvantis {

static_assert(sizeof(off_t) >= 8, "64-bit file offsets are needed: build with _FILE_OFFSET_BITS=64");

namespace {

SysResult from_call(long long value) {
  if (value < 0) return SysResult{.error = errno};
  return SysResult{.value = value};
}

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::REGULAR;
  if (S_ISDIR(mode)) return EntryKind::DIRECTORY;
  if (S_ISCHR(mode)) return EntryKind::CHARACTER_DEVICE;
  if (S_ISLNK(mode)) return EntryKind::SYMBOLIC_LINK;
  return EntryKind::OTHER;
}

// Moves a new descriptor above standard error, so that a file of the run can
// never stand in for standard input, output or error, even when one of them
// is closed and /dev/null could not be opened in its place.
int above_standard_handles(int handle) {
  if (handle < 0 || handle > STDERR_FILENO) return handle;
  int moved = ::fcntl(handle, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int error = errno;
  ::close(handle);
  errno = error;
  return moved;
}

// Set by prepare_signals, set_signal_exit_bytes and wait_for_key, read by the
// signal handlers.
DivisionErrorEnd division_error_end;
HandlerText<64> signal_exit_bytes;
termios prompt_saved_settings {};
volatile sig_atomic_t prompt_waiting = false;  // the terminal is in the end prompt's raw mode

// Ctrl-C's disposition before the run, kept by ignore_interrupts for
// restore_interrupts.
struct sigaction saved_interrupt {};

}  // namespace

void write_from_handler(int handle, const char* bytes, std::size_t length) {
  write_whole(bytes, length, [handle](const char* part, std::size_t count) -> std::ptrdiff_t {
    const ssize_t written = ::write(handle, part, count);
    if (written > 0) return written;
    return written < 0 && errno == EINTR ? 0 : -1;
  });
}

namespace {

extern "C" void on_division_error(int) {
  write_from_handler(STDOUT_FILENO, division_error_end.report.data(), division_error_end.report.size());
  write_from_handler(STDOUT_FILENO, signal_exit_bytes.data(), signal_exit_bytes.size());
  _exit(division_error_end.status);
}

// A hangup or a termination request still ends the run, the terminal left
// as it was found: its settings put back and the cursor shown.
extern "C" void on_end_request(int signal_number) {
  if (prompt_waiting) ::tcsetattr(STDIN_FILENO, TCSANOW, &prompt_saved_settings);
  write_from_handler(STDOUT_FILENO, signal_exit_bytes.data(), signal_exit_bytes.size());
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

}  // namespace

SysResult PosixPlatform::list_folder(std::vector<std::string>& names) {
  names.clear();
  int handle = above_standard_handles(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (handle < 0) return SysResult{.error = errno};
  DIR* folder = ::fdopendir(handle);
  if (folder == nullptr) {
    int error = errno;
    ::close(handle);
    return SysResult{.error = error};
  }
  for (;;) {
    errno = 0;  // the end of the folder leaves it, an error sets it
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int error = errno;
  ::closedir(folder);
  return SysResult{.error = error};
}

// Letter case counts on most of the file systems here; where it does not
// (FAT, macOS), the folder's listing still finds the file.
bool PosixPlatform::names_ignore_letter_case() {
  return false;
}

// A name's entry says nothing of the names it has: only the folder's
// listing tells a file's own name from an alias (FAT's short names).
bool PosixPlatform::look_up(const std::string&, EntryLookup&) {
  return false;
}

SysResult PosixPlatform::stat(const std::string& name, Links links, EntryStatus& status) {
  struct stat info {};
  int result = links == Links::FOLLOWED ? ::stat(name.c_str(), &info) : ::lstat(name.c_str(), &info);
  if (result != 0) return SysResult{.error = errno};
  status.kind = kind_of(info.st_mode);
  status.grants_write = (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return {};
}

SysResult PosixPlatform::open(const std::string& name, const OpenRequest& request) {
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (request.access) {
    case Access::READ_WRITE: flags |= O_RDWR; break;
    case Access::WRITE_ONLY: flags |= O_WRONLY; break;
    case Access::READ_ONLY: flags |= O_RDONLY; break;
  }
  if (request.create) flags |= O_CREAT;
  if (request.create && request.exclusive) flags |= O_EXCL;
  if (request.no_follow) flags |= O_NOFOLLOW;
  int handle;
  do {
    handle = ::open(name.c_str(), flags, 0666);
  } while (handle < 0 && errno == EINTR);
  handle = above_standard_handles(handle);
  if (handle < 0) return SysResult{.error = errno};
  // Only the open must not wait: transfers on a device wait as usual. The
  // flags of a handle just opened can always be read.
  if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) == -1) {
    int error = errno;
    ::close(handle);
    return SysResult{.error = error};
  }
  return SysResult{.value = handle};
}

SysResult PosixPlatform::close(int handle) {
  return from_call(::close(handle));
}

bool PosixPlatform::is_device_name(const std::string&) {
  return false;
}

SysResult PosixPlatform::unlink(const std::string& name) {
  return from_call(::unlink(name.c_str()));
}

SysResult PosixPlatform::fstat(int handle, HandleStatus& status) {
  struct stat info {};
  if (::fstat(handle, &info) != 0) return SysResult{.error = errno};
  status.kind = kind_of(info.st_mode);
  status.size = info.st_size;
  status.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  status.link_count = static_cast<std::int64_t>(info.st_nlink);
  status.modified_nanoseconds =
      std::chrono::nanoseconds(std::chrono::seconds(info.st_mtim.tv_sec)).count() + info.st_mtim.tv_nsec;
  return {};
}

SysResult PosixPlatform::pread(int handle, void* buffer, std::size_t count, std::int64_t offset) {
  return from_call(::pread(handle, buffer, count, offset));
}

SysResult PosixPlatform::pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) {
  return from_call(::pwrite(handle, buffer, count, offset));
}

SysResult PosixPlatform::read(int handle, void* buffer, std::size_t count) {
  return from_call(::read(handle, buffer, count));
}

SysResult PosixPlatform::write(int handle, const void* buffer, std::size_t count) {
  return from_call(::write(handle, buffer, count));
}

SysResult PosixPlatform::copy_file_range([[maybe_unused]] int from_handle, [[maybe_unused]] std::int64_t from_offset,
                                         [[maybe_unused]] int to_handle, [[maybe_unused]] std::int64_t to_offset,
                                         [[maybe_unused]] std::size_t count) {
#if defined(__linux__) && !defined(ORVANTIS_PORTABLE_POSIX)
  off_t from = from_offset;
  off_t to = to_offset;
  return from_call(::copy_file_range(from_handle, &from, to_handle, &to, count, 0));
#else
  // No kernel copy here: the file layer copies through its buffer instead.
  return SysResult{.error = ENOSYS};
#endif
}

SysResult PosixPlatform::ftruncate(int handle, std::int64_t length) {
  return from_call(::ftruncate(handle, length));
}

// A file extended by ftruncate has a hole where its file system can keep one.
void PosixPlatform::make_sparse(int) {
  
}

bool PosixPlatform::is_interactive(int handle) {
  return ::isatty(handle) == 1;
}

// A terminal outlives the program that it runs.
bool PosixPlatform::console_is_own() {
  return false;
}

// A terminal takes the report as bytes, as its environment describes it
// at the start of the run.
Screen* PosixPlatform::screen() {
  terminal_.emplace(*this);
  return &*terminal_;
}

int PosixPlatform::terminal_columns(int handle) {
#ifdef TIOCGWINSZ
  // Where the handle is no terminal, the size stays zero.
  winsize size {};
  ::ioctl(handle, TIOCGWINSZ, &size);
  return size.ws_col;
#else
  static_cast<void>(handle);
  return 0;
#endif
}

void PosixPlatform::prepare_signals(const std::string& division_error_report, int division_error_status) {
  division_error_end.report.set(division_error_report);
  division_error_end.status = division_error_status;

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, nullptr);
  ::sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction division {};
  division.sa_handler = on_division_error;
  ::sigaction(SIGFPE, &division, nullptr);

  for (int signal_number : {SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    ::sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) continue;  // as under nohup
    struct sigaction request {};
    request.sa_handler = on_end_request;
    ::sigaction(signal_number, &request, nullptr);
  }
}

void PosixPlatform::ignore_interrupts() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGINT, &ignore, &saved_interrupt);
}

void PosixPlatform::restore_interrupts() {
  ::sigaction(SIGINT, &saved_interrupt, nullptr);
}

void PosixPlatform::set_signal_exit_bytes(std::string_view text) {
  signal_exit_bytes.set(text);
}

// A relative name is resolved from the current folder's inode, not its path.
void PosixPlatform::settle_current_folder() {
  
}

void PosixPlatform::keep_standard_handles_open() {
  for (int handle : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(handle, F_GETFD) != -1) continue;
    // The lowest free descriptor is this one. Where the null device cannot
    // be opened, no closed one can be filled: the run's own files are moved
    // above them all the same.
    if (::open("/dev/null", O_RDWR) < 0) return;
  }
}

std::vector<std::string> PosixPlatform::arguments(int argc, char* argv[]) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

SysResult PosixPlatform::path_kind(const std::string& path, PathKind& kind) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return SysResult{.error = errno};
  kind = S_ISDIR(info.st_mode) ? PathKind::FOLDER : PathKind::OTHER;
  return {};
}

SysResult PosixPlatform::enter_folder(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? SysResult{} : SysResult{.error = errno};
}

std::string PosixPlatform::environment(const char* name) {
  const char* value = ::getenv(name);
  return value == nullptr ? "" : value;
}

timespec sleep_time(int milliseconds) { return timespec{milliseconds / 1000, (milliseconds % 1000) * 1000000L}; }

void PosixPlatform::sleep_milliseconds(int milliseconds) {
  timespec left = sleep_time(milliseconds);
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixPlatform::wait_for_key() {
  termios saved {};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  prompt_saved_settings = saved;
  prompt_waiting = true;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  unsigned char key = 0;
  while (::read(STDIN_FILENO, &key, 1) < 0 && errno == EINTR) {
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  prompt_waiting = false;
}

void PosixPlatform::exit(int status) {
  std::exit(status);
}

}  // namespace orvantis
