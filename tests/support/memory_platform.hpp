// A platform that keeps a whole folder in memory, for fault sweeps and
// fuzzing: fast, deterministic, and able to fail any call on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "services/platform.hpp"
#include "support/recording_platform.hpp"

namespace orvantis::testing {

// Thrown when a run makes more platform calls than its budget allows.
struct CallBudgetExceeded {};

struct MemoryFile {
  std::string bytes;       // the stored bytes; past them, up to `size`, zeros
  std::int64_t size = 0;   // the length of the file
  bool read_only = false;  // grants no write access
  bool directory = false;
  bool symbolic_link = false;  // a link to somewhere outside the folder
  bool device = false;         // a character device that swallows what it is given
  std::int64_t changes = 0;    // how often its contents changed: the modification time
};

class MemoryPlatform final : public Platform {
 public:
  std::map<std::string, MemoryFile> files;
  std::string standard_output;

  // Fail the `fail_call`-th platform call (1-based; 0 for none) with
  // `fail_error`; with `fail_persistently`, every call after it too.
  // Writes to standard output are not counted: their result is never looked at.
  std::int64_t fail_call = 0;
  int fail_error = 0;
  bool fail_persistently = false;
  // Bytes that writes may store in all files together; -1 for no limit.
  std::int64_t disk_capacity = -1;
  // At most this many bytes per transfer; 0 for no limit.
  std::size_t max_transfer = 0;
  // More calls than this throw CallBudgetExceeded; 0 for no limit.
  std::int64_t call_budget = 0;

  std::int64_t calls = 0;
  std::vector<std::string> trace;  // the name of every counted call, in order
  std::vector<std::string> created;  // every name a call created

  int open_handles() const { return static_cast<int>(handles_.size()); }
  // A file's whole contents, zeros past its stored bytes included.
  std::string contents(const std::string& name) const;

  SysResult list_folder(std::vector<std::string>& names) override;
  SysResult stat(const std::string& name, bool follow, EntryStatus& status) override;
  SysResult open(const std::string& name, const OpenRequest& request) override;
  SysResult close(int handle) override;
  SysResult unlink(const std::string& name) override;
  SysResult fstat(int handle, HandleStatus& status) override;
  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult read(int handle, void* buffer, std::size_t count) override;
  SysResult write(int handle, const void* buffer, std::size_t count) override;
  SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle, std::int64_t to_offset,
                            std::size_t count) override;
  SysResult ftruncate(int handle, std::int64_t length) override;
  bool isatty(int) override { return false; }
  int terminal_columns(int) override { return 0; }
  void prepare_signals(const std::string&, int) override {}
  std::string environment(const char*) override { return ""; }
  void sleep_milliseconds(int) override {}
  void keep_standard_handles_open() override {}
  void wait_for_key() override {}
  void ignore_interrupts() override {}
  void restore_interrupts() override {}
  void set_farewell(std::string_view) override {}
  [[noreturn]] void exit(int status) override { throw ProcessEnded{status}; }

 private:
  struct Handle {
    std::string name;
    bool readable;
    bool writable;
    std::int64_t stream_position = 0;
  };

  // Counts the call; gives the errno it must fail with, or 0.
  int fault(const char* call);
  Handle* handle_of(int handle);
  std::size_t limited(std::size_t count) const;
  std::int64_t stored_bytes() const;
  SysResult read_file(Handle& handle, void* buffer, std::size_t count, std::int64_t offset);
  SysResult write_file(Handle& handle, const void* buffer, std::size_t count, std::int64_t offset);

  std::map<int, Handle> handles_;
};

// Runs the whole extraction on `system`: the exit status that ended it.
int run_extraction(MemoryPlatform& system);

}  // namespace orvantis::testing
