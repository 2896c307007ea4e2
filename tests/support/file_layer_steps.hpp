// The file layer's operations in a fresh folder, and the steps of its
// refusal tables, for the tests of every system and those of one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_layer_fixture.hpp"

namespace orvantis::testing {

using Bytes = std::vector<unsigned char>;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The steps of the file layer that a row of a refusal table makes.
enum class Step { OPEN_EXISTING, CREATE, REPLACE, REPLACE_LINKED, READ, WRITE, CLOSE };

// One step of the layer that the system refuses: the step, the refused call
// and which of its calls from the open, the error code, how often it is
// refused, and the run-time error it must give.
struct RefusedStep {
  Step step;
  Call call;
  int occurrence;
  int error;
  int expected;
  std::int64_t count = FaultPlan::ONCE;
};

// In-process runs of the file layer's operations, with the steps that the
// refusal tables drive.
class FileLayer : public InFolder {
 protected:
  Bytes read(int file_number, std::int32_t position, std::size_t count) {
    Bytes buffer(count, 0xAA);
    read_at_32_bit_position(file_number, position, buffer);
    return buffer;
  }

  // Makes `row`'s step on HERE.BIN ("here"), on NEW.BIN for a create, on
  // LINKED.BIN for a replace of a linked file, with its refusal in the
  // numbering of `domain`; nothing stays open, and HERE.BIN keeps its bytes.
  void expect_refused(const RefusedStep& row, ErrorDomain domain) {
    SCOPED_TRACE("step " + std::to_string(static_cast<int>(row.step)) + ", " + call_name(row.call) +
                 " " + std::to_string(row.occurrence) + " fails with " + std::to_string(row.error));
    system_.fail({row.call, row.occurrence, row.error, row.count, domain});
    expect_error(row.expected, [&] {
      std::string name = row.step == Step::CREATE           ? "NEW.BIN"
                         : row.step == Step::REPLACE_LINKED ? "LINKED.BIN"
                                                            : "HERE.BIN";
      open_binary(name, 1, row.step == Step::CREATE || row.step == Step::REPLACE || row.step == Step::REPLACE_LINKED);
      Bytes buffer(4);
      if (row.step == Step::READ) read_at_32_bit_position(1, 1, buffer);
      if (row.step == Step::WRITE) write_at(1, 1, buffer);
      if (row.step == Step::CLOSE) close_file(1);
    });
    EXPECT_EQ(open_file_count(), 0);
    std::filesystem::remove(folder_ / "NEW.BIN");
    EXPECT_EQ(folder_.read("HERE.BIN"), "here");
  }
};

}  // namespace orvantis::testing
