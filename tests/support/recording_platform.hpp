// A platform for in-process tests: the real file system underneath, with
// standard output recorded and calls that fail on request.
#pragma once

#include "support/test_platform.hpp"

namespace orvantis::testing {

class RecordingPlatform final : public TestPlatform {
 public:
  // Bytes delivered by pread and read.
  std::size_t bytes_read = 0;
  // The 0-based offset and the length of every stretch that pread delivered.
  struct Stretch {
    std::int64_t offset;
    std::size_t length;
  };
  std::vector<Stretch> preads;

  SysResult list_folder(std::vector<std::string>& names) override;
  SysResult stat(const std::string& name, Links links, EntryStatus& status) override;
  SysResult open(const std::string& name, const OpenRequest& request) override;
  SysResult close(int handle) override;
  bool is_device_name(const std::string& name) override;
  SysResult unlink(const std::string& name) override;
  SysResult fstat(int handle, HandleStatus& status) override;
  SysResult pread(int handle, void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult pwrite(int handle, const void* buffer, std::size_t count, std::int64_t offset) override;
  SysResult read(int handle, void* buffer, std::size_t count) override;
  SysResult write(int handle, const void* buffer, std::size_t count) override;
  SysResult copy_file_range(int from_handle, std::int64_t from_offset, int to_handle, std::int64_t to_offset,
                            std::size_t count) override;
  SysResult ftruncate(int handle, std::int64_t length) override;
  void settle_current_folder() override;

 private:
  Platform& real_ = system_platform();
};

}  // namespace orvantis::testing
