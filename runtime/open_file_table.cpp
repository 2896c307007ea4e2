// The table of open files.
#include "runtime/open_file_table.hpp"

#include <algorithm>
#include <new>
#include <vector>

#include "runtime/messages.hpp"

namespace orvantis {

namespace {
// Keeps the open files in the order they were entered, searched linearly by number or identity.
// Entries hold the system handle but removing one does not close it.
std::vector<OpenFile> open_files;
}

OpenFile* find_open_file(int file_number) {
  for (OpenFile& file : open_files) {
    if (file.file_number == file_number) return &file;
  }
  return nullptr;
}

bool is_open_already(const FileIdentity& identity) {
  return std::any_of(open_files.begin(), open_files.end(),
                     [&](const OpenFile& file) { return file.identity.is_same_file(identity); });
}

void enter_open_file(const OpenFile& file, ErrorLocation where) {
  try {
    open_files.push_back(file);
  } catch (const std::bad_alloc&) {
    // The failed push_back left the table unchanged, so no entry would remain to close this handle
    // by; it must go before the error is raised.
    platform().close(file.handle);
    raise_run_error(ERROR_OUT_OF_MEMORY, where);
  }
}

void forget_open_file(int file_number) {
  // The remaining entries keep their order, which any_open_file_number relies on; an unknown
  // number changes nothing.
  std::erase_if(open_files, [&](const OpenFile& file) { return file.file_number == file_number; });
}

int any_open_file_number() { return open_files.empty() ? 0 : open_files.front().file_number; }

int open_file_count() { return static_cast<int>(open_files.size()); }

}  // namespace orvantis
