// The fault sweep: every platform call of a small run is made to fail in
// turn, once and from then on, with each errno it can really return, and
// again with each Windows system error code. Every fault must be noticed:
// the run ends with a well-formed report of an error that the code can give,
// after a prefix of the good report, leaves no descriptor open, keeps the
// archive as it was, and keeps every track finished before the failure as the
// good run wrote it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/windows/windows_error_codes.hpp"
#include "runtime/messages.hpp"
#include "support/memory_platform.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

bool is_write(Call call) {
  return call == Call::PWRITE || call == Call::WRITE || call == Call::COPY_FILE_RANGE || call == Call::FTRUNCATE;
}

// The run-time errors that no room, a write-protected medium or any other
// code gives in `call`: no room is 67 (or 75) on an open, 61 on a write; a
// write-protected medium is 70 (or 75) on an open, 70 on a write; both are
// 75 elsewhere, as is every other code.
std::set<int> space_or_protection_errors(Call call, bool no_room) {
  if (call == Call::OPEN) return {no_room ? 67 : 70, 75};
  if (is_write(call)) return {no_room ? 61 : 70};
  return {75};
}

// One numbering of the system's error codes, as the sweep uses it.
struct Numbering {
  ErrorDomain domain;
  // The codes that `call` can really give.
  std::vector<int> (*codes_of)(Call call);
  // The run-time errors that a refusal with `code` in `call` may give.
  std::set<int> (*errors_for)(Call call, int code);
  // The faults that a run gets past by design. A failed look at an entry or
  // at the folder only means that the open which follows finds and checks the
  // file itself; an access refusal of a read-write open is followed by the
  // write-only one, as the file layer's fallback says; a write refused once
  // for want of room is made again in smaller pieces; an open or a cut of a
  // file that another program holds is made again; a kernel copy that the
  // system does not offer, or that finds no room for the whole of it, is made
  // through the buffer.
  bool (*may_go_unnoticed)(Call call, int code, bool persistent);
  std::string (*code_text)(int code);
};

const Numbering ERRNO_VALUES{
    ErrorDomain::ERRNO,
    [](Call call) -> std::vector<int> {
      switch (call) {
        case Call::LIST_FOLDER: return {EACCES, EIO, EMFILE, ENOMEM};
        case Call::STAT: return {EACCES, EIO, ENOMEM};
        case Call::OPEN: return {EACCES, EROFS, EMFILE, ENOMEM, ENOSPC, EIO};
        case Call::CLOSE: return {EIO, ENOSPC};
        case Call::FSTAT:
        case Call::PREAD:
        case Call::READ: return {EIO, ENOMEM};
        default: return {ENOSPC, EIO, EFBIG, EROFS};
      }
    },
    [](Call call, int code) -> std::set<int> {
      if (call == Call::FSTAT || code == EIO) return {57};
      if (code == ENOSPC || code == EROFS) return space_or_protection_errors(call, code == ENOSPC);
      if (code == EFBIG && is_write(call)) return {61};
      return {75};
    },
    [](Call call, int code, bool persistent) {
      if (call == Call::STAT || call == Call::LIST_FOLDER) return true;
      if (call == Call::PWRITE) return !persistent && (code == ENOSPC || code == EFBIG);
      if (call == Call::COPY_FILE_RANGE) return code == ENOSPC || code == EFBIG;
      return call == Call::OPEN && !persistent && (code == EACCES || code == EROFS);
    },
    [](int code) { return std::string(std::strerror(code)); },
};

const Numbering WINDOWS_CODES{
    ErrorDomain::WINDOWS,
    [](Call call) -> std::vector<int> {
      using namespace windows_error;
      switch (call) {
        case Call::LIST_FOLDER: return {ACCESS_DENIED, NOT_ENOUGH_MEMORY, NOT_READY};
        case Call::STAT: return {ACCESS_DENIED, SHARING_VIOLATION, NOT_READY};
        case Call::OPEN:
          return {ACCESS_DENIED, TOO_MANY_OPEN_FILES, WRITE_PROTECT, NOT_READY, SHARING_VIOLATION, DISK_FULL, IO_DEVICE};
        case Call::CLOSE: return {INVALID_HANDLE, IO_DEVICE, DISK_FULL};
        case Call::FSTAT: return {INVALID_HANDLE, IO_DEVICE};
        case Call::PREAD:
        case Call::READ: return {READ_FAULT, LOCK_VIOLATION, GEN_FAILURE, NOT_READY};
        case Call::COPY_FILE_RANGE: return {NOT_SUPPORTED, DISK_FULL, WRITE_FAULT};
        default: return {DISK_FULL, WRITE_FAULT, WRITE_PROTECT, LOCK_VIOLATION, IO_DEVICE};
      }
    },
    [](Call call, int code) -> std::set<int> {
      using namespace windows_error;
      if (call == Call::FSTAT) return {57};
      switch (code) {
        case NOT_READY: return {71};
        case WRITE_FAULT: return {25};
        case READ_FAULT:
        case GEN_FAILURE:
        case IO_DEVICE: return {57};
        case SHARING_VIOLATION:
        case LOCK_VIOLATION: return {70};
        case WRITE_PROTECT:
        case DISK_FULL: return space_or_protection_errors(call, code == DISK_FULL);
        default: return {75};
      }
    },
    [](Call call, int code, bool persistent) {
      using namespace windows_error;
      if (call == Call::STAT || call == Call::LIST_FOLDER) return true;
      if (call == Call::COPY_FILE_RANGE) return code == NOT_SUPPORTED || code == DISK_FULL;
      if (call == Call::PWRITE) return !persistent && code == DISK_FULL;
      // A file held by another program is waited out on an open and a cut.
      if ((call == Call::OPEN || call == Call::FTRUNCATE) && !persistent &&
          (code == SHARING_VIOLATION || code == LOCK_VIOLATION)) {
        return true;
      }
      return call == Call::OPEN && !persistent && (code == ACCESS_DENIED || code == WRITE_PROTECT);
    },
    [](int code) { return "code " + std::to_string(code); },
};

// Takes one well-formed error report off the front of `rest`: CR LF, the
// message, " in module ORVANT2  at address ", SSSS:OOOO, CR LF.
bool take_report(std::string& rest, std::string& message) {
  static const std::string MIDDLE = " in module ORVANT2  at address ";
  if (rest.rfind("\r\n", 0) != 0) return false;
  std::size_t middle = rest.find(MIDDLE);
  if (middle == std::string::npos) return false;
  message = rest.substr(2, middle - 2);
  std::string tail = rest.substr(middle + MIDDLE.size());
  if (tail.size() < 11 || tail[4] != ':' || tail.compare(9, 2, "\r\n") != 0) return false;
  for (int i : {0, 1, 2, 3, 5, 6, 7, 8}) {
    if (std::string_view("0123456789ABCDEF").find(tail[static_cast<std::size_t>(i)]) == std::string_view::npos) return false;
  }
  if (message.find_first_of("\r\n") != std::string::npos) return false;
  rest = tail.substr(11);
  return true;
}

const std::vector<Call> ALL_CALLS = {Call::LIST_FOLDER, Call::STAT,  Call::OPEN,  Call::CLOSE,
                                     Call::FSTAT,       Call::PREAD, Call::READ,  Call::PWRITE,
                                     Call::WRITE,       Call::COPY_FILE_RANGE,   Call::FTRUNCATE};

// The sweep's tracks, in the order the walk exports them.
const std::vector<std::string> TRACKS = {"ONE.MID", "TWO.MID"};

class FaultSweep : public ::testing::Test {
 protected:
  FaultSweep() {
    // The first track's "MThd" sits on a page boundary, so the kernel copy
    // is used for it; the second is cut off by the archive's end, so its
    // tail comes from extending the file.
    std::string first = std::string(4096 - 544, 'j') + "MThd" + std::string(3000, '1');
    archive_ = ArchiveBuilder()
                   .add("GMID", "ONE", first)
                   .add("TEXT", "words", "MThd inside text")
                   .add_with_length("GMID", "two", "..MThd22", 5000)
                   .build();
    good_ = fresh();
    good_status_ = run_extraction(good_);
  }

  MemoryPlatform fresh() const {
    MemoryPlatform system;
    system.files["ORVANTIS.LFD"] = MemoryFile{archive_, static_cast<std::int64_t>(archive_.size())};
    return system;
  }

  // Checks one faulty run against the good one; `allowed` are the errors its
  // first report may name.
  void check(MemoryPlatform& system, int status, const std::set<int>& allowed) {
    EXPECT_EQ(system.open_handles(), 0);
    EXPECT_EQ(system.contents("ORVANTIS.LFD"), archive_);
    const std::string& out = system.standard_output;
    if (status != 2) {
      EXPECT_EQ(status, good_status_);
      EXPECT_EQ(out, good_.standard_output);
      EXPECT_EQ(system.files.size(), good_.files.size());
      for (const std::string& track : TRACKS) EXPECT_EQ(system.contents(track), good_.contents(track)) << track;
      return;
    }
    // A prefix of the good report, then one or more error reports.
    std::size_t first_report = out.find(" in module ORVANT2");
    ASSERT_NE(first_report, std::string::npos) << out;
    first_report = out.rfind("\r\n", first_report);
    std::string prefix = out.substr(0, first_report);
    EXPECT_EQ(good_.standard_output.compare(0, prefix.size(), prefix), 0) << "not a prefix: " << prefix;
    std::string reports = out.substr(first_report);
    bool first = true;
    while (!reports.empty()) {
      std::string message;
      ASSERT_TRUE(take_report(reports, message)) << "malformed report: " << reports;
      if (first) {
        bool named = false;
        for (int error : allowed) named = named || message == message_text(error_message_number(error));
        EXPECT_TRUE(named) << "unexpected error: " << message;
        first = false;
      }
    }
    // Tracks: every one finished before the failure as in the good run; the
    // one whose processing line came last holds a prefix of its bytes; none
    // after it.
    for (const auto& [name, file] : system.files) {
      if (name != "ORVANTIS.LFD") {
        EXPECT_TRUE(good_.files.contains(name)) << "unexpected file " << name;
      }
    }
    std::size_t started = 0;
    for (std::size_t at = 0; (at = prefix.find("Processing entry", at)) != std::string::npos; ++at) ++started;
    for (std::size_t i = 0; i < TRACKS.size(); ++i) {
      const std::string& name = TRACKS[i];
      if (i >= started) {
        EXPECT_FALSE(system.files.contains(name)) << name << " was made before its processing line";
      } else if (i + 1 < started) {
        EXPECT_EQ(system.contents(name), good_.contents(name)) << name << " was finished before the failure";
      } else if (system.files.contains(name)) {
        std::string got = system.contents(name);
        EXPECT_EQ(good_.contents(name).compare(0, got.size(), got), 0) << name << " is not a prefix of its good contents";
      }
    }
  }

  // Every call of the good run failing in turn, with each code of
  // `numbering` that it can give, once and from then on.
  void sweep(const Numbering& numbering) {
    ASSERT_EQ(good_status_, 0);
    ASSERT_EQ(good_.files.size(), 3u);
    int runs = 0;
    for (std::int64_t n = 1; n <= static_cast<std::int64_t>(good_.trace.size()); ++n) {
      const Call call = good_.trace[static_cast<std::size_t>(n - 1)];
      for (int code : numbering.codes_of(call)) {
        for (bool persistent : {false, true}) {
          SCOPED_TRACE("call " + std::to_string(n) + " (" + call_name(call) + ") fails with " +
                       numbering.code_text(code) + (persistent ? " from then on" : " once"));
          MemoryPlatform system = fresh();
          system.fail({std::nullopt, n, code, persistent ? FaultPlan::FROM_THEN_ON : FaultPlan::ONCE, numbering.domain});
          int status = run_extraction(system);
          if (!numbering.may_go_unnoticed(call, code, persistent)) {
            EXPECT_EQ(status, 2) << "the fault went unnoticed";
          }
          std::set<int> allowed = numbering.errors_for(call, code);
          if (persistent) {
            for (Call later : ALL_CALLS) allowed.merge(numbering.errors_for(later, code));
          }
          check(system, status, allowed);
          ++runs;
        }
      }
    }
    std::cout << "fault sweep: " << good_.trace.size() << " calls, " << runs << " faulty runs\n";
  }

  std::string archive_;
  MemoryPlatform good_;
  int good_status_ = -1;
};

TEST_F(FaultSweep, EveryCallFailingInTurn) { sweep(ERRNO_VALUES); }

// The same with Windows' system error codes, through the other table.
TEST_F(FaultSweep, EveryCallFailingInTurnWithWindowsCodes) { sweep(WINDOWS_CODES); }

// A transfer cut short by a signal before it moved anything is made again:
// the run ends as the good run does, with the same tracks.
TEST_F(FaultSweep, InterruptedTransfersAreMadeAgain) {
  for (Call call : {Call::PREAD, Call::PWRITE, Call::COPY_FILE_RANGE}) {
    SCOPED_TRACE(call_name(call) + " interrupted once");
    MemoryPlatform system = fresh();
    system.max_transfer = 1000;
    system.fail({call, 1, EINTR});
    int status = run_extraction(system);
    EXPECT_EQ(status, 0);
    check(system, status, {});
    EXPECT_GE(system.calls_of(call), 2);  // the interrupted one, made again
  }
}

// Whether the disk writes what fits of a write that does not (as Linux's
// file systems do) or refuses it whole (as NTFS does), the track cut short
// holds every byte that fitted.
TEST_F(FaultSweep, DiskFullAfterEveryByteCount) {
  std::int64_t stored = 0;
  for (const auto& [name, file] : good_.files) {
    if (name != "ORVANTIS.LFD") stored += static_cast<std::int64_t>(file.bytes.size());
  }
  for (bool whole_writes_only : {false, true}) {
    for (std::int64_t room = 0; room < stored; room += 97) {
      SCOPED_TRACE("room for " + std::to_string(room) + " bytes on a disk that " +
                   (whole_writes_only ? "refuses a write that does not fit" : "writes what fits"));
      MemoryPlatform system = fresh();
      system.disk_capacity = static_cast<std::int64_t>(archive_.size()) + room;
      system.whole_writes_only = whole_writes_only;
      system.max_transfer = 500;
      int status = run_extraction(system);
      EXPECT_EQ(status, 2);
      check(system, status, {61});
      std::int64_t written = 0;
      for (const auto& [name, file] : system.files) {
        if (name != "ORVANTIS.LFD") written += static_cast<std::int64_t>(file.bytes.size());
      }
      EXPECT_EQ(written, room) << "the track cut short holds exactly the bytes that fitted";
    }
  }
}

}  // namespace
}  // namespace orvantis::testing
