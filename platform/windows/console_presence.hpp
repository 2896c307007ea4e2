// Whether a person sees a Windows console: the rule, apart from the calls
// that gather its facts, so that every case can be tried on any system.
#pragma once

namespace orvantis {

// What Windows says of a standard handle and its console.
struct ConsoleFacts {
  bool is_console = false;              // the handle is a console's
  bool window_station_visible = false;  // the process's window station is on a screen (no service's)
  bool has_window = false;              // the console has a window handle
  bool window_visible = false;          // that window is shown
  bool pseudo_console = false;          // the window is a pseudo console's, drawn by a terminal program
                                        // (ConPTY's, or Wine's console in a Unix terminal)
};

// A person is there where the console's own window is shown on a visible
// window station, or where a terminal program (Windows Terminal, an ssh
// session) draws the console, whose window is never shown. A console on a
// desktop that nobody sees (a service, a task run whether the user is
// logged on or not, a hidden window) has nobody at it, whatever window
// handle it gives.
constexpr bool person_sees(const ConsoleFacts& facts) {
  return facts.is_console &&
         ((facts.window_station_visible && facts.has_window && facts.window_visible) || facts.pseudo_console);
}

}  // namespace orvantis
