// The file layer on a real temporary folder.
#include <cerrno>
#include <filesystem>

#include "extraction/resource_header.hpp"
#include "platform/windows/windows_error_codes.hpp"
#include "support/file_layer_steps.hpp"
#include "support/links.hpp"

namespace orvantis {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::Call;
using testing::FaultPlan;
using testing::FileLayer;
using testing::RefusedStep;
using testing::Step;
TEST(FileNames, ChecksOfOpenBinary) {
  struct Case {
    std::string name;
    int error;
  };
  for (const Case& c : {
           Case{"", 52},           Case{".MID", 64},         Case{"A.B.MID", 64},   Case{"A\\B.MID", 64},
           Case{"A/B.MID", 64},    Case{"C:X.MID", 64},      Case{"A*.MID", 64},    Case{"A?.MID", 64},
           Case{"A\x1f.MID", 64},  Case{std::string("A\0.MID", 6), 64},             Case{"A\".MID", 64},
           Case{"A+.MID", 64},     Case{"A,.MID", 64},       Case{"A;.MID", 64},    Case{"A<.MID", 64},
           Case{"A=.MID", 64},     Case{"A>.MID", 64},       Case{"A[.MID", 64},    Case{"A].MID", 64},
           Case{"A|.MID", 64},     Case{"..", 64},           Case{"  LEAD.MID", 0}, Case{"IN NER.MID", 0},
           Case{"\x80\xff.MID", 0}, Case{"NOEXT", 0},        Case{"orvantis.lfd", 0}, Case{"A-B_C~!.MID", 0},
       }) {
    EXPECT_EQ(orvantis::file_name_error(c.name), c.error) << c.name;
  }
}

// The open raises what the name check gives, then checks the file number,
// before it touches the folder.
TEST_F(FileLayer, RefusedNamesAndNumbers) {
  struct Case {
    std::string name;
    int number;
    int error;
  };
  for (const Case& c : {Case{".MID", 2, 64}, Case{"", 2, 52}, Case{"A.MID", 0, 52}, Case{"A.MID", 256, 52},
                        Case{".MID", 0, 64}}) {
    SCOPED_TRACE(c.name + " as file " + std::to_string(c.number));
    expect_error(c.error, [&] { open_binary(c.name, c.number, true); });
  }
  EXPECT_TRUE(folder_.files().empty());
  // The highest number is a file's like the lowest.
  ASSERT_FALSE(run([] {
    open_binary("A.MID", 255, true);
    close_file(255);
    open_binary("A.MID", 1, true);
    close_file(1);
  }));
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"A.MID", ""}}));
}

TEST_F(FileLayer, ReadsPastTheEndAreZeroFilled) {
  folder_.write("ARCHIVE.LFD", std::string("RMAPresource\x00\x02", 14));
  ASSERT_FALSE(run([&] {
    open_binary("archive.lfd", 1, false);
    EXPECT_EQ(read(1, 1, 12), bytes_of("RMAPresource"));
    EXPECT_EQ(read(1, 13, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(decode_int32(std::span<const unsigned char, 4>(read(1, 13, 4).data(), 4)), 512);
    EXPECT_EQ(read(1, 15, 3), (Bytes{0, 0, 0}));
    EXPECT_EQ(read(1, 2147483647, 2), (Bytes{0, 0}));
  }));
}

// A stamp tells the file's length and changes with a write; a number with no
// file open under it (never opened, or closed again) is refused with 52, and
// a status the system cannot give with 57.
TEST_F(FileLayer, StampOfAnOpenFileAndOfAFreeNumber) {
  folder_.write("A.BIN", "12345");
  ASSERT_FALSE(run([&] {
    open_binary("A.BIN", 1, false);
    const FileStamp before = file_stamp(1);
    EXPECT_EQ(before.length, 5);
    write_at(1, 9, bytes_of("x"));
    EXPECT_EQ(file_stamp(1).length, 9);
    close_file(1);
  }));
  expect_error(52, [] { (void)file_stamp(1); });
  expect_error(52, [] { (void)file_stamp(2); });
  expect_error(52, [] {
    open_binary("A.BIN", 3, false);
    close_file(3);
    (void)file_stamp(3);
  });
  system_.fail({Call::FSTAT, 2, EIO});  // the open's own look at the handle is the first
  expect_error(57, [] {
    open_binary("A.BIN", 4, false);
    (void)file_stamp(4);
  });
}

TEST(ResourceHeaderBytes, LittleEndianSigned) {
  const unsigned char a[4] = {0x01, 0x02, 0x03, 0x04};
  const unsigned char b[4] = {0x01, 0x02, 0x00, 0x00};
  const unsigned char c[4] = {0xF0, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(decode_int32(a), 0x04030201);
  EXPECT_EQ(decode_int32(b), 513);
  EXPECT_EQ(decode_int32(c), -16);
  EXPECT_EQ(wrapping_add(2147483647, 1), -2147483647 - 1);
}

TEST_F(FileLayer, MissingFileIsCreatedEmptyInCapitals) {
  ASSERT_FALSE(run([] {
    open_binary("orvantis.lfd", 1, false);
    close_file(1);
  }));
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"ORVANTIS.LFD", ""}}));
}

TEST_F(FileLayer, LetterCaseDoesNotMatterWhenOpening) {
  folder_.write("Orvantis.Lfd", "mixed");
  if (folder_.ignores_letter_case()) {
    // One file, whatever the spelling: the file system itself ignores case.
    ASSERT_FALSE(run([&] {
      open_binary("orvantis.lfd", 1, false);
      EXPECT_EQ(read(1, 1, 5), bytes_of("mixed"));
    }));
    EXPECT_EQ(folder_.files().size(), 1u);
  } else {
    folder_.write("orvantis.LFD", "second");
    ASSERT_FALSE(run([&] {
      open_binary("orvantis.lfd", 1, false);  // no exact spelling: first in byte order
      EXPECT_EQ(read(1, 1, 5), bytes_of("mixed"));
    }));
    folder_.write("orvantis.lfd", "exact");
    ASSERT_FALSE(run([&] {
      open_binary("orvantis.lfd", 1, false);
      EXPECT_EQ(read(1, 1, 5), bytes_of("exact"));
    }));
    EXPECT_EQ(folder_.files().size(), 3u);
  }
}

TEST_F(FileLayer, FolderThatCannotBeListedNeverCostsTheArchiveItsBytes) {
  folder_.write("ORVANTIS.LFD", "all of it");
  system_.fail({Call::LIST_FOLDER, 1, EIO});  // the case-blind match finds nothing
  ASSERT_FALSE(run([&] {
    open_binary("orvantis.lfd", 1, false);
    EXPECT_EQ(read(1, 1, 9), bytes_of("all of it"));
  }));
  EXPECT_EQ(folder_.read("ORVANTIS.LFD"), "all of it");
}

TEST_F(FileLayer, ReplaceCutsTheMatchingFileWhateverItsCase) {
  folder_.write("song.mid", "older and longer");
  ASSERT_FALSE(run([&] {
    open_binary("SONG.MID", 2, true);
    write_at(2, 1, bytes_of("new"));
    close_file(2);
  }));
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"song.mid", "new"}}));
}

TEST_F(FileLayer, WritesOverwriteAndExtend) {
  folder_.write("TEN.BIN", "0123456789");
  ASSERT_FALSE(run([&] {
    open_binary("TEN.BIN", 1, false);
    write_at(1, 1, bytes_of("abc"));
    write_at(1, 11, bytes_of("XY"));  // just after the last byte
    close_file(1);
  }));
  EXPECT_EQ(folder_.read("TEN.BIN"), "abc3456789XY");

  ASSERT_FALSE(run([&] {
    open_binary("TEN.BIN", 1, true);
    write_at(1, 1, bytes_of("abc"));
    close_file(1);
  }));
  EXPECT_EQ(folder_.read("TEN.BIN"), "abc");
}

TEST_F(FileLayer, PositionIsCheckedBeforeTheFileNumber) {
  expect_error(63, [&] { read(9, 0, 1); });
  expect_error(63, [&] { read(9, -5, 1); });
  expect_error(63, [&] { write_at(9, 0, bytes_of("x")); });
  expect_error(52, [&] { read(9, 1, 1); });
  expect_error(52, [&] { write_at(9, 1, bytes_of("x")); });
}

TEST_F(FileLayer, ZeroByteTransfersMakeOnlyTheChecks) {
  folder_.write("A.BIN", "abc");
  ASSERT_FALSE(run([&] {
    open_binary("A.BIN", 1, false);
    int reads = system_.calls_of(Call::PREAD);
    read(1, 100, 0);
    write_at(1, 100, {});
    EXPECT_EQ(system_.calls_of(Call::PREAD) + system_.calls_of(Call::PWRITE), reads);
  }));
  EXPECT_EQ(folder_.read("A.BIN"), "abc");
  expect_error(63, [&] { read(1, 0, 0); });
}

TEST_F(FileLayer, NumberAlreadyOpenIsRefusedAndTheFileStaysOpen) {
  folder_.write("A.BIN", "first");
  expect_error(55, [&] {
    open_binary("A.BIN", 1, false);
    open_binary("B.BIN", 1, false);
  });
  EXPECT_FALSE(std::filesystem::exists(folder_ / "B.BIN"));
  EXPECT_EQ(open_file_count(), 0);  // the error's end closed it
}

TEST_F(FileLayer, ClosingAFreeNumberDoesNothing) {
  ASSERT_FALSE(run([&] {
    close_file(7);
    open_binary("A.BIN", 7, false);
    close_file(7);
    close_file(7);
    open_binary("A.BIN", 7, false);  // the number is free again
    EXPECT_EQ(open_file_count(), 1);
  }));
}

TEST_F(FileLayer, SameFileUnderTwoNumbers) {
  folder_.write("A.BIN", "abcd");
  ASSERT_FALSE(run([&] {
    open_binary("A.BIN", 1, false);
    open_binary("a.bin", 2, false);
    write_at(2, 2, bytes_of("Z"));
    EXPECT_EQ(read(1, 1, 4), bytes_of("aZcd"));  // nothing is cached
  }));
}

TEST_F(FileLayer, ReplaceRefusesAFileOpenUnderAnotherNumber) {
  folder_.write("A.BIN", "abcd");
  std::filesystem::create_hard_link(folder_ / "A.BIN", folder_ / "B.BIN");
  expect_error(75, [&] {
    open_binary("A.BIN", 1, false);
    open_binary("b.bin", 2, true);
  });
  EXPECT_EQ(folder_.read("A.BIN"), "abcd");
}

TEST_F(FileLayer, NameChangedBetweenTheCreateAndTheSecondOpen) {
  // Just before the second open of a new file, another process removes it,
  // or makes the name a link to a file outside the folder.
  testing::TempFolder elsewhere;
  struct Case {
    const char* what;
    bool replace;
    bool link_elsewhere;
    int error;
  };
  for (const Case& c : {Case{"removed, without replace", false, false, 53}, Case{"removed, with replace", true, false, 53},
                        Case{"linked elsewhere, with replace", true, true, 75}}) {
    SCOPED_TRACE(c.what);
    elsewhere.write("OTHER", "other");
    int opens = 0;
    system_.before_call = [&](Call call, const std::string& name) {
      if (call != Call::OPEN || name != "NEW.BIN" || ++opens != 2) return;
      std::filesystem::remove(folder_ / "NEW.BIN");
      if (c.link_elsewhere) std::filesystem::create_hard_link(elsewhere / "OTHER", folder_ / "NEW.BIN");
    };
    expect_error(c.error, [&] {
      open_binary("NEW.BIN", 2, c.replace);
      write_at(2, 1, bytes_of("written"));
    });
    system_.before_call = nullptr;
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(std::filesystem::exists(folder_ / "NEW.BIN"), c.link_elsewhere);  // the second open makes nothing
    EXPECT_EQ(elsewhere.read("OTHER"), "other");
    std::filesystem::remove(folder_ / "NEW.BIN");
  }
}

TEST_F(FileLayer, ReadOnlyFileOpensForReadingOnly) {
  folder_.write("RO.BIN", "locked");
  std::filesystem::permissions(folder_ / "RO.BIN", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                                       std::filesystem::perms::others_read);
  expect_error(75, [&] {
    open_binary("RO.BIN", 1, false);
    EXPECT_EQ(read(1, 1, 6), bytes_of("locked"));
    write_at(1, 1, bytes_of("x"));
  });
  expect_error(75, [] { open_binary("RO.BIN", 2, true); });
  EXPECT_EQ(folder_.read("RO.BIN"), "locked");

  // Reached through a symbolic link, it is the file that is read-only, not
  // the link.
  if (!testing::make_symbolic_link("RO.BIN", folder_ / "ROLINK.BIN")) GTEST_SKIP() << testing::NO_SYMBOLIC_LINKS;
  expect_error(75, [&] {
    open_binary("ROLINK.BIN", 1, false);
    write_at(1, 1, bytes_of("x"));
  });
  EXPECT_EQ(folder_.read("RO.BIN"), "locked");
}

TEST_F(FileLayer, DirectoryOrLinkUnderTheNameIsRefusedWithReplace) {
  std::filesystem::create_directory(folder_ / "DIR.MID");
  expect_error(75, [] { open_binary("DIR.MID", 2, true); });

  testing::TempFolder elsewhere;
  if (!testing::make_symbolic_link(elsewhere / "TARGET", folder_ / "LINK.MID")) GTEST_SKIP() << testing::NO_SYMBOLIC_LINKS;
  expect_error(75, [] { open_binary("LINK.MID", 2, true); });
  EXPECT_TRUE(elsewhere.files().empty());
}

TEST_F(FileLayer, PartialTransfersAreCompleted) {
  system_.max_transfer = 3;
  ASSERT_FALSE(run([&] {
    open_binary("A.BIN", 1, false);
    write_at(1, 1, bytes_of("0123456789"));
    EXPECT_EQ(read(1, 2, 12), bytes_of(std::string("123456789\0\0\0", 12)));
    close_file(1);
  }));
  EXPECT_EQ(folder_.read("A.BIN"), "0123456789");
}

// A write of ten bytes in transfers of four that meets a full disk: refused
// for want of room from some transfer on, in either numbering, or taking no
// byte, the disk is full (61), the file is closed and keeps the bytes written
// before. Refused once, the write is made again in smaller pieces: the file
// gets every byte and the run goes on.
TEST_F(FileLayer, FullDiskKeepsTheBytesWrittenOrIsWrittenAgainSmaller) {
  using namespace windows_error;
  struct Case {
    const char* what;
    FaultPlan plan;
    int error;  // 0: the run goes on
    std::string kept;
  };
  constexpr auto ERRNO = ErrorDomain::ERRNO;
  constexpr auto WINDOWS = ErrorDomain::WINDOWS;
  for (const Case& c : {
           Case{"the first transfer moves nothing", {Call::PWRITE, 1, FaultPlan::NOTHING_MOVED}, 61, ""},
           Case{"ENOSPC from the second transfer on", {Call::PWRITE, 2, ENOSPC, FaultPlan::FROM_THEN_ON, ERRNO}, 61, "0123"},
           Case{"EFBIG from the second transfer on", {Call::PWRITE, 2, EFBIG, FaultPlan::FROM_THEN_ON, ERRNO}, 61, "0123"},
           Case{"DISK_FULL from the second transfer on", {Call::PWRITE, 2, DISK_FULL, FaultPlan::FROM_THEN_ON, WINDOWS}, 61, "0123"},
           Case{"HANDLE_DISK_FULL from the first transfer on", {Call::PWRITE, 1, HANDLE_DISK_FULL, FaultPlan::FROM_THEN_ON, WINDOWS}, 61, ""},
           Case{"ENOSPC once", {Call::PWRITE, 2, ENOSPC, FaultPlan::ONCE, ERRNO}, 0, "0123456789"},
           Case{"EFBIG once", {Call::PWRITE, 2, EFBIG, FaultPlan::ONCE, ERRNO}, 0, "0123456789"},
           Case{"DISK_FULL once", {Call::PWRITE, 2, DISK_FULL, FaultPlan::ONCE, WINDOWS}, 0, "0123456789"},
       }) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(folder_ / "FULL.BIN");
    system_.max_transfer = 4;
    system_.fail(c.plan);
    auto body = [] {
      open_binary("FULL.BIN", 2, true);
      write_at(2, 1, bytes_of("0123456789"));
      close_file(2);
    };
    if (c.error != 0) {
      expect_error(c.error, body);
    } else {
      ASSERT_FALSE(run(body));
    }
    EXPECT_EQ(folder_.read("FULL.BIN"), c.kept);
    EXPECT_EQ(open_file_count(), 0);
  }
}

// The same steps with the system's refusals in the numbering of Windows
// (GetLastError), whose codes are those of DOS: the table beside the errno
// one, driven through the real layer.
TEST_F(FileLayer, WindowsRefusalsBecomeRunTimeErrors) {
  using Row = RefusedStep;
  using namespace windows_error;
  folder_.write("HERE.BIN", "here");
  for (const Row& row : {
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, PATH_NOT_FOUND, 76},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, DIRECTORY, 76},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, SHARING_VIOLATION, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, LOCK_VIOLATION, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, TOO_MANY_OPEN_FILES, 75},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, BAD_UNIT, 68},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, NOT_READY, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, UNRECOGNIZED_MEDIA, 72},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, ACCESS_DENIED, 75, FaultPlan::FROM_THEN_ON},
           Row{Step::CREATE, Call::OPEN, 1, CANNOT_MAKE, 67},
           Row{Step::CREATE, Call::OPEN, 1, DISK_FULL, 67},
           Row{Step::CREATE, Call::OPEN, 1, WRITE_PROTECT, 70},
           Row{Step::CREATE, Call::OPEN, 1, ACCESS_DENIED, 75},
           Row{Step::CREATE, Call::OPEN, 1, FILE_NOT_FOUND, 53},
           Row{Step::CREATE, Call::OPEN, 2, FILE_NOT_FOUND, 53},
           Row{Step::READ, Call::PREAD, 1, CRC, 57},
           Row{Step::READ, Call::PREAD, 1, READ_FAULT, 57},
           Row{Step::READ, Call::PREAD, 1, IO_DEVICE, 57},
           Row{Step::READ, Call::PREAD, 1, LOCK_VIOLATION, 70},
           Row{Step::WRITE, Call::PWRITE, 1, DISK_QUOTA_EXCEEDED, 61, FaultPlan::FROM_THEN_ON},
           Row{Step::WRITE, Call::PWRITE, 1, FILE_TOO_LARGE, 61, FaultPlan::FROM_THEN_ON},
           Row{Step::WRITE, Call::PWRITE, 1, WRITE_PROTECT, 70},
           Row{Step::WRITE, Call::PWRITE, 1, OUT_OF_PAPER, 27},
           Row{Step::WRITE, Call::PWRITE, 1, WRITE_FAULT, 25},
           Row{Step::WRITE, Call::PWRITE, 1, GEN_FAILURE, 57},
           Row{Step::WRITE, Call::PWRITE, 1, ACCESS_DENIED, 75},
           Row{Step::CLOSE, Call::CLOSE, 1, GEN_FAILURE, 57},
           Row{Step::CLOSE, Call::CLOSE, 1, DISK_FULL, 75},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, WRITE_PROTECT, 70},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, CANNOT_MAKE, 67},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, DEVICE_NOT_CONNECTED, 71},
           Row{Step::READ, Call::PREAD, 1, DEVICE_NOT_CONNECTED, 71},
           Row{Step::WRITE, Call::PWRITE, 1, NO_SUCH_DEVICE, 71},
           Row{Step::READ, Call::PREAD, 1, DEVICE_HARDWARE_ERROR, 57},
           Row{Step::WRITE, Call::PWRITE, 1, FILE_INVALID, 57},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, USER_MAPPED_FILE, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::CREATE, Call::OPEN, 1, USER_MAPPED_FILE, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, NETNAME_DELETED, 71},
           Row{Step::READ, Call::PREAD, 1, NETWORK_UNREACHABLE, 71},
           Row{Step::WRITE, Call::PWRITE, 1, SEM_TIMEOUT, 71},
           Row{Step::READ, Call::PREAD, 1, UNEXP_NET_ERR, 57},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, BAD_NETPATH, 76},
           Row{Step::CREATE, Call::OPEN, 1, BAD_NETPATH, 75},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_PROVIDER_NOT_RUNNING, 68},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_UNSUCCESSFUL, 57},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_PROPERTY_CORRUPT, 57},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_PROVIDER_TERMINATED, 68},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_NETWORK_UNAVAILABLE, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_NETWORK_UNAVAILABLE, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_ACCESS_DENIED, 75, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_AUTHENTICATION_FAILED, 68},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_AUTHENTICATION_FAILED, 68},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_REQUEST_ABORTED, 57},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_REQUEST_ABORTED, 57},
           Row{Step::READ, Call::PREAD, 1, CLOUD_FILE_REQUEST_CANCELED, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_REQUEST_CANCELED, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, NETWORK_ACCESS_DENIED, 75, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, BAD_NET_NAME, 76},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, CLOUD_FILE_IN_USE, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::READ, Call::PREAD, 1, VIRUS_DELETED, 70},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, VIRUS_INFECTED, 70},
           Row{Step::READ, Call::PREAD, 1, VIRUS_INFECTED, 70},
           Row{Step::CREATE, Call::OPEN, 1, FILENAME_EXCED_RANGE, 64},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, DELETE_PENDING, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::REPLACE, Call::FTRUNCATE, 1, DELETE_PENDING, 70, FaultPlan::FROM_THEN_ON},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, NO_MEDIA_IN_DRIVE, 71},  // a drive without its medium
           Row{Step::READ, Call::PREAD, 1, NO_MEDIA_IN_DRIVE, 71},
           Row{Step::CREATE, Call::OPEN, 1, NO_MEDIA_IN_DRIVE, 71},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, INVALID_DRIVE, 76},  // a drive letter nothing stands under
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, NOT_DOS_DISK, 72},
           Row{Step::READ, Call::PREAD, 1, NOT_DOS_DISK, 72},
           Row{Step::READ, Call::PREAD, 1, SECTOR_NOT_FOUND, 57},
           Row{Step::WRITE, Call::PWRITE, 1, SECTOR_NOT_FOUND, 57},
           Row{Step::OPEN_EXISTING, Call::OPEN, 1, DEV_NOT_EXIST, 68},
           Row{Step::WRITE, Call::PWRITE, 1, DEV_NOT_EXIST, 68},
       }) {
    expect_refused(row, ErrorDomain::WINDOWS);
  }
  // A write-protected disk still opens an existing file, for reading.
  system_.fail({Call::OPEN, 1, WRITE_PROTECT, 2, ErrorDomain::WINDOWS});
  ASSERT_FALSE(run([&] {
    open_binary("HERE.BIN", 1, false);
    EXPECT_EQ(read(1, 1, 4), bytes_of("here"));
  }));
}

// Where the system answers for a name, a track is first made as a new file
// only; an entry already there is said with "already exists" or, as
// Windows' CreateFile says it, with "file exists": either way the entry is
// looked up and, being the track's own file, emptied and written anew.
TEST_F(FileLayer, ExistingEntryUnderANewOnlyCreateIsReplaced) {
  for (auto [domain, code] : {std::pair{ErrorDomain::WINDOWS, windows_error::FILE_EXISTS},
                              std::pair{ErrorDomain::WINDOWS, windows_error::ALREADY_EXISTS},
                              std::pair{ErrorDomain::ERRNO, EEXIST}}) {
    SCOPED_TRACE(code);
    system_.looks_up_names = true;
    system_.letter_case_ignored = true;
    folder_.write("HERE.BIN", "here");
    system_.fail({Call::OPEN, 1, code, FaultPlan::ONCE, domain});
    ASSERT_FALSE(run([&] {
      open_binary("HERE.BIN", 1, true);
      write_at(1, 1, bytes_of("new"));
      close_file(1);
    }));
    EXPECT_EQ(folder_.read("HERE.BIN"), "new");
    EXPECT_EQ(open_file_count(), 0);
  }
}

// Where the folder cannot be listed, a name that reaches a file may be only
// an alias of it: a replacing open refuses it, and nothing is cut; the file
// can still be read under the name.
TEST_F(FileLayer, UnlistedFolderNeverTrustsATracksName) {
  folder_.write("HERE.BIN", "here");
  system_.fail({Call::LIST_FOLDER, 1, EACCES, FaultPlan::FROM_THEN_ON});
  expect_error(75, [] { open_binary("HERE.BIN", 2, true); });
  EXPECT_EQ(folder_.read("HERE.BIN"), "here");
  ASSERT_FALSE(run([&] {
    open_binary("HERE.BIN", 1, false);
    EXPECT_EQ(read(1, 1, 4), bytes_of("here"));
  }));
}

// Where the system has said that nothing stands under a track's name (as
// Windows answers for a name), the track is made only as a new file: an
// entry that someone puts there meanwhile is refused, never cut.
TEST_F(FileLayer, EntryThatAppearsAfterTheSystemSaidNothingIsNeverCut) {
  system_.looks_up_names = true;
  bool appeared = false;
  system_.before_call = [&](Call call, const std::string& name) {
    if (appeared || call != Call::OPEN || name != "NEW.MID") return;
    appeared = true;
    folder_.write("NEW.MID", "someone else's");
  };
  expect_error(75, [] { open_binary("new.mid", 2, true); });
  system_.before_call = nullptr;
  EXPECT_TRUE(appeared);
  EXPECT_EQ(folder_.read("NEW.MID"), "someone else's");
  EXPECT_EQ(open_file_count(), 0);
}

// A name that the system says is only another file's alias (a short name) is
// no track's file: a replacing open refuses it and makes nothing.
TEST_F(FileLayer, NameThatTheSystemCallsAnAliasIsRefusedForReplacing) {
  system_.looks_up_names = true;
  system_.alias_names = {"MYSONG~1.MID"};
  folder_.write("My Song Collection.mid", "the user's song");
  expect_error(75, [] { open_binary("mysong~1.mid", 2, true); });
  EXPECT_EQ(folder_.files(), (std::map<std::string, std::string>{{"My Song Collection.mid", "the user's song"}}));
  EXPECT_EQ(open_file_count(), 0);
}

// A file that another program holds for a moment (a virus scanner, an
// indexer) is waited out on the open and the cut, for two seconds of tries;
// held for longer it is "Permission denied".
TEST_F(FileLayer, FileHeldForAMomentIsWaitedOut) {
  using namespace windows_error;
  for (auto [call, code] : {std::pair{Call::OPEN, SHARING_VIOLATION}, std::pair{Call::OPEN, USER_MAPPED_FILE},
                            std::pair{Call::FTRUNCATE, LOCK_VIOLATION}, std::pair{Call::OPEN, DELETE_PENDING},
                            std::pair{Call::OPEN, CLOUD_FILE_IN_USE}}) {
    SCOPED_TRACE(call_name(call) + " held with " + std::to_string(code));
    folder_.write("HERE.BIN", "here");
    system_.fail({call, 1, code, 30, ErrorDomain::WINDOWS});
    ASSERT_FALSE(run([] {
      open_binary("HERE.BIN", 1, true);
      close_file(1);
    }));
    EXPECT_EQ(folder_.read("HERE.BIN"), "");
  }
  folder_.write("HERE.BIN", "here");
  system_.fail({Call::OPEN, 1, USER_MAPPED_FILE, FaultPlan::FROM_THEN_ON, ErrorDomain::WINDOWS});
  const std::int64_t slept = system_.slept_milliseconds;
  expect_error(70, [] { open_binary("HERE.BIN", 1, true); });
  EXPECT_EQ(system_.slept_milliseconds - slept, 2000);
  EXPECT_EQ(folder_.read("HERE.BIN"), "here");
}

// A replacing open makes or empties the file, then opens it again: another
// program that holds the file for a moment in between (a scanner looks at a
// file just made) is waited out at the second open too.
TEST_F(FileLayer, SecondOpenOfAReplacingOpenWaitsOutAHolder) {
  using namespace windows_error;
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing file" : "a new file");
    folder_.clear();
    if (existing) folder_.write("HERE.BIN", "here");
    const int opens = system_.calls_of(Call::OPEN);
    const std::int64_t slept = system_.slept_milliseconds;
    system_.fail({Call::OPEN, 2, SHARING_VIOLATION, 5, ErrorDomain::WINDOWS});
    ASSERT_FALSE(run([&] {
      open_binary("HERE.BIN", 1, true);
      write_at(1, 1, bytes_of("new"));
      close_file(1);
    }));
    EXPECT_EQ(system_.calls_of(Call::OPEN) - opens, 7);
    EXPECT_EQ(system_.slept_milliseconds - slept, 5 * 50);
    EXPECT_EQ(folder_.read("HERE.BIN"), "new");
  }
}

// A file that another program reads, letting others read it but not write
// it, opens for reading at once without a replacing open: the archive is
// never written. Only a refusal of reading too is waited out, and a
// replacing open still waits for the holder.
TEST_F(FileLayer, FileHeldAgainstWritersOpensForReadingAtOnce) {
  using namespace windows_error;
  folder_.write("HERE.BIN", "here");
  struct Case {
    const char* what;
    FaultPlan plan;
    int opens;
    std::int64_t waited;
  };
  for (const Case& c : {
           Case{"held against writers", {Call::OPEN, 1, SHARING_VIOLATION, 1, ErrorDomain::WINDOWS}, 2, 0},
           Case{"held against readers for a moment", {Call::OPEN, 1, SHARING_VIOLATION, 6, ErrorDomain::WINDOWS}, 7,
                5 * 50},
           Case{"locked against writers (POSIX)", {Call::OPEN, 1, ETXTBSY}, 2, 0},
       }) {
    SCOPED_TRACE(c.what);
    const int opens = system_.calls_of(Call::OPEN);
    const std::int64_t slept = system_.slept_milliseconds;
    system_.fail(c.plan);
    ASSERT_FALSE(run([&] {
      open_binary("HERE.BIN", 1, false);
      EXPECT_EQ(read(1, 1, 4), bytes_of("here"));
    }));
    EXPECT_EQ(system_.calls_of(Call::OPEN) - opens, c.opens);
    EXPECT_EQ(system_.slept_milliseconds - slept, c.waited);
  }
  // Still held from then on: refused after the wait, as a file held by
  // another program is.
  system_.fail({Call::OPEN, 1, SHARING_VIOLATION, FaultPlan::FROM_THEN_ON, ErrorDomain::WINDOWS});
  const std::int64_t slept = system_.slept_milliseconds;
  expect_error(70, [] { open_binary("HERE.BIN", 1, false); });
  EXPECT_EQ(system_.slept_milliseconds - slept, 2000);
}

// Where the system takes a name for one of its devices (Windows), an open of
// that name is refused as a bad name, and nothing reaches a device or the
// folder; names that only look alike are files.
TEST_F(FileLayer, DeviceNamesAreRefusedAsBadNames) {
  system_.windows_device_names = true;
  for (const char* name : {"CON", "con.mid", "Nul.MID", "PRN.TXT", "AUX", "COM1.MID", "com9", "LPT1.X", "lpt9.mid",
                           "CON .MID", "NUL  ", "CONIN$", "conout$", "CONIN$ .", "conout$.", "COM\xFD.MID", "AUX.",
                           "LPT3.MID "}) {
    SCOPED_TRACE(name);
    for (bool replace : {false, true}) expect_error(64, [&] { open_binary(name, 2, replace); });
  }
  EXPECT_TRUE(folder_.files().empty());
  EXPECT_EQ(system_.calls_of(Call::OPEN), 0);
  for (const char* name : {"CONSOLE.MID", "COM10.MID", "COM0.MID", "LPT.MID", "NULL.MID", "ACON.MID", "CONIN.MID",
                           "XCON", "PRN1.MID", "COM1X.MID", " CON.MID", " .MID"}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(run([&] {
      open_binary(name, 2, true);
      close_file(2);
    }));
  }
  EXPECT_EQ(folder_.files().size(), 12u);
}

}  // namespace
}  // namespace orvantis
