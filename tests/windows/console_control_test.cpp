// The console control handler that the run installs, handed each event
// directly: Wine sends Ctrl-C to a whole console but refuses Ctrl-Break.
#include <windows.h>
#include <gtest/gtest.h>

#include "platform/platform.hpp"
#include "platform/windows/win32_platform.hpp"

namespace orvantis::testing {
namespace {

// Ctrl-C and Ctrl-Break alike are taken by the run's handler (TRUE: no
// handler after it, such as the system's own that ends the process, is
// asked), so that the run goes on; during the run they end nothing, and at
// the end prompt they end its wait, as a key does. The console's close is
// passed on, for the process to end.
TEST(ConsoleControl, CtrlCAndCtrlBreakAreSwallowedAndEndOnlyThePromptsWait) {
  system_platform().ignore_interrupts();
  ASSERT_NE(win32::prompt_interrupted, nullptr);
  for (DWORD event : {static_cast<DWORD>(CTRL_C_EVENT), static_cast<DWORD>(CTRL_BREAK_EVENT)}) {
    SCOPED_TRACE(event == CTRL_C_EVENT ? "Ctrl-C" : "Ctrl-Break");
    ::ResetEvent(win32::prompt_interrupted);
    win32::prompt_waiting = 0;
    EXPECT_TRUE(win32::on_console_control(event)) << "the event would end the run";
    EXPECT_EQ(::WaitForSingleObject(win32::prompt_interrupted, 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the event during the run was taken for a key";
    win32::prompt_waiting = 1;
    EXPECT_TRUE(win32::on_console_control(event)) << "the event would end the prompt's process";
    EXPECT_EQ(::WaitForSingleObject(win32::prompt_interrupted, 0), static_cast<DWORD>(WAIT_OBJECT_0))
        << "the event did not end the prompt's wait";
    win32::prompt_waiting = 0;
  }
  ::ResetEvent(win32::prompt_interrupted);
  EXPECT_FALSE(win32::on_console_control(CTRL_CLOSE_EVENT));
  // The handler tried is the one the run installed: there it is to be removed.
  EXPECT_TRUE(::SetConsoleCtrlHandler(win32::on_console_control, FALSE));
  system_platform().restore_interrupts();
}

}  // namespace
}  // namespace orvantis::testing
