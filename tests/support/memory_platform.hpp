// A platform that keeps a whole folder in memory, for fault sweeps and
// fuzzing: fast, deterministic, and able to fail any call on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/test_platform.hpp"

namespace orvantis::testing {

struct MemoryFile {
  std::string bytes;       // the stored bytes; past them, up to `size`, zeros
  std::int64_t size = 0;   // the length of the file
  bool read_only = false;  // grants no write access
  bool directory = false;
  bool symbolic_link = false;  // a link to somewhere outside the folder
  bool device = false;         // a character device: `bytes` is the stream it was given
  std::string input{};         // a device: what its reads give, in order, then nothing
  std::size_t input_given = 0;
  std::int64_t changes = 0;    // how often its contents changed: the modification time
  std::uint64_t id = 0;        // tells it apart from other files that had its name
};

class MemoryPlatform final : public TestPlatform {
 public:
  std::map<std::string, MemoryFile> files;
  // Other names under which the system reaches a file of `files` without
  // the listing holding them, as Windows and FAT reach a file through its
  // short name: alias, then the file's own name.
  std::map<std::string, std::string> aliases;

  // Files' identities differ only beyond their first 64 bits, as ReFS's
  // 128-bit file ids can.
  bool wide_file_ids = false;
  // The system gives nothing that tells files apart: every file's 128-bit
  // id and file index are this byte throughout, read through Windows'
  // identity rule (platform/windows/windows_file_identity.hpp). 0x00 as a
  // WebDAV drive gives them, 0xFF as a share that cannot establish a unique
  // id for a file. Nothing: each file has an id of its own.
  std::optional<std::uint8_t> every_file_id_byte;
  // Bytes that writes may store in all files together; -1 for no limit.
  std::int64_t disk_capacity = -1;
  // A write that does not fit in the room left is refused whole, as NTFS
  // refuses it, rather than cut short to what fits.
  bool whole_writes_only = false;
  std::vector<std::string> created;  // every name a call created
  // Called after each close with the name of the file the handle reached:
  // what another program does meanwhile.
  std::function<void(MemoryPlatform&, const std::string&)> after_close;

  int open_handles() const { return static_cast<int>(handles_.size()); }
  // A file's whole contents, zeros past its stored bytes included.
  std::string contents(const std::string& name) const;

  SysResult list_folder(std::vector<std::string>& names) override;
  SysResult stat(const std::string& name, Links links, EntryStatus& status) override;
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

 private:
  struct Handle {
    std::string name;
    bool readable;
    bool writable;
    std::int64_t stream_position = 0;
  };

  Handle* handle_of(int handle);
  // The name of the file that `name` reaches: its alias's file, or itself.
  std::string resolved(const std::string& name) const;
  std::int64_t stored_bytes() const;
  SysResult read_file(Handle& handle, void* buffer, std::size_t count, std::int64_t offset);
  SysResult write_file(Handle& handle, const void* buffer, std::size_t count, std::int64_t offset);

  std::map<int, Handle> handles_;
};

}  // namespace orvantis::testing
