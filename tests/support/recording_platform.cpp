// The recording platform: delegates to the real system unless the plan of
// faults says otherwise.
#include "support/recording_platform.hpp"


namespace orvantis::testing {

// File calls first ask the shared fault plan, and only when it has no outcome for them do they
// reach the real system. A planned outcome replaces the real call, except in close, which releases
// the handle either way. Transfer counts are cut before they are passed on, so that callers meet
// short reads and writes on real files. Successful reads are tallied afterwards from what was
// delivered. Writes to handles 1 and 2 stay in memory, outside the plan.
SysResult RecordingPlatform::list_folder(std::vector<std::string>& names) {
  if (auto outcome = planned(Call::LIST_FOLDER)) return *outcome;
  return real_.list_folder(names);
}

SysResult RecordingPlatform::stat(const std::string& name, Links links, EntryStatus& status) {
  if (auto outcome = planned(Call::STAT, name)) return *outcome;
  return real_.stat(name, links, status);
}

SysResult RecordingPlatform::open(const std::string& name, const OpenRequest& request) {
  // The name is for the before_call hook alone; a plan chooses by kind of call and occurrence.
  if (auto outcome = planned(Call::OPEN, name)) return *outcome;
  return real_.open(name, request);
}

// The real result is dropped when a failure is planned. Skipping the real close would leak a
// descriptor with every such test.
SysResult RecordingPlatform::close(int handle) {
  if (auto outcome = planned(Call::CLOSE)) {
    real_.close(handle);  // the descriptor is gone, as after a refused close on Linux
    return *outcome;
  }
  return real_.close(handle);
}

// Either answer is enough: the base class applies the Windows names when a test switches them on,
// and the real system's own names still count.
bool RecordingPlatform::is_device_name(const std::string& name) {
  return TestPlatform::is_device_name(name) || real_.is_device_name(name);
}

SysResult RecordingPlatform::unlink(const std::string& name) {
  if (auto outcome = planned(Call::UNLINK, name)) return *outcome;
  return real_.unlink(name);
}

SysResult RecordingPlatform::fstat(int handle, HandleStatus& status) {
  if (auto outcome = planned(Call::FSTAT)) return *outcome;
  return real_.fstat(handle, status);
}

SysResult RecordingPlatform::pread(int handle, void* buffer, std::size_t count, std::int64_t offset) {
  if (auto outcome = planned(Call::PREAD)) return *outcome;
  SysResult got = real_.pread(handle, buffer, limited(count), offset);
  if (!got.failed()) {
    // Counts what arrived, not what was asked: a request for 4096 with max_transfer at 100 adds at
    // most 100. Every pread that succeeds records a stretch, even at the end of the file.
    bytes_read += got.bytes_moved();
    preads.push_back(Stretch{offset, got.bytes_moved()});
  }
  return got;
}

SysResult RecordingPlatform::pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) {
  if (auto outcome = planned(Call::PWRITE)) return *outcome;
  return real_.pwrite(handle, buffer, limited_write(count), offset);
}

SysResult RecordingPlatform::read(int handle, void* buffer, std::size_t count) {
  if (auto outcome = planned(Call::READ)) return *outcome;
  SysResult got = real_.read(handle, buffer, limited(count));
  // No stretch is recorded, since a stream read is given no offset.
  if (!got.failed()) bytes_read += static_cast<std::size_t>(got.value);
  return got;
}

SysResult RecordingPlatform::write(int handle, const void* buffer, std::size_t count) {
  // Keeps the output of the code under test out of the test process's own output, and must precede
  // the fault check so that output is not counted as a call.
  if (handle == 1) return record_standard_output(buffer, count);
  if (handle == 2) {
    standard_error.append(static_cast<const char*>(buffer), count);
    return SysResult{.value = static_cast<std::int64_t>(count)};
  }
  if (auto outcome = planned(Call::WRITE)) return *outcome;
  return real_.write(handle, buffer, limited_write(count));
}

SysResult RecordingPlatform::copy_file_range(int from_handle, std::int64_t from_offset, int to_handle,
                                             std::int64_t to_offset, std::size_t count) {
  if (auto outcome = planned(Call::COPY_FILE_RANGE)) return *outcome;
  // Only max_transfer applies here, not max_write. The bytes pass through no buffer of this class,
  // so bytes_read does not include them.
  return real_.copy_file_range(from_handle, from_offset, to_handle, to_offset, limited(count));
}

void RecordingPlatform::settle_current_folder() { real_.settle_current_folder(); }

SysResult RecordingPlatform::ftruncate(int handle, std::int64_t length) {
  if (auto outcome = planned(Call::FTRUNCATE)) return *outcome;
  return real_.ftruncate(handle, length);
}

}  // namespace orvantis::testing
