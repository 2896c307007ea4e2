// A Platform that hands every call to another one: a system that differs
// from another in a few calls overrides those and leaves the rest to it.
#pragma once

#include <cstdlib>

#include "platform/platform.hpp"

namespace orvantis {

// Each override passes its arguments to the target unchanged and gives back the target's answer,
// error code and error domain included, with no retry or check of its own. Calls that the target
// makes on itself stay within the target, so an override in a derived class is seen only by
// callers that come through the wrapper. Handles are the target's own numbers: a derived class
// that gives out other ones from open must also override the calls that take them.
class PlatformWrapper : public Platform {
 public:
  // Only binds the reference; no call is made on the target here.
  explicit PlatformWrapper(Platform& target) : target_(target) {}

  SysResult list_folder(std::vector<std::string>& names) override { return target_.list_folder(names); }
  bool names_ignore_letter_case() override { return target_.names_ignore_letter_case(); }
  bool look_up(const std::string& name, EntryLookup& found) override { return target_.look_up(name, found); }
  SysResult stat(const std::string& name, Links links, EntryStatus& status) override {
    return target_.stat(name, links, status);
  }
  SysResult open(const std::string& name, const OpenRequest& request) override { return target_.open(name, request); }
  SysResult close(int handle) override { return target_.close(handle); }
  bool is_device_name(const std::string& name) override { return target_.is_device_name(name); }
  SysResult unlink(const std::string& name) override { return target_.unlink(name); }
  SysResult fstat(int handle, HandleStatus& status) override { return target_.fstat(handle, status); }
  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override {
    return target_.pread(handle, buffer, count, offset);
  }
  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override {
    return target_.pwrite(handle, buffer, count, offset);
  }
  SysResult read(int handle, void* buffer, std::size_t count) override { return target_.read(handle, buffer, count); }
  SysResult write(int handle, const void* buffer, std::size_t count) override {
    return target_.write(handle, buffer, count);
  }
  // The base class has a body for this one, which would send the text through this object's write
  // as plain bytes. Forwarding keeps the target's own way of writing text, but it also means that
  // a derived class overriding write alone does not see this text.
  void write_text(int handle, std::string_view text) override { target_.write_text(handle, text); }
  SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle, std::int64_t to_offset,
                            std::size_t count) override {
    return target_.copy_file_range(from_handle, from_offset, to_handle, to_offset, count);
  }
  // The base class answers 4096 here and 0 for the search block size, so leaving out either
  // override would still compile and hide the target's value. The same holds for every Platform
  // method with a default body: a new one must be forwarded here by hand.
  std::int64_t copy_alignment() override { return target_.copy_alignment(); }
  std::int64_t search_block_size() override { return target_.search_block_size(); }
  SysResult ftruncate(int handle, std::int64_t length) override { return target_.ftruncate(handle, length); }
  void make_sparse(int handle) override { target_.make_sparse(handle); }
  bool is_interactive(int handle) override { return target_.is_interactive(handle); }
  bool console_is_own() override { return target_.console_is_own(); }
  // The target's screen speaks to the target: a wrapper that changes what
  // its screen asks of the system (the environment, the writes) makes its
  // own.
  Screen* screen() override { return target_.screen(); }
  int terminal_columns(int handle) override { return target_.terminal_columns(handle); }
  void keep_standard_handles_open() override { target_.keep_standard_handles_open(); }
  void settle_current_folder() override { target_.settle_current_folder(); }
  std::vector<std::string> arguments(int argc, char* argv[]) override { return target_.arguments(argc, argv); }
  PathStyle path_style() override { return target_.path_style(); }
  SysResult path_kind(const std::string& path, PathKind& kind) override { return target_.path_kind(path, kind); }
  SysResult enter_folder(const std::string& path) override { return target_.enter_folder(path); }
  std::string environment(const char* name) override { return target_.environment(name); }
  void sleep_milliseconds(int milliseconds) override { target_.sleep_milliseconds(milliseconds); }
  void wait_for_key() override { target_.wait_for_key(); }
  // On POSIX the handlers set here write straight to the descriptor, so what they print does not
  // pass through a derived class's write.
  void prepare_signals(const std::string& division_error_report, int division_error_status) override {
    target_.prepare_signals(division_error_report, division_error_status);
  }
  // The POSIX target keeps Ctrl-C's earlier disposition between this call and restore_interrupts,
  // so the two must reach the same target.
  void ignore_interrupts() override { target_.ignore_interrupts(); }
  void restore_interrupts() override { target_.restore_interrupts(); }
  void set_signal_exit_bytes(std::string_view text) override { target_.set_signal_exit_bytes(text); }
  [[noreturn]] void exit(int status) override {
    target_.exit(status);
    std::abort();  // a platform's exit does not come back
  }

 private:
  // Not owned: the target must outlive the wrapper, and it cannot be exchanged after construction.
  Platform& target_;
};

}  // namespace orvantis
