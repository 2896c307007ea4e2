// The track export where only POSIX systems can show it: the permissions of
// a new track, a character device under a track's name, and the refusals of
// Linux's kernel copy.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "extraction/archive_walk.hpp"
#include "runtime/messages.hpp"
#include "support/export_fixtures.hpp"
#include "support/report_lines.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

// A new track may be read and written by everyone the file mask lets, and
// run by no one.
TEST_F(ExportInProcess, NewTrackTakesReadAndWriteFromTheFileMask) {
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add("GMID", "ONE", "MThd1").build());
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    std::filesystem::remove(folder_ / "ONE.MID");
    mode_t before = ::umask(mask);
    std::optional<int> status = run_walk();
    ::umask(before);
    ASSERT_EQ(status, 0);
    struct stat made {};
    ASSERT_EQ(::stat((folder_ / "ONE.MID").c_str(), &made), 0);
    EXPECT_EQ(made.st_mode & 07777, 0666 & ~mask);
  }
}

TEST_F(ExportInProcess, CharacterDeviceUnderATrackNameIsWrittenAsAStream) {
  if (::mknod((folder_ / "NULL.MID").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a character device here: " << std::strerror(errno);
  }
  folder_.write("ORVANTIS.LFD", ArchiveBuilder().add_with_length("GMID", "null", "MThd", 100000).build());
  ASSERT_EQ(run_walk(), 0);
  EXPECT_EQ(system_.calls_of(Call::PWRITE), 0);    // no positions on a device
  EXPECT_GE(system_.calls_of(Call::WRITE), 2);     // the data, then the zero tail written out
  EXPECT_EQ(system_.calls_of(Call::FTRUNCATE), 0);
}

// An archive with a music resource whose "MThd" starts a page of the
// archive, so that the kernel copies it, then a second one.
class KernelCopy : public InFolder {
 protected:
  KernelCopy() {
    folder_.write("ORVANTIS.LFD", ArchiveBuilder()
                                      .add("GMID", "PAGE", std::string(4096 - 544, 'j') + track_)
                                      .add("GMID", "NEXT", "MThd-next")
                                      .build());
  }
  const std::string track_ = "MThd" + std::string(5000, 'k');
};

TEST_F(KernelCopy, RefusalsPartWay) {
#ifdef ORVANTIS_PORTABLE_POSIX
  GTEST_SKIP() << "the portable build has no kernel copy to refuse";
#endif
  // The fourth kernel copy is refused: where the kernel cannot copy for this
  // pair of files, or finds no room for the whole copy, the buffer takes over
  // (and would meet a full disk itself); any other refusal ends the run with
  // the three copied blocks kept.
  struct Case {
    int error;
    int run_error;  // 0: the buffer takes over
  };
  for (const Case& c : {Case{EXDEV, 0}, Case{EINVAL, 0}, Case{ENOSYS, 0}, Case{EOPNOTSUPP, 0}, Case{EBADF, 0},
                        Case{EPERM, 0}, Case{ENOSPC, 0}, Case{EDQUOT, 0}, Case{EFBIG, 0}, Case{EIO, 57},
                        Case{EROFS, 70}}) {
    SCOPED_TRACE(std::strerror(c.error));
    for (const char* track : {"PAGE.MID", "NEXT.MID"}) std::filesystem::remove(folder_ / track);
    system_.max_transfer = 1000;
    system_.fail({Call::COPY_FILE_RANGE, 4, c.error, c.run_error == 0 ? FaultPlan::FROM_THEN_ON : FaultPlan::ONCE});
    std::optional<int> status = run_walk();
    EXPECT_GE(system_.calls_of(Call::COPY_FILE_RANGE), 4);
    if (c.run_error == 0) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(folder_.read("PAGE.MID"), track_);
      EXPECT_EQ(folder_.read("NEXT.MID"), "MThd-next");
    } else {
      EXPECT_EQ(status, 2);
      std::string message(message_text(error_message_number(c.run_error)));
      EXPECT_NE(system_.standard_output.find(error_lines(message, "0003:0002")), std::string::npos);
      EXPECT_EQ(folder_.read("PAGE.MID"), track_.substr(0, 3000));
      EXPECT_FALSE(std::filesystem::exists(folder_ / "NEXT.MID"));
    }
    EXPECT_EQ(open_file_count(), 0);
  }
}

}  // namespace
}  // namespace orvantis::testing
