// The table of open files: one entry per file number in use.
#pragma once

#include "platform/platform.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

struct OpenFile {
  int file_number = 0;
  int handle = -1;
  bool is_device = false;  // a character device: used as a stream, without positions
  FileIdentity identity;   // the file itself, whatever name reached it
};

// The entry of `file_number`, or nullptr when nothing is open under it;
// the pointer holds until the table next changes.
OpenFile* find_open_file(int file_number);

// Whether the file `identity` is open under any number, as far as the
// system can tell: an identity that is not known is open nowhere.
bool is_open_already(const FileIdentity& identity);

// Enters `file` into the table. Where there is no room for the entry, its
// handle is closed and error 7 raised at `where`.
void enter_open_file(const OpenFile& file, ErrorLocation where);

// Frees the number of `file_number`; its handle is the caller's to close.
void forget_open_file(int file_number);

// The number of the file opened first of those still open, or 0 when none is.
int any_open_file_number();

int open_file_count();

}  // namespace orvantis
