// The transfers of the file layer: positioned reads with zero-fill, writes
// that keep every byte that fits, and the copy from file to file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/open_file_table.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

// Reads buffer.size() bytes of `file` at the 0-based `offset`, zero-filling
// from where the file ends; gives the number of bytes read before the end.
std::size_t transfer_in(const OpenFile& file, std::int64_t offset, std::span<unsigned char> buffer,
                        ErrorLocation where);

// Writes all of `bytes` into `file` at the 0-based `offset`. A full disk
// closes the file and frees its number, then raises 61 (57 on a device);
// every byte that fitted stays.
void transfer_out(const OpenFile& file, std::int64_t offset, std::span<const unsigned char> bytes,
                  ErrorLocation where);

// Copies `count` bytes of `source` from the 0-based `from_offset` into
// `target` at `to_offset`, as copy_between describes. Where the copy goes
// through a buffer, the source's refusals are raised at `read_where` and the
// target's at `write_where`; a refusal of the system's own copy, which does
// not say which of the two refused, is raised at `write_where`.
void copy_bytes(const OpenFile& source, std::int64_t from_offset, const OpenFile& target, std::int64_t to_offset,
                std::int64_t count, ErrorLocation read_where, ErrorLocation write_where);

}  // namespace orvantis
