// The open protocol of the file layer: the folder entry that a name means,
// the open with its fallbacks, making or emptying a file, and the checks of
// the handle that it gives.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.hpp"
#include "runtime/run_error.hpp"

namespace orvantis {

// A handle that the open protocol gives, checked, and what the system says
// of it.
struct OpenedHandle {
  int handle = -1;
  HandleStatus status;
};

// Opens `name`, which has passed the name checks, for open_binary; a file
// that is made gets the name in ASCII capitals. Every rule of open_binary's contract
// but the name and number checks and the entry in the table is kept here.
// Every refusal closes what it opened and raises its run-time error at
// `where`.
OpenedHandle open_named_file(std::string_view name, bool replace, ErrorLocation where);

}  // namespace orvantis
