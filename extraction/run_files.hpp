// The files of a run: the archive's fixed name, and the file numbers under
// which it and the track being written are open.
#pragma once

namespace orvantis {

// The archive is open as ARCHIVE_FILE for the whole walk, each track as
// TRACK_FILE while it is written.
constexpr char ARCHIVE_NAME[] = "orvantis.lfd";
constexpr int ARCHIVE_FILE = 1;
constexpr int TRACK_FILE = 2;

}  // namespace orvantis
