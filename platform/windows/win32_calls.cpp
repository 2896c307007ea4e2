// The system's own table of the calls that the Win32 platform makes through one.
#include "platform/windows/win32_calls.hpp"

#include "platform/windows/win32_platform.hpp"

// Fills one table with Win32 entry points, some linked directly and some looked up by name, and
// gives every caller the same instance. Win32Platform and its ConsoleScreen keep only a reference
// to it, so the table has to outlive them.
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** environment, int expand_wildcards,
                              orvantis::win32::StartupInfo* startup);

namespace orvantis::win32 {

const Win32Calls& system_calls() {
  // Built once, on the first call: every lookup by name runs then, and user32.dll is loaded if it
  // was not already.
  static const Win32Calls calls = [] {
    Win32Calls system;
    system.create_file = ::CreateFileW;
    system.file_information = ::GetFileInformationByHandle;
    system.file_information_ex = ::GetFileInformationByHandleEx;
    system.read_file = ::ReadFile;
    system.final_path_name = ::GetFinalPathNameByHandleW;
    // call_of casts without checking, so the pointer type comes from the field's own declaration.
    system.last_nt_status = call_of<decltype(system.last_nt_status)>(L"ntdll.dll", "RtlGetLastNtStatus");
    system.short_path_name = ::GetShortPathNameW;
    system.long_paths_enabled = call_of<decltype(system.long_paths_enabled)>(L"ntdll.dll", "RtlAreLongPathsEnabled");
    system.console_mode = ::GetConsoleMode;
    system.screen_buffer_info = ::GetConsoleScreenBufferInfo;
    system.write_console = ::WriteConsoleW;
    system.console_window = ::GetConsoleWindow;
    system.is_window_visible = call_of<decltype(system.is_window_visible)>(L"user32.dll", "IsWindowVisible");
    system.class_name = call_of<decltype(system.class_name)>(L"user32.dll", "GetClassNameW");
    // console_facts asks about the window station only if this entry and the next are both
    // non-null.
    system.process_window_station =
        call_of<decltype(system.process_window_station)>(L"user32.dll", "GetProcessWindowStation");
    system.user_object_information =
        call_of<decltype(system.user_object_information)>(L"user32.dll", "GetUserObjectInformationW");
    system.wide_main_arguments = __wgetmainargs;
    return system;
  }();
  return calls;
}

}  // namespace orvantis::win32
