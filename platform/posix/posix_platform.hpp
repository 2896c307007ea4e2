// The Platform of a POSIX system: thin wrappers over the POSIX calls. The
// systems that run on a POSIX layer of their own (the web's) wrap it.
#pragma once

#include <cstddef>
#include <ctime>
#include <optional>

#include "platform/platform.hpp"
#include "platform/terminal_screen.hpp"

namespace orvantis {

class PosixPlatform final : public Platform {
 public:
  SysResult list_folder(std::vector<std::string>& names) override;
  bool names_ignore_letter_case() override;
  bool look_up(const std::string&, EntryLookup&) override;
  SysResult stat(const std::string& name, Links links, EntryStatus& status) override;
  SysResult open(const std::string& name, const OpenRequest& request) override;
  SysResult close(int handle) override;
  bool is_device_name(const std::string&) override;
  SysResult unlink(const std::string& name) override;
  SysResult fstat(int handle, HandleStatus& status) override;
  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult read(int handle, void* buffer, std::size_t count) override;
  SysResult write(int handle, const void* buffer, std::size_t count) override;
  SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle, std::int64_t to_offset,
                            std::size_t count) override;
  SysResult ftruncate(int handle, std::int64_t length) override;
  void make_sparse(int) override;
  bool is_interactive(int handle) override;
  bool console_is_own() override;
  Screen* screen() override;
  int terminal_columns(int handle) override;
  void prepare_signals(const std::string& division_error_report, int division_error_status) override;
  void ignore_interrupts() override;
  void restore_interrupts() override;
  void set_signal_exit_bytes(std::string_view text) override;
  void settle_current_folder() override;
  void keep_standard_handles_open() override;
  std::vector<std::string> arguments(int argc, char* argv[]) override;
  PathStyle path_style() override { return PathStyle::POSIX; }
  SysResult path_kind(const std::string& path, PathKind& kind) override;
  SysResult enter_folder(const std::string& path) override;
  std::string environment(const char* name) override;
  void sleep_milliseconds(int milliseconds) override;
  void wait_for_key() override;
  [[noreturn]] void exit(int status) override;

 private:
  std::optional<TerminalScreen> terminal_;
};

// `milliseconds` (0 or more) as nanosleep takes a time.
timespec sleep_time(int milliseconds);

// Writes `length` bytes to `handle` from a signal handler, with nothing but
// calls that a handler may make: on through writes that take part of the
// bytes or that another signal cuts short, until every byte is written or a
// write fails.
void write_from_handler(int handle, const char* bytes, std::size_t length);

}  // namespace orvantis
