// The fault sweep: every platform call of a small run is made to fail in
// turn, once and from then on, with each errno it can really return, and
// again with each Windows system error code. Every fault must be noticed:
// the run ends with a well-formed report of an error that the code can give, after a prefix of the good report, leaves no
// descriptor open, keeps the archive as it was, and keeps every track
// finished before the failure as the good run wrote it.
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

bool is_write(const std::string& call) {
  return call == "pwrite" || call == "write" || call == "copy_file_range" || call == "ftruncate";
}

// The run-time errors that a refusal with `error` in `call` may give.
std::set<int> errors_for(const std::string& call, int error) {
  if (call == "fstat") return {57};
  switch (error) {
    case EIO: return {57};
    case ENOSPC: return call == "open" ? std::set<int>{67, 75} : is_write(call) ? std::set<int>{61} : std::set<int>{75};
    case EFBIG: return is_write(call) ? std::set<int>{61} : std::set<int>{75};
    case EROFS: return call == "open" ? std::set<int>{70, 75} : is_write(call) ? std::set<int>{70} : std::set<int>{75};
    default: return {75};
  }
}

// The faults that a run gets past by design. A failed look at an entry or at
// the folder only means that the open which follows finds and checks the
// file itself; an access refusal of a read-write open is followed by the
// write-only one, as the file layer's fallback says.
bool may_go_unnoticed(const std::string& call, int error, bool persistent) {
  if (call == "stat" || call == "list_folder") return true;
  return call == "open" && !persistent && (error == EACCES || error == EROFS);
}


std::set<int> windows_errors_for(const std::string& call, int code) {
  if (call == "fstat") return {57};
  switch (code) {
    case windows_error::NOT_READY: return {71};
    case windows_error::WRITE_FAULT: return {25};
    case windows_error::READ_FAULT:
    case windows_error::GEN_FAILURE:
    case windows_error::IO_DEVICE: return {57};
    case windows_error::SHARING_VIOLATION:
    case windows_error::LOCK_VIOLATION: return {70};
    case windows_error::WRITE_PROTECT: return call == "open" ? std::set<int>{70, 75} : is_write(call) ? std::set<int>{70} : std::set<int>{75};
    case windows_error::DISK_FULL: return call == "open" ? std::set<int>{67, 75} : is_write(call) ? std::set<int>{61} : std::set<int>{75};
    default: return {75};
  }
}

bool windows_may_go_unnoticed(const std::string& call, int code, bool persistent) {
  if (call == "stat" || call == "list_folder") return true;
  if (call == "copy_file_range") return code == windows_error::NOT_SUPPORTED;  // the buffer copies instead
  return call == "open" && !persistent && (code == windows_error::ACCESS_DENIED || code == windows_error::WRITE_PROTECT);
}

std::vector<int> windows_codes_of(const std::string& call) {
  using namespace windows_error;
  if (call == "list_folder") return {ACCESS_DENIED, NOT_ENOUGH_MEMORY, NOT_READY};
  if (call == "stat") return {ACCESS_DENIED, SHARING_VIOLATION, NOT_READY};
  if (call == "open") {
    return {ACCESS_DENIED, TOO_MANY_OPEN_FILES, WRITE_PROTECT, NOT_READY, SHARING_VIOLATION, DISK_FULL, IO_DEVICE};
  }
  if (call == "close") return {INVALID_HANDLE, IO_DEVICE, DISK_FULL};
  if (call == "fstat") return {INVALID_HANDLE, IO_DEVICE};
  if (call == "pread" || call == "read") return {READ_FAULT, LOCK_VIOLATION, GEN_FAILURE, NOT_READY};
  if (call == "copy_file_range") return {NOT_SUPPORTED, DISK_FULL, WRITE_FAULT};
  return {DISK_FULL, WRITE_FAULT, WRITE_PROTECT, LOCK_VIOLATION, IO_DEVICE};
}

std::vector<int> errnos_of(const std::string& call) {
  if (call == "list_folder") return {EACCES, EIO, EMFILE, ENOMEM};
  if (call == "stat") return {EACCES, EIO, ENOMEM};
  if (call == "open") return {EACCES, EROFS, EMFILE, ENOMEM, ENOSPC, EIO};
  if (call == "close") return {EIO, ENOSPC};
  if (call == "fstat") return {EIO, ENOMEM};
  if (call == "pread" || call == "read") return {EIO, ENOMEM};
  return {ENOSPC, EIO, EFBIG, EROFS};
}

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

const std::vector<std::string> ALL_CALLS = {"list_folder", "stat", "open", "close", "fstat", "pread",
                                            "read", "pwrite", "write", "copy_file_range", "ftruncate"};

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

  // Every call of the good run failing in turn, with each code of `domain`
  // that it can give, once and from then on.
  void sweep(ErrorDomain domain) {
    ASSERT_EQ(good_status_, 0);
    ASSERT_EQ(good_.files.size(), 3u);
    bool windows = domain == ErrorDomain::WINDOWS;
    int runs = 0;
    for (std::int64_t n = 1; n <= static_cast<std::int64_t>(good_.trace.size()); ++n) {
      const std::string& call = good_.trace[static_cast<std::size_t>(n - 1)];
      for (int error : windows ? windows_codes_of(call) : errnos_of(call)) {
        for (bool persistent : {false, true}) {
          SCOPED_TRACE("call " + std::to_string(n) + " (" + call + ") fails with " +
                       (windows ? "code " + std::to_string(error) : std::string(std::strerror(error))) +
                       (persistent ? " from then on" : " once"));
          MemoryPlatform system = fresh();
          system.fail({"", n, error, persistent ? FaultPlan::FROM_THEN_ON : FaultPlan::ONCE, domain});
          int status = run_extraction(system);
          bool unnoticed_by_design = windows ? windows_may_go_unnoticed(call, error, persistent)
                                             : may_go_unnoticed(call, error, persistent);
          if (!unnoticed_by_design) {
            EXPECT_EQ(status, 2) << "the fault went unnoticed";
          }
          auto errors_of = [&](const std::string& failing) {
            return windows ? windows_errors_for(failing, error) : errors_for(failing, error);
          };
          std::set<int> allowed = errors_of(call);
          if (persistent) {
            for (const std::string& later : ALL_CALLS) allowed.merge(errors_of(later));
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

TEST_F(FaultSweep, EveryCallFailingInTurn) { sweep(ErrorDomain::ERRNO); }

// The same with Windows' system error codes, through the other table.
TEST_F(FaultSweep, EveryCallFailingInTurnWithWindowsCodes) { sweep(ErrorDomain::WINDOWS); }

TEST_F(FaultSweep, DiskFullAfterEveryByteCount) {
  std::int64_t stored = 0;
  for (const auto& [name, file] : good_.files) {
    if (name != "ORVANTIS.LFD") stored += static_cast<std::int64_t>(file.bytes.size());
  }
  for (std::int64_t room = 0; room < stored; room += 97) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    MemoryPlatform system = fresh();
    system.disk_capacity = static_cast<std::int64_t>(archive_.size()) + room;
    system.max_transfer = 500;
    int status = run_extraction(system);
    EXPECT_EQ(status, 2);
    check(system, status, {61});
    std::int64_t written = 0;
    for (const auto& [name, file] : system.files) {
      if (name != "ORVANTIS.LFD") written += static_cast<std::int64_t>(file.bytes.size());
    }
    EXPECT_EQ(written, room) << "the track cut short holds exactly the bytes written";
  }
}

}  // namespace
}  // namespace orvantis::testing
