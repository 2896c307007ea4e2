// Composes the sample tunes note by note and packs them into an archive.
#include "tools/sample_tunes.hpp"

#include <cstdint>
#include <initializer_list>

#include "tools/archive_builder.hpp"

namespace orvantis::tools {

namespace {

constexpr int TICKS_PER_QUARTER = 96;

// Most significant byte first, as MIDI chunks need: 96 becomes 00 60. Bits above the low 16 are
// dropped.
std::string be16(unsigned value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string be32(std::uint32_t value) { return be16(value >> 16) + be16(value & 0xFFFF); }

// Seven bits go in each byte, highest group first, and every byte but the last has its top bit
// set. 200 becomes 81 48; 0 still gives one byte, because the last byte is made before the loop.
std::string variable_length(std::uint32_t value) {
  std::string bytes(1, static_cast<char>(value & 0x7F));
  while ((value >>= 7) != 0) bytes.insert(bytes.begin(), static_cast<char>(0x80 | (value & 0x7F)));
  return bytes;
}

// The stored size counts the body alone, without the tag and the size field.
std::string chunk(std::string_view tag, const std::string& body) {
  return std::string(tag) + be32(static_cast<std::uint32_t>(body.size())) + body;
}

// One track: events with their delta times, closed by the end-of-track event.
class TrackWriter {
 public:
  // `delta` counts ticks from the previous event in the track, not from its start.
  TrackWriter& event(std::uint32_t delta, std::initializer_list<unsigned> bytes) {
    events_ += variable_length(delta);
    for (unsigned byte : bytes) events_ += static_cast<char>(byte);
    return *this;
  }
  TrackWriter& tempo(std::uint32_t microseconds_per_quarter) {
    // The tempo is stored in three bytes, so it must fit in 24 bits: 500000 becomes 07 A1 20.
    return event(0, {0xFF, 0x51, 0x03, (microseconds_per_quarter >> 16) & 0xFF,
                     (microseconds_per_quarter >> 8) & 0xFF, microseconds_per_quarter & 0xFF});
  }
  TrackWriter& program(unsigned channel, unsigned instrument) {
    // The channel is merged into the low four bits of the status byte, so it must be 0 to 15; a
    // larger one would alter the event type.
    return event(0, {0xC0 | channel, instrument});
  }
  // Each note as long as `ticks`, one after another.
  TrackWriter& melody(unsigned channel, std::initializer_list<unsigned> notes, std::uint32_t ticks) {
    for (unsigned note : notes) {
      // Delta 0 starts the note just as the previous one ends; the note-off below carries the
      // whole duration.
      event(0, {0x90 | channel, note, 0x60});
      event(ticks, {0x80 | channel, note, 0x40});
    }
    return *this;
  }
  // Call this once, as the last step: it appends to `events_`, so later events would follow the
  // end-of-track mark.
  std::string finish() {
    event(0, {0xFF, 0x2F, 0x00});
    return chunk("MTrk", events_);
  }

 private:
  std::string events_;
};

std::string midi_file(unsigned format, const std::vector<std::string>& tracks) {
  std::string file = chunk("MThd", be16(format) + be16(static_cast<unsigned>(tracks.size())) + be16(TICKS_PER_QUARTER));
  for (const std::string& track : tracks) file += track;
  return file;
}

}  // namespace

std::vector<Tune> sample_tunes() {
  constexpr std::uint32_t QUARTER = TICKS_PER_QUARTER;
  constexpr std::uint32_t EIGHTH = TICKS_PER_QUARTER / 2;

  std::string intro = midi_file(0, {TrackWriter()
                                        .tempo(500000)
                                        .program(0, 19)
                                        .melody(0, {60, 64, 67, 72, 67, 64, 60}, QUARTER)
                                        .finish()});

  // In format 1 the tracks play together, so the tempo in the first one governs the other two.
  std::string march = midi_file(1, {TrackWriter().tempo(428571).finish(),
                                    TrackWriter().program(0, 56).melody(0, {67, 67, 72, 71, 69, 67}, EIGHTH).finish(),
                                    TrackWriter().program(1, 32).melody(1, {43, 50, 43, 50}, QUARTER).finish()});

  std::string lullaby = midi_file(0, {TrackWriter()
                                          .tempo(750000)
                                          .program(0, 10)
                                          .melody(0, {76, 74, 72, 74, 76, 76, 76}, QUARTER)
                                          .finish()});

  std::string fanfare = midi_file(1, {TrackWriter().tempo(400000).finish(),
                                      TrackWriter().program(2, 61).melody(2, {60, 60, 60, 67}, EIGHTH).finish()});

  // `sample_archive` picks tunes by index, so keep this order.
  return {{"INTRO", intro}, {"MARCH", march}, {"lullaby", lullaby}, {"FANFARE", fanfare}};
}

std::string sample_archive() {
  std::vector<Tune> tunes = sample_tunes();
  ArchiveBuilder archive;
  // The prefix below passes its length, 4, because a plain literal would end at its first NUL
  // byte.
  archive.add("PLTT", "colours", std::string(48, '\x20'))
      .add("GMID", tunes[0].name, tunes[0].midi)
      .add("TEXT", "credits", "Made for the sample archive.\r\n")
      .add("GMID", tunes[1].name, tunes[1].midi)
      .add("BMAP", "title", std::string(64, '\x0F'))
      // A music resource with a small prefix in front of its "MThd".
      .add("GMID", tunes[2].name, std::string("\x01\x00\x02\x00", 4) + tunes[2].midi)
      .add("GMID", tunes[3].name, tunes[3].midi);
  return archive.build();
}

}  // namespace orvantis::tools
