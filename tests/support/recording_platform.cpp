// The recording platform: delegates to the real system unless told to fail.
#include "support/recording_platform.hpp"

#include <algorithm>

#include "services/file_layer.hpp"
#include "services/run_control.hpp"

namespace orvantis::testing {

void RecordingPlatform::fail(const std::string& call, int error, int skip, int times) {
  fault_ = Fault{call, error, skip, times};
}

int RecordingPlatform::calls_of(const std::string& call) const {
  auto found = calls_.find(call);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<int> RecordingPlatform::injected(const std::string& call, const std::string& name) {
  ++calls_[call];
  if (before_call) before_call(call, name);
  if (!fault_ || fault_->call != call) return std::nullopt;
  if (fault_->skip-- > 0) return std::nullopt;
  int error = fault_->error;
  if (--fault_->times == 0) fault_.reset();
  return error;
}

std::size_t RecordingPlatform::limited(std::size_t count) const {
  return max_transfer == 0 ? count : std::min(count, max_transfer);
}

SysResult RecordingPlatform::list_folder(std::vector<std::string>& names) {
  if (auto error = injected("list_folder")) return SysResult{0, *error};
  return real_.list_folder(names);
}

SysResult RecordingPlatform::stat(const std::string& name, bool follow, EntryStatus& status) {
  if (auto error = injected("stat", name)) return SysResult{0, *error};
  return real_.stat(name, follow, status);
}

SysResult RecordingPlatform::open(const std::string& name, const OpenRequest& request) {
  if (auto error = injected("open", name)) return SysResult{0, *error};
  return real_.open(name, request);
}

SysResult RecordingPlatform::close(int handle) {
  if (auto error = injected("close")) {
    real_.close(handle);  // the descriptor is gone, as after a refused close on Linux
    return SysResult{0, *error};
  }
  return real_.close(handle);
}

SysResult RecordingPlatform::unlink(const std::string& name) {
  if (auto error = injected("unlink", name)) return SysResult{0, *error};
  return real_.unlink(name);
}

SysResult RecordingPlatform::fstat(int handle, HandleStatus& status) {
  if (auto error = injected("fstat")) return SysResult{0, *error};
  return real_.fstat(handle, status);
}

SysResult RecordingPlatform::pread(int handle, void* buffer, std::size_t count, std::int64_t offset) {
  if (auto error = injected("pread")) return SysResult{0, *error};
  SysResult got = real_.pread(handle, buffer, limited(count), offset);
  if (!got.failed()) bytes_read += static_cast<std::size_t>(got.value);
  return got;
}

SysResult RecordingPlatform::pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) {
  if (auto error = injected("pwrite")) return SysResult{0, *error};
  return real_.pwrite(handle, buffer, limited(count), offset);
}

SysResult RecordingPlatform::read(int handle, void* buffer, std::size_t count) {
  if (auto error = injected("read")) return SysResult{0, *error};
  SysResult got = real_.read(handle, buffer, limited(count));
  if (!got.failed()) bytes_read += static_cast<std::size_t>(got.value);
  return got;
}

SysResult RecordingPlatform::write(int handle, const void* buffer, std::size_t count) {
  if (handle == 1) {
    standard_output.append(static_cast<const char*>(buffer), count);
    return SysResult{static_cast<std::int64_t>(count), 0};
  }
  if (auto error = injected("write")) return SysResult{0, *error};
  return real_.write(handle, buffer, limited(count));
}

SysResult RecordingPlatform::copy_file_range(int from_handle, std::int64_t from_offset, int to_handle,
                                             std::int64_t to_offset, std::size_t count) {
  if (auto error = injected("copy_file_range")) return SysResult{0, *error};
  return real_.copy_file_range(from_handle, from_offset, to_handle, to_offset, limited(count));
}

SysResult RecordingPlatform::ftruncate(int handle, std::int64_t length) {
  if (auto error = injected("ftruncate")) return SysResult{0, *error};
  return real_.ftruncate(handle, length);
}

bool RecordingPlatform::isatty(int handle) { return handle == 1 && output_is_terminal; }

int RecordingPlatform::terminal_columns(int) { return terminal_width; }

void RecordingPlatform::prepare_signals(const std::string&, int) {}

void RecordingPlatform::exit(int status) { throw ProcessEnded{status}; }

std::optional<int> run_in_process(RecordingPlatform& system, const std::function<void()>& body) {
  begin_run(system);
  try {
    body();
    close_all_files();  // what the body left open, as the end of a run would
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
  return std::nullopt;
}

}  // namespace orvantis::testing
