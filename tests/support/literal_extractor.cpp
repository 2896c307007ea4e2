// A byte-at-a-time reference for the archive walk and the track export.
#include "support/literal_extractor.hpp"

#include <cstdint>


namespace orvantis::testing {

namespace {

// Walks 32 archive entries from position 529 and copies each GMID entry, from the first MThd
// found, into a track in memory. Positions count from 1 and wrap as 32-bit integers. A position
// below 1 or a refused name throws Stop, which extract_literally turns into an error number and
// exit status 2; tracks made before that stay in the outcome.
struct Stop {
  int error;
};

class LiteralArchive {
 public:
  explicit LiteralArchive(const std::string& bytes) : bytes_(bytes) {}

  unsigned char byte_at(std::int32_t position) const {
    if (position < 1) throw Stop{63};
    auto offset = static_cast<std::size_t>(position - 1);
    // Past the archive's end every byte reads as zero, so a truncated entry gives zero fields and
    // no error.
    return offset < bytes_.size() ? static_cast<unsigned char>(bytes_[offset]) : 0;
  }
  std::string read(std::int32_t position, int count) const {
    if (position < 1) throw Stop{63};
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>(byte_at(add(position, i)));
    return out;
  }
  std::int32_t read_int32(std::int32_t position) const {
    std::string b = read(position, 4);
    std::uint32_t value = 0;
    // The lowest byte comes first, so the loop runs from the last byte down: 00 02 00 00 gives
    // 512.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
  }
  std::int64_t size() const { return static_cast<std::int64_t>(bytes_.size()); }

  static std::int32_t add(std::int32_t a, std::int32_t b) {
    // The sum is made unsigned because signed overflow is undefined: 2147483647 + 1 becomes
    // -2147483648, which the next read refuses with 63.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  }

 private:
  // Only a reference is held, so the string must outlive this object.
  const std::string& bytes_;
};

std::string capitals(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

// The name rule of the open, written out again from its definition rather
// than taken from the program: 52 for an empty name; 64 for a byte below
// 0x20, one of " + , / : ; < = > [ \ ] | * ?, a second full stop or a full
// stop first; else 0.
int refused_name(const std::string& name) {
  if (name.empty()) return 52;
  const std::string forbidden = "\"+,/:;<=>[\\]|*?";
  int full_stops = 0;
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || forbidden.find(c) != std::string::npos) return 64;
    full_stops += c == '.' ? 1 : 0;
  }
  return full_stops > 1 || name[0] == '.' ? 64 : 0;
}

void export_literally(const LiteralArchive& archive, std::string type_and_name, std::int32_t data_position,
                      std::int32_t data_length, LiteralOutcome& outcome) {
  for (std::size_t i = 4; i < 12; ++i) {
    if (type_and_name[i] == '\0') type_and_name[i] = ' ';
  }
  std::string name = type_and_name.substr(4);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A name of blanks alone becomes .MID, so its leading full stop gives 64, not 52.
  name += ".MID";
  if (int error = refused_name(name)) throw Stop{error};
  LiteralTrack& track = outcome.tracks[capitals(name)];
  // A repeated name starts over empty, even when no MThd is found for it afterwards.
  track = LiteralTrack{};

  // One 4-byte window per step; the last window is the one whose fourth
  // byte is the archive's last byte.
  std::int32_t k = 0;
  bool found = false;
  for (;; ++k) {
    std::int32_t q = LiteralArchive::add(data_position, k);
    if (q < 1) throw Stop{63};
    // The search runs to the archive's end, not the entry's, so it can find an MThd in a later
    // entry. With 10 bytes, the last window starts at 7.
    if (std::int64_t{q} + 3 > archive.size()) break;
    if (archive.byte_at(q) == 'M' && archive.byte_at(q + 1) == 'T' && archive.byte_at(q + 2) == 'h' &&
        archive.byte_at(q + 3) == 'd') {
      found = true;
      break;
    }
  }
  if (!found) return;
  std::int32_t first = LiteralArchive::add(data_position, k);
  // Position 545 and length 5 give 549. An MThd found beyond this leaves the track empty.
  std::int32_t last = LiteralArchive::add(LiteralArchive::add(data_position, data_length), -1);
  // Byte by byte up to the archive's last byte; the rest reads as zeros.
  for (std::int64_t q = first; q <= last; ++q) {
    if (q > archive.size()) {
      // The zeros are counted, not stored, so a huge length takes no memory: with 100 bytes and
      // last at 110, this adds 10.
      track.length += last - q + 1;
      break;
    }
    track.stored += static_cast<char>(archive.byte_at(static_cast<std::int32_t>(q)));
    ++track.length;
  }
}

}  // namespace

std::string LiteralTrack::whole() const {
  std::string bytes = stored;
  bytes.resize(static_cast<std::size_t>(length), '\0');
  return bytes;
}

std::map<std::string, std::string> whole_tracks(const LiteralOutcome& outcome) {
  std::map<std::string, std::string> tracks;
  for (const auto& [name, track] : outcome.tracks) tracks[name] = track.whole();
  return tracks;
}

LiteralOutcome extract_literally(const std::string& bytes) {
  LiteralOutcome outcome;
  LiteralArchive archive(bytes);
  try {
    if (archive.read(1, 12) != "RMAPresource" || archive.read_int32(13) != 512) {
      outcome.exit_status = 1;
      return outcome;
    }
    std::int32_t position = 529;
    for (int entry = 1; entry <= 32; ++entry) {
      std::string type_and_name = archive.read(position, 12);
      std::int32_t length = archive.read_int32(LiteralArchive::add(position, 12));
      if (type_and_name.substr(0, 4) == "GMID") {
        export_literally(archive, type_and_name, LiteralArchive::add(position, 16), length, outcome);
      }
      // The length is signed, so a negative one moves the walk backwards; the fixed count of
      // entries still ends it.
      position = LiteralArchive::add(LiteralArchive::add(position, 16), length);
    }
  } catch (const Stop& stop) {
    outcome.error = stop.error;
    outcome.exit_status = 2;
  }
  return outcome;
}

}  // namespace orvantis::testing
