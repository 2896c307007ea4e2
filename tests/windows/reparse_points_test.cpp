// Which reparse points count as links: only those that stand for another name
// (symbolic links and junctions). A cloud placeholder, as OneDrive keeps on
// Documents and Desktop even when the file is on the disk, is an ordinary
// file: an archive there is read, a track there is replaced. (Wine makes no
// reparse points, so the table is tested here rather than end to end.)
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/windows/reparse_points.hpp"

namespace orvantis {
namespace {

TEST(ReparsePoints, OnlyNameSurrogatesAreLinks) {
  struct Row {
    const char* what;
    DWORD attributes;
    DWORD tag;
    EntryKind kind;
  };
  const DWORD file = FILE_ATTRIBUTE_ARCHIVE;
  const DWORD folder = FILE_ATTRIBUTE_DIRECTORY;
  const DWORD reparse = FILE_ATTRIBUTE_REPARSE_POINT;
  const DWORD pinned = 0x00080000;  // FILE_ATTRIBUTE_PINNED, which mingw-w64's headers lack: kept on the disk
  for (const Row& row : {
           Row{"a plain file", file, 0, EntryKind::REGULAR},
           Row{"a read-only file", file | FILE_ATTRIBUTE_READONLY, 0, EntryKind::REGULAR},
           Row{"a folder", folder, 0, EntryKind::DIRECTORY},
           Row{"a symbolic link to a file", file | reparse, IO_REPARSE_TAG_SYMLINK, EntryKind::SYMBOLIC_LINK},
           Row{"a symbolic link to a folder", folder | reparse, IO_REPARSE_TAG_SYMLINK, EntryKind::SYMBOLIC_LINK},
           Row{"a junction", folder | reparse, IO_REPARSE_TAG_MOUNT_POINT, EntryKind::SYMBOLIC_LINK},
           Row{"a cloud placeholder", file | reparse, IO_REPARSE_TAG_CLOUD, EntryKind::REGULAR},
           Row{"a cloud placeholder, fully on the disk", file | reparse | pinned, IO_REPARSE_TAG_CLOUD_3,
               EntryKind::REGULAR},
           Row{"a cloud folder", folder | reparse, IO_REPARSE_TAG_CLOUD_6, EntryKind::DIRECTORY},
           Row{"a deduplicated file", file | reparse, IO_REPARSE_TAG_DEDUP, EntryKind::REGULAR},
           Row{"a compressed system file", file | reparse, IO_REPARSE_TAG_WOF, EntryKind::REGULAR},
           Row{"a tiered storage file", file | reparse, IO_REPARSE_TAG_HSM2, EntryKind::REGULAR},
           Row{"a reparse point whose tag cannot be read", file | reparse, 0, EntryKind::REGULAR},
       }) {
    EXPECT_EQ(windows_entry_kind(row.attributes, row.tag), row.kind) << row.what;
  }
}

}  // namespace
}  // namespace orvantis
