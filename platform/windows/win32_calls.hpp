// The table of Win32 calls that the platform makes through a pointer, as a
// replaceable table of system calls: those whose refusals, or whose answers
// of a kind a test system cannot bring about (a device read that fails, a
// console that refuses UTF-16 or has no screen buffer, a cloud placeholder,
// a pending deletion, a window station that nobody sees, a final path that
// a file system cannot give), decide what the platform does. A test
// makes a platform with its own table, whose entries call through to the
// system's or answer as that case would.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace orvantis::win32 {

// What the C library's reading of the wide command line takes last: the
// start-up's new mode.
struct StartupInfo {
  int new_mode;
};

struct Win32Calls {
  // kernel32's: files.
  HANDLE(WINAPI* create_file)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) = nullptr;
  BOOL(WINAPI* file_information)(HANDLE, LPBY_HANDLE_FILE_INFORMATION) = nullptr;
  BOOL(WINAPI* file_information_ex)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD) = nullptr;
  BOOL(WINAPI* read_file)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) = nullptr;
  // GetFinalPathNameByHandleW, which some file systems (a network's, a RAM
  // disk's) cannot answer.
  DWORD(WINAPI* final_path_name)(HANDLE, LPWSTR, DWORD, DWORD) = nullptr;
  // ntdll's RtlGetLastNtStatus: the NT status of the calling thread's last
  // failed call, looked up when first needed; null where the system has none.
  LONG(WINAPI* last_nt_status)() = nullptr;
  // kernel32's: paths; and ntdll's RtlAreLongPathsEnabled, whether the system
  // takes paths longer than MAX_PATH (LongPathsEnabled), null where the
  // system has none.
  DWORD(WINAPI* short_path_name)(LPCWSTR, LPWSTR, DWORD) = nullptr;
  BOOLEAN(WINAPI* long_paths_enabled)() = nullptr;
  // kernel32's: the console.
  BOOL(WINAPI* console_mode)(HANDLE, LPDWORD) = nullptr;
  BOOL(WINAPI* screen_buffer_info)(HANDLE, PCONSOLE_SCREEN_BUFFER_INFO) = nullptr;
  BOOL(WINAPI* write_console)(HANDLE, const VOID*, DWORD, LPDWORD, LPVOID) = nullptr;
  HWND(WINAPI* console_window)() = nullptr;
  // user32's, looked up when first needed so that the program imports
  // nothing beyond kernel32 and the C library; null where the system has none.
  BOOL(WINAPI* is_window_visible)(HWND) = nullptr;
  int(WINAPI* class_name)(HWND, LPWSTR, int) = nullptr;
  HWINSTA(WINAPI* process_window_station)() = nullptr;
  BOOL(WINAPI* user_object_information)(HANDLE, int, PVOID, DWORD, LPDWORD) = nullptr;
  // msvcrt's __wgetmainargs: the command line read into wide arguments, as
  // the C library's wide start-up code reads it; not 0 where it could not.
  int(__cdecl* wide_main_arguments)(int*, wchar_t***, wchar_t***, int, StartupInfo*) = nullptr;
};

// The system's own calls (win32_calls.cpp).
const Win32Calls& system_calls();

}  // namespace orvantis::win32
