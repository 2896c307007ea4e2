// The refusals that a POSIX system gives, in its errno values, through the
// real file layer.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/file_layer_steps.hpp"
#include "support/temp_folder.hpp"

namespace orvantis::testing {
namespace {

// Each refusal that the system gives maps to one run-time error, per kind of
// call: the failure table as far as Linux can produce it. It drives the real
// layer with the refusal injected. (52, 55, 63 and 64 need no refusal: see
// file_layer_test.cpp. "Out of memory" for the table of open files cannot be
// brought about from outside.)
TEST_F(FileLayer, RefusalsBecomeRunTimeErrors) {
  using Row = RefusedStep;
  folder_.write("HERE.BIN", "here");
  TempFolder elsewhere;
  elsewhere.write("OTHER", "other");
  std::filesystem::create_hard_link(elsewhere / "OTHER", folder_ / "LINKED.BIN");
  // The steps of an open of an existing file: stat and list_folder (finding
  // the entry), stat (read-only check), open. Of a create: the same two, stat,
  // open, fstat, close. A replace of an existing file opens it, checks it (fstat),
  // cuts it (ftruncate) or, with other names, removes it (unlink).
  for (const Row& row : {
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ENOTDIR, 76},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EIO, 57},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ENXIO, 68},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ENODEV, 68},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EAGAIN, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ETXTBSY, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EMFILE, 75},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EISDIR, 75},
           Row{Step::CREATE, Call::OPEN, 1, ENOSPC, 67},
           Row{Step::CREATE, Call::OPEN, 1, EDQUOT, 67},
           Row{Step::CREATE, Call::OPEN, 1, EROFS, 70},
           Row{Step::CREATE, Call::OPEN, 1, EACCES, 75},
           Row{Step::CREATE, Call::OPEN, 1, ENOENT, 53},
           Row{Step::CREATE, Call::OPEN, 1, EIO, 57},
           Row{Step::CREATE, Call::OPEN, 2, ENOENT, 53},
           Row{Step::CREATE, Call::OPEN, 2, ENOTDIR, 75},
           Row{Step::CREATE, Call::OPEN, 1, ENAMETOOLONG, 64},
           Row{Step::OPEN_EXISTING, Call::FSTAT, 1, EBADF, 57},
           Row{Step::READ, Call::PREAD, 1, EIO, 57},
           Row{Step::READ, Call::PREAD, 1, EAGAIN, 70},
           Row{Step::READ, Call::PREAD, 1, EACCES, 75},
           Row{Step::READ, Call::PREAD, 1, EISDIR, 75},
           Row{Step::WRITE, Call::PWRITE, 1, EDQUOT, 61, FaultPlan::FROM_THEN_ON},
           Row{Step::WRITE, Call::PWRITE, 1, EROFS, 70},
           Row{Step::WRITE, Call::PWRITE, 1, EIO, 57},
           Row{Step::WRITE, Call::PWRITE, 1, EBADF, 75},
           Row{Step::READ, Call::PREAD, 1, ENOMEDIUM, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EMEDIUMTYPE, 72},
           Row{Step::CLOSE, Call::CLOSE, 1, EIO, 57},
           Row{Step::CLOSE, Call::CLOSE, 1, EINTR, 75},
           Row{Step::CLOSE, Call::CLOSE, 1, ENOSPC, 75},
           Row{Step::CREATE, Call::FSTAT, 1, EIO, 57},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, EIO, 57},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, EPERM, 75},
           Row{Step::REPLACE, Call::OPEN, 1, ENXIO, 68},
           Row{Step::REPLACE_LINKED, Call::UNLINK, 1, EROFS, 70},
           Row{Step::REPLACE_LINKED, Call::UNLINK, 1, ENOSPC, 67},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, ENOSPC, 67},
           Row{Step::REPLACE_LINKED, Call::UNLINK, 1, EACCES, 75},
           Row{Step::REPLACE_LINKED, Call::UNLINK, 1, EBUSY, 75},
           Row{Step::REPLACE_LINKED, Call::OPEN, 2, EEXIST, 75},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EFBIG, 75},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ENOMEDIUM, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EACCES, 75, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, EPERM, 75, FaultPlan::FROM_THEN_ON},
           Row{Step::CLOSE, Call::CLOSE, 1, EDQUOT, 75},
           Row{Step::WRITE, Call::PWRITE, 1, ENXIO, 68},
       }) {
    expect_refused(row, ErrorDomain::ERRNO);
    EXPECT_EQ(elsewhere.read("OTHER"), "other");
  }
  // An existing file on a read-only file system still opens, for reading.
  system_.fail({Call::OPEN, 1, EROFS, 2});  // read-write and write-only
  ASSERT_FALSE(run([&] {
    open_binary("HERE.BIN", 1, false);
    EXPECT_EQ(read(1, 1, 4), bytes_of("here"));
  }));
}

}  // namespace
}  // namespace orvantis::testing
