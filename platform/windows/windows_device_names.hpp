// The file names that Windows gives to its own devices in every folder.
#pragma once

#include <string_view>

namespace orvantis {

// Whether Windows opens a device rather than a file for the plain file name
// `name` (code page 437 bytes): CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to
// LPT9 (also with the code page's superscript two), in any letter case, with
// or without an extension and with blanks before it; and the consoles'
// CONIN$ and CONOUT$.
bool is_windows_device_name(std::string_view name);

}  // namespace orvantis
