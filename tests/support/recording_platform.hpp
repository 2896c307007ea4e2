// A platform for in-process tests: the real file system underneath, standard
// output recorded, the end of the process turned into an exception, and
// system calls that fail on request.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "services/platform.hpp"

namespace orvantis::testing {

// Thrown where the process would end.
struct ProcessEnded {
  int status;
};

class RecordingPlatform final : public Platform {
 public:
  // Everything written to standard output.
  std::string standard_output;
  // Columns of the terminal on every handle; 0 for no terminal.
  int terminal_width = 0;
  // Standard output is a terminal, with this environment.
  bool output_is_terminal = false;
  std::map<std::string, std::string> variables;
  // Bytes delivered by pread and read.
  std::size_t bytes_read = 0;
  // At most this many bytes per read or write; 0 for no limit.
  std::size_t max_transfer = 0;
  // Called before every call, with its name ("open", "pread", ...) and the
  // file name it is given ("" for calls on a handle).
  std::function<void(const std::string& call, const std::string& name)> before_call;

  // Makes the `skip`+1-th call of `call` ("open", "pwrite", ...) from now on
  // and the `times`-1 calls after it fail with `error`.
  void fail(const std::string& call, int error, int skip = 0, int times = 1);
  // How often `call` was made.
  int calls_of(const std::string& call) const;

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
  bool isatty(int handle) override;
  int terminal_columns(int handle) override;
  void prepare_signals(const std::string& division_error_report, int division_error_status) override;
  std::string environment(const char* name) override {
    auto found = variables.find(name);
    return found == variables.end() ? "" : found->second;
  }
  void sleep_milliseconds(int) override {}
  void keep_standard_handles_open() override {}
  void wait_for_key() override { ++calls_["wait_for_key"]; }
  void ignore_interrupts() override {}
  void restore_interrupts() override {}
  void set_farewell(std::string_view) override {}
  [[noreturn]] void exit(int status) override;

 private:
  std::optional<int> injected(const std::string& call, const std::string& name = "");
  std::size_t limited(std::size_t count) const;

  struct Fault {
    std::string call;
    int error;
    int skip;
    int times;
  };
  std::optional<Fault> fault_;
  std::map<std::string, int> calls_;
  Platform& real_ = posix_platform();
};

// Starts a run on `system`, calls `body` and gives the exit status that ended
// the run, or nullopt when `body` came back without ending it (the files it
// left open are closed then).
std::optional<int> run_in_process(RecordingPlatform& system, const std::function<void()>& body);

}  // namespace orvantis::testing
