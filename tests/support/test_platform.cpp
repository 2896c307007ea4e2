// The shared part of the test platforms.
#include "support/test_platform.hpp"

#include <algorithm>
#include <cerrno>

#include "extraction/archive_walk.hpp"
#include "platform/ascii_letters.hpp"
#include "platform/windows/console_text.hpp"
#include "platform/windows/windows_device_names.hpp"
#include "runtime/file_layer.hpp"
#include "runtime/run_control.hpp"

namespace orvantis::testing {

// Answers platform calls from settings a test makes, and runs the program inside the test's own
// process. A counted call passes through planned(), which records it and lets the plan set by
// fail() replace its outcome. The run functions at the end start a run on such a platform and turn
// the ProcessEnded thrown by exit() into a returned status. A new plan restarts only the count of
// matching calls; the counts per call and the trace carry on.
void TestPlatform::fail(const FaultPlan& plan) {
  plan_ = plan;
  planned_calls_seen_ = 0;
}

std::string call_name(Call call) {
  switch (call) {
    case Call::LIST_FOLDER: return "list_folder";
    case Call::STAT: return "stat";
    case Call::OPEN: return "open";
    case Call::CLOSE: return "close";
    case Call::UNLINK: return "unlink";
    case Call::FSTAT: return "fstat";
    case Call::PREAD: return "pread";
    case Call::PWRITE: return "pwrite";
    case Call::READ: return "read";
    case Call::WRITE: return "write";
    case Call::COPY_FILE_RANGE: return "copy_file_range";
    case Call::FTRUNCATE: return "ftruncate";
    case Call::WAIT_FOR_KEY: return "wait_for_key";
  }
  return "?";
}

bool TestPlatform::look_up(const std::string& name, EntryLookup& lookup) {
  if (!looks_up_names) return false;
  const std::string capitals = in_ascii_capitals(name);
  // Aliases are settled before the folder is listed, so a name in alias_names is an alias even
  // where the listing holds it too.
  if (alias_names.contains(capitals)) {
    lookup = EntryLookup{EntryLookup::Found::ALIAS, {}};
    return true;
  }
  std::vector<std::string> names;
  if (system_platform().list_folder(names).failed()) return false;
  auto entry = std::find_if(names.begin(), names.end(),
                            [&](const std::string& listed) { return is_in_any_case(listed, capitals); });
  lookup = entry == names.end() ? EntryLookup{} : EntryLookup{EntryLookup::Found::ITSELF, *entry};
  return true;
}

int TestPlatform::calls_of(Call call) const {
  auto found = counts_.find(call);
  return found == counts_.end() ? 0 : found->second;
}

bool TestPlatform::is_device_name(const std::string& name) {
  return windows_device_names && is_windows_device_name(name);
}

Screen* TestPlatform::screen() {
  if (console != nullptr) return console;
  // Each call builds a new driver and destroys the last one, so a pointer from an earlier call
  // must not be kept.
  terminal_.screen.emplace(*this);
  return &*terminal_.screen;
}

void TestPlatform::write_text(int handle, std::string_view text) {
  const std::string bytes = style_of_paths == PathStyle::WINDOWS ? stream_bytes(text) : std::string(text);
  words += bytes;
  write_all(*this, handle, bytes);
}

std::string TestPlatform::environment(const char* name) {
  auto found = variables.find(name);
  return found == variables.end() ? "" : found->second;
}

std::optional<SysResult> TestPlatform::planned(Call call, const std::string& name) {
  ++counts_[call];
  trace.push_back(call);
  // The call is already in the trace here: with a budget of 200, the 201st call throws.
  if (call_budget > 0 && static_cast<std::int64_t>(trace.size()) > call_budget) throw CallBudgetExceeded{};
  // The hook runs before the plan is read, so a plan it makes can already apply to this call.
  if (before_call) before_call(call, name);
  if (!plan_ || (plan_->call && *plan_->call != call)) return std::nullopt;
  std::int64_t seen = ++planned_calls_seen_;
  // With occurrence 3 and count 2, calls 3 and 4 are hit and call 5 passes, as 5 - 3 >= 2.
  // Subtracting keeps FROM_THEN_ON from overflowing, which occurrence + count would do.
  if (seen < plan_->occurrence || seen - plan_->occurrence >= plan_->count) return std::nullopt;
  if (plan_->error == FaultPlan::NOTHING_MOVED) return SysResult{};
  return SysResult{.error = plan_->error, .domain = plan_->domain};
}

SysResult TestPlatform::record_standard_output(const void* buffer, std::size_t count) {
  if (standard_output_interruptions > 0) {
    --standard_output_interruptions;
    return SysResult{.error = EINTR};
  }
  if (standard_output_piece > 0) count = std::min(count, standard_output_piece);
  standard_output.append(static_cast<const char*>(buffer), count);
  return SysResult{.value = static_cast<std::int64_t>(count)};
}

std::size_t TestPlatform::limited(std::size_t count) const {
  return max_transfer == 0 ? count : std::min(count, max_transfer);
}

std::size_t TestPlatform::limited_write(std::size_t count) const {
  // The smaller limit wins: with max_transfer 64 and max_write 7, a write of 100 bytes is cut to
  // 7.
  return max_write == 0 ? limited(count) : std::min(limited(count), max_write);
}

std::optional<int> run_in_process(TestPlatform& system, const std::function<void()>& body) {
  begin_run(system);
  try {
    // The inner try is needed because end_run_by_error is called from a handler, and a
    // ProcessEnded thrown there can only be caught by an enclosing try.
    try {
      body();
    } catch (const RunError& error) {
      end_run_by_error(error);
    }
    // What the body left open, as the end of a run would close it.
    while (int file_number = any_open_file_number()) {
      if (std::optional<RunError> refused = try_close_file(file_number)) end_run_by_error(*refused);
    }
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
  return std::nullopt;
}

int run_to_end_in_process(TestPlatform& system, const std::function<int()>& walk) {
  begin_run(system);
  try {
    run_until_end(walk);
  } catch (const ProcessEnded& ended) {
    return ended.status;
  }
}

int run_extraction(TestPlatform& system, std::int64_t search_block_size) {
  return run_to_end_in_process(system, [&] { return walk_archive(search_block_size); });
}

}  // namespace orvantis::testing
