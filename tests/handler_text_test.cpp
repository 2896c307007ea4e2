// How a signal or exception handler writes its text: every byte once, through
// short writes and interruptions, and nothing more once writing fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "platform/handler_text.hpp"

namespace orvantis {
namespace {

TEST(HandlerWrite, EveryByteOnceUntilAWriteFails) {
  // Each answer of the writer in turn: how many bytes it takes (at most what
  // it is given), 0 for an interruption, -1 for a failure; past the last
  // answer, it takes what it is given.
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::ptrdiff_t> answers;
    std::string written;
    std::size_t calls;
  };
  for (const Case& c : {
           Case{"written at once", "report", {}, "report", 1},
           Case{"a byte at a time", "abc", {1, 1, 1}, "abc", 3},
           Case{"short writes", "division", {3, 4}, "division", 3},
           Case{"interrupted, then written", "text", {0, 0}, "text", 3},
           Case{"refused at once", "text", {-1}, "", 1},
           Case{"refused after a part", "report", {2, -1}, "re", 2},
           Case{"no text", "", {}, "", 0},
       }) {
    SCOPED_TRACE(c.what);
    std::string written;
    std::size_t calls = 0;
    write_whole(c.text.data(), c.text.size(), [&](const char* part, std::size_t count) -> std::ptrdiff_t {
      if (count == 0) {
        ADD_FAILURE() << "asked to write nothing";
        return -1;
      }
      std::ptrdiff_t taken = calls < c.answers.size() ? c.answers[calls] : static_cast<std::ptrdiff_t>(count);
      ++calls;
      if (taken > 0) written.append(part, static_cast<std::size_t>(taken));
      return taken;
    });
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace orvantis
