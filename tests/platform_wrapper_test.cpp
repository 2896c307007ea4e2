// A wrapped platform runs the program as the platform itself does: every
// call reaches the target, with its arguments and its result.
#include <gtest/gtest.h>

#include <string>

#include "extraction/archive_walk.hpp"
#include "platform/platform_wrapper.hpp"
#include "runtime/run_control.hpp"
#include "support/memory_platform.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {
namespace {

using tools::ArchiveBuilder;

int run_through(Platform& system) {
  begin_run(system);
  try {
    run_until_end([] { return walk_archive(); });
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
}

// Runs of three tracks, the last of which finds the disk full, on the
// platform itself and through a wrapper of it: the same status, report,
// calls and files.
TEST(PlatformWrapper, RunsAsTheTargetItself) {
  const std::string archive = ArchiveBuilder()
                                  .add("GMID", "ONE", "MThd-one")
                                  .add("TEXT", "WORDS", "no music")
                                  .add("GMID", "TWO", std::string(300000, 'x') + "MThd-two" + std::string(9000, 'y'))
                                  .add("GMID", "THREE", "MThd-three, which does not fit")
                                  .build();
  auto platform_for = [&] {
    MemoryPlatform system;
    system.files["ORVANTIS.LFD"] = MemoryFile{archive, static_cast<std::int64_t>(archive.size())};
    system.disk_capacity = static_cast<std::int64_t>(archive.size()) + 9000 + 8 + 10;
    return system;
  };
  MemoryPlatform direct = platform_for();
  const int direct_status = run_through(direct);
  MemoryPlatform target = platform_for();
  PlatformWrapper wrapper(target);
  const int wrapped_status = run_through(wrapper);

  EXPECT_EQ(direct_status, 2);
  EXPECT_NE(direct.standard_output.find("Disk full"), std::string::npos) << direct.standard_output;
  EXPECT_EQ(wrapped_status, direct_status);
  EXPECT_EQ(target.standard_output, direct.standard_output);
  EXPECT_EQ(target.trace, direct.trace);
  ASSERT_EQ(target.files.size(), direct.files.size());
  for (const auto& [name, file] : direct.files) {
    SCOPED_TRACE(name);
    EXPECT_EQ(target.contents(name), direct.contents(name));
  }
  EXPECT_EQ(target.open_handles(), 0);
}

}  // namespace
}  // namespace orvantis::testing
