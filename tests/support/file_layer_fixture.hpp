// A fixture for in-process runs in a fresh current folder.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "extraction/archive_walk.hpp"
#include "runtime/file_layer.hpp"
#include "runtime/messages.hpp"
#include "support/recording_platform.hpp"
#include "support/temp_folder.hpp"

namespace orvantis::testing {

class InFolder : public ::testing::Test {
 protected:
  InFolder() : current_(folder_.path()) {}
  ~InFolder() override {
    use_platform(system_);
    while (int file_number = any_open_file_number()) (void)try_close_file(file_number);
  }

  // Runs `body` as a fresh run; gives the exit status that ended it, or
  // nullopt when the body came back.
  std::optional<int> run(const std::function<void()>& body) {
    system_.standard_output.clear();
    return run_in_process(system_, body);
  }

  // Runs the walk as a fresh run, to its end as the program runs it; gives
  // the exit status that ended it.
  int run_walk(std::int64_t search_block_size = DEFAULT_SEARCH_BLOCK_SIZE) {
    return run_to_end([search_block_size] { return walk_archive(search_block_size); });
  }

  // Runs `walk` as a fresh run, to its end, as run_walk does.
  int run_to_end(const std::function<int()>& walk) {
    system_.standard_output.clear();
    return run_to_end_in_process(system_, walk);
  }

  // Expects `body` to end the run with run-time error `error`.
  void expect_error(int error, const std::function<void()>& body) {
    std::optional<int> status = run(body);
    ASSERT_TRUE(status.has_value()) << "no run-time error, expected " << error;
    EXPECT_EQ(*status, 2);
    std::string message = "\r\n" + std::string(message_text(error_message_number(error))) +
                          " in module ORVANT2  at address ";
    EXPECT_NE(system_.standard_output.find(message), std::string::npos)
        << "expected error " << error << ", got: " << system_.standard_output;
  }

  TempFolder folder_;
  CurrentFolder current_;
  RecordingPlatform system_;
};

}  // namespace orvantis::testing
