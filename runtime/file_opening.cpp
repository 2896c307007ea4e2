// The open protocol: which entry a name means, the open with its fallbacks,
// making and emptying files, and the checks of each new handle.
#include "runtime/file_opening.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/ascii_letters.hpp"
#include "runtime/messages.hpp"
#include "runtime/open_file_table.hpp"
#include "runtime/refusal.hpp"

namespace orvantis {

namespace {

// How long a file held by another program is waited for, and how often it
// is tried meanwhile: a virus scanner or an indexer looks at a new file for
// a moment, and a re-run or an archive that names one track twice is exactly
// when they look.
constexpr int HOLD_RETRIES = 40;  // two seconds
constexpr int HOLD_RETRY_MILLISECONDS = 50;

// Makes `call` again while the system refuses it as a file that another
// program holds (a sharing or lock violation, a mapped section, a deletion
// pending), for about two seconds; gives the last outcome.
template <typename Call>
SysResult waiting_out_holders(const Call& call) {
  SysResult result = call();
  for (int retry = 0;
       retry < HOLD_RETRIES && result.failed() && condition_of(result) == SystemCondition::SHARING_VIOLATION;
       ++retry) {
    platform().sleep_milliseconds(HOLD_RETRY_MILLISECONDS);
    result = call();
  }
  return result;
}

// The folder entry that `asked` names, letter case aside.
// What the folder holds under a name.
struct FolderEntry {
  enum class Match {
    // An entry of that name, letter case aside: `name` spells it.
    ENTRY,
    // No entry of that name, as the listing shows.
    NONE,
    // Nothing stands under the name, as the system said without a listing.
    NOTHING_THERE,
    // The system reaches a file under the name, but it is not the file's own
    // name: the name is only an alias of it (Windows' and FAT's short names,
    // such as MYSONG~1.MID).
    ALIAS,
    // The system reaches a file under the name, and the folder could not be
    // listed to tell whether that is the file's own name.
    UNVERIFIED,
  };
  Match match = Match::NONE;
  // With ENTRY the entry spelled exactly as asked, else the first match in
  // byte order; with ALIAS and UNVERIFIED the name asked.
  std::optional<std::string> name;
};

FolderEntry find_entry(const std::string& asked) {
  using Match = FolderEntry::Match;
  Platform& system = platform();
  EntryLookup lookup;
  if (system.look_up(asked, lookup)) {
    switch (lookup.found) {
      case EntryLookup::Found::NOTHING: return FolderEntry{Match::NOTHING_THERE, std::nullopt};
      case EntryLookup::Found::ITSELF: return FolderEntry{Match::ENTRY, lookup.spelling};
      case EntryLookup::Found::ALIAS: return FolderEntry{Match::ALIAS, asked};
    }
  }
  EntryStatus status;
  bool reached = !system.stat(asked, Links::NOT_FOLLOWED, status).failed();
  std::vector<std::string> names;
  if (system.list_folder(names).failed()) {
    // An unreadable folder has no match but the name itself, whose file may
    // be reached through an alias.
    return reached ? FolderEntry{Match::UNVERIFIED, asked} : FolderEntry{Match::NONE, std::nullopt};
  }
  std::string wanted = in_ascii_capitals(asked);
  std::optional<std::string> found;
  for (const std::string& name : names) {
    if (name == asked) return FolderEntry{Match::ENTRY, asked};
    if (in_ascii_capitals(name) == wanted) found = found ? std::min(*found, name) : name;
  }
  if (found) return FolderEntry{Match::ENTRY, found};
  return reached ? FolderEntry{Match::ALIAS, asked} : FolderEntry{Match::NONE, std::nullopt};
}

// A file whose permission bits grant no write access is read-only, whoever
// runs the program.
bool is_read_only(const std::string& name, Links links) {
  EntryStatus status;
  if (platform().stat(name, links, status).failed()) return false;
  return !status.grants_write && status.kind != EntryKind::DIRECTORY && status.kind != EntryKind::SYMBOLIC_LINK;
}

// The kinds of file the layer keeps open: plain files, character devices (as
// streams) and directories (which the system refuses for writing anyway). A
// FIFO, a socket or a block device is refused, so that no entry in the folder
// can make the run wait.
bool is_openable(EntryKind kind) {
  return kind == EntryKind::REGULAR || kind == EntryKind::CHARACTER_DEVICE || kind == EntryKind::DIRECTORY;
}

// What an open's refusal means. The system answers the open of a FIFO
// without a reader, or of a socket, as if a device unit were missing; such
// an entry is simply no file to open.
Refusal open_refusal(FileStep step, const SysResult& result, const std::string& name, Links links) {
  Refusal refusal = refusal_in(step, result);
  if (refusal.condition != SystemCondition::NO_SUCH_UNIT) return refusal;
  EntryStatus status;
  if (!platform().stat(name, links, status).failed() && status.kind == EntryKind::OTHER) {
    return refusal_in(step, SystemCondition::OTHER);
  }
  return refusal;
}

// Whether a handle just opened may reach a file that is open under another
// number already (the archive, through a link).
enum class OpenElsewhere { ALLOWED, REFUSED };

// The status of a handle just opened, checked before anything is done with
// it: a kind the layer does not open, or a file open under another number
// where that is refused, gives 75. The handle is closed on every refusal.
HandleStatus checked_status(int handle, OpenElsewhere open_elsewhere, ErrorLocation where) {
  Platform& system = platform();
  HandleStatus status;
  SysResult known = system.fstat(handle, status);
  if (known.failed()) {
    system.close(handle);
    raise_refusal(refusal_in(FileStep::STATUS, known), where);
  }
  if (!is_openable(status.kind) || (open_elsewhere == OpenElsewhere::REFUSED && is_open_already(status.identity))) {
    system.close(handle);
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  return status;
}

// Closes the handle through which a file was made or emptied; a refusal is
// reported as close_file reports one.
void close_made(int handle, ErrorLocation where) {
  SysResult closed = platform().close(handle);
  if (closed.failed()) raise_refusal(refusal_in(FileStep::CLOSE, closed), where);
}

// Opens an existing file for reading and writing; where access is denied,
// for writing only, then for reading only. In `step` OPEN_EXISTING a file
// that is not found gives no handle, for the caller to make it; REOPEN
// raises 53. In OPEN_EXISTING (the archive, which is never written) a file
// that another program holds without letting others write it opens for
// reading at once: only a refusal of reading is waited out.
std::optional<int> open_existing(const std::string& name, FileStep step, Links links, ErrorLocation where) {
  Platform& system = platform();
  const bool reading_will_do = step == FileStep::OPEN_EXISTING;
  bool held = false;
  for (Access access : {Access::READ_WRITE, Access::WRITE_ONLY, Access::READ_ONLY}) {
    if (access != Access::READ_ONLY && (held || is_read_only(name, links))) continue;
    auto open = [&] {
      return system.open(name, OpenRequest{.access = access, .no_follow = links == Links::NOT_FOLLOWED});
    };
    const bool steps_down_when_held = reading_will_do && access != Access::READ_ONLY;
    SysResult opened = steps_down_when_held ? open() : waiting_out_holders(open);
    if (!opened.failed()) return opened.handle();
    if (steps_down_when_held && condition_of(opened) == SystemCondition::SHARING_VIOLATION) {
      held = true;
      continue;
    }
    Refusal refusal = open_refusal(step, opened, name, links);
    if (!refusal.caller_decides()) raise_refusal(refusal, where);
    if (refusal.condition == SystemCondition::FILE_NOT_FOUND) return std::nullopt;
    // Access denied: the next lower access.
  }
  // Denied even for reading.
  raise_run_error(ERROR_PATH_FILE_ACCESS, where);
}

// What create_new does with an entry that is already under the name.
enum class ExistingEntry {
  REFUSED,
  KEPT,  // the folder may have failed to show it: it is then opened as it is
};

// Makes `name` a new, empty plain file, never through a symbolic link. Gives
// the new file's identity, or nothing when an entry was there and is kept.
std::optional<FileIdentity> create_new(const std::string& name, ExistingEntry existing, ErrorLocation where) {
  Platform& system = platform();
  SysResult created = waiting_out_holders([&] {
    return system.open(name,
                       OpenRequest{.access = Access::WRITE_ONLY, .create = true, .exclusive = true, .no_follow = true});
  });
  if (created.failed()) {
    Refusal refusal = open_refusal(FileStep::CREATE_NEW, created, name, Links::NOT_FOLLOWED);
    if (!refusal.caller_decides()) raise_refusal(refusal, where);
    // An entry stands under the name.
    if (existing == ExistingEntry::KEPT) return std::nullopt;
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  int handle = created.handle();
  FileIdentity identity = checked_status(handle, OpenElsewhere::REFUSED, where).identity;
  close_made(handle, where);
  return identity;
}

// Leaves `name` naming an empty file of its own, for a replacing open, and
// gives its identity. A missing file is created. An existing plain file is
// cut to length 0 through the very handle whose kind and identity were
// checked, so nothing else can be cut in its place; one that has other names
// as well is removed and made anew, so those names keep their contents. A
// character device stays as it is.
FileIdentity empty_file_under(const std::string& name, ErrorLocation where) {
  Platform& system = platform();
  SysResult opened = waiting_out_holders([&] {
    return system.open(name, OpenRequest{.access = Access::WRITE_ONLY, .create = true, .no_follow = true});
  });
  if (opened.failed()) raise_refusal(open_refusal(FileStep::MAKE, opened, name, Links::NOT_FOLLOWED), where);
  int handle = opened.handle();
  HandleStatus status = checked_status(handle, OpenElsewhere::REFUSED, where);
  if (status.kind == EntryKind::REGULAR && status.link_count > 1) {
    close_made(handle, where);
    SysResult removed = waiting_out_holders([&] { return system.unlink(name); });
    if (removed.failed()) {
      Refusal refusal = refusal_in(FileStep::REMOVE, removed);
      if (!refusal.caller_decides()) raise_refusal(refusal, where);
      // The name is free already.
    }
    return *create_new(name, ExistingEntry::REFUSED, where);
  }
  if (status.kind == EntryKind::REGULAR && status.size > 0) {
    SysResult cut = waiting_out_holders([&] { return system.ftruncate(handle, 0); });
    if (cut.failed()) {
      system.close(handle);
      raise_refusal(refusal_in(FileStep::MAKE, cut), where);
    }
  }
  close_made(handle, where);
  return status.identity;
}

struct PreparedOpen {
  std::optional<int> handle;
  std::optional<FileIdentity> made;  // the file that was made or emptied for this open
};

// Creates `name` (with `replace`: leaves it empty), closes that handle and
// opens the file again; the new handle must reach the file that was made.
// Where the system said that nothing stands under the name, the file is made
// only as a new one: an entry that came meanwhile is kept for reading, and
// refused for a replacing open.
PreparedOpen create_and_open(const std::string& name, bool replace, bool missing, ErrorLocation where) {
  // With `replace` a link under the name is never looked through: the open refuses it.
  if (!missing && is_read_only(name, replace ? Links::NOT_FOLLOWED : Links::FOLLOWED)) {
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  std::optional<FileIdentity> made =
      replace && !missing ? empty_file_under(name, where)
                          : create_new(name, replace ? ExistingEntry::REFUSED : ExistingEntry::KEPT, where);
  return PreparedOpen{open_existing(name, FileStep::REOPEN, Links::NOT_FOLLOWED, where), made};
}

}  // namespace

OpenedHandle open_named_file(std::string_view name, bool replace, ErrorLocation where) {
  const std::string capitals = in_ascii_capitals(name);
  PreparedOpen opened;
  if (replace && platform().names_ignore_letter_case()) {
    // Where no entry holds the name in any letter case (nor as an alias),
    // the file is simply made new: one look at the folder for a new track.
    if (std::optional<FileIdentity> made = create_new(capitals, ExistingEntry::KEPT, where)) {
      opened = PreparedOpen{open_existing(capitals, FileStep::REOPEN, Links::NOT_FOLLOWED, where), made};
    }
  }
  if (!opened.handle) {
    FolderEntry entry = find_entry(std::string(name));
    // Nothing but a file of exactly the track's name may be cut, replaced or
    // removed: never one that the name reaches only as an alias, nor one that
    // the folder's listing could not show to be more.
    if (replace && (entry.match == FolderEntry::Match::ALIAS || entry.match == FolderEntry::Match::UNVERIFIED)) {
      raise_run_error(ERROR_PATH_FILE_ACCESS, where);
    }
    if (!replace && entry.name) {
      opened.handle = open_existing(*entry.name, FileStep::OPEN_EXISTING, Links::FOLLOWED, where);
    }
    if (!opened.handle) {
      opened = create_and_open(entry.name.value_or(capitals), replace, entry.match == FolderEntry::Match::NOTHING_THERE,
                               where);
    }
  }

  HandleStatus status =
      checked_status(*opened.handle, replace ? OpenElsewhere::REFUSED : OpenElsewhere::ALLOWED, where);
  if (opened.made && status.identity.is_other_file(*opened.made)) {
    // The name was given to another file between the two opens.
    platform().close(*opened.handle);
    raise_run_error(ERROR_PATH_FILE_ACCESS, where);
  }
  return OpenedHandle{*opened.handle, status};
}

}  // namespace orvantis
