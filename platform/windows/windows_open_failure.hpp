// What a refused open of a file means on Windows, from the two codes the
// system gives: a rule of the Windows platform apart from its calls, so that
// every case is tried on every system.
#pragma once

#include <cstdint>

#include "platform/windows/windows_error_codes.hpp"

namespace orvantis {

// The NT status of an open refused because the file's deletion waits for
// another program's handle to close (RtlGetLastNtStatus gives it).
constexpr std::int32_t STATUS_DELETE_PENDING = static_cast<std::int32_t>(0xC0000056u);

// The error code that a refused open gives, from GetLastError's code and the
// NT status of the same call (0 where the status cannot be asked). Windows
// says "access denied" of a file whose deletion is pending; the NT status
// tells it apart, and it is given as DELETE_PENDING, which is waited out as
// a file that another program holds. Every other code stays as it is.
constexpr int windows_open_failure(int last_error, std::int32_t nt_status) {
  if (last_error == windows_error::ACCESS_DENIED && nt_status == STATUS_DELETE_PENDING) {
    return windows_error::DELETE_PENDING;
  }
  return last_error;
}

}  // namespace orvantis
