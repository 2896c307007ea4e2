// The archive walk: one report line per check and per visited header.
#include "extraction/archive_walk.hpp"

#include <algorithm>

#include "extraction/resource_header.hpp"
#include "extraction/run_files.hpp"
#include "extraction/track_export.hpp"
#include "runtime/file_layer.hpp"
#include "runtime/report_printer.hpp"
#include "runtime/run_control.hpp"

namespace orvantis {

namespace {

// Follows the archive from header to header and prints the report as it goes. Each resource header
// is found from the one before it, by adding the header's size and its data length to a 32-bit
// position; of the directory only the length is used, never its entries. Every read names its own
// position, so the searching and copying in export_track cannot shift the walk. One MthdSearch
// serves the whole run, so ranges examined for one track also answer later ones.
constexpr char CLOSING_BANNER[] = "ORVANTIS Extractor v1.0 by the orvantis-extract developers, 2026";

std::int32_t read_int32_at(std::int32_t position) {
  std::array<unsigned char, 4> bytes{};
  read_at_32_bit_position(ARCHIVE_FILE, position, bytes);
  return decode_int32(bytes);
}

void print_line(std::string_view text) {
  print_text(text);
  end_line();
}

}  // namespace

int walk_archive(std::int64_t search_block_size) {
  print_line("Opening ORVANTIS.LFD for input.");
  open_binary(ARCHIVE_NAME, ARCHIVE_FILE, false);
  MthdSearch search(search_block_size);

  ResourceHeader header;
  read_at_32_bit_position(ARCHIVE_FILE, SIGNATURE_POSITION, header.type_and_name);
  if (header.type_and_name_text() != ARCHIVE_SIGNATURE) {
    print_line("Invalid .LFD file signature, so there.");
    return EXIT_ARCHIVE_REJECTED;
  }
  print_line("Proper .LFD file structure so far . . .");

  std::int32_t directory_length = read_int32_at(DIRECTORY_LENGTH_POSITION);
  // Only 512 passes, so the entry count below is always 512 / 16 = 32.
  if (directory_length != REQUIRED_DIRECTORY_LENGTH) {
    print_line("Improper directory length, so there.");
    return EXIT_ARCHIVE_REJECTED;
  }
  print_text("Directory length: ");
  print_integer(directory_length);
  end_line();

  // The count and the counter are single-precision values, as the original
  // kept them, and are printed as counter items: for the whole numbers 1 to
  // 32 the same text as integers.
  const float entry_count = static_cast<float>(directory_length / DIRECTORY_ENTRY_SIZE);
  print_text("Directory entries: ");
  print_counter(entry_count);
  end_line();

  // The first resource header stands at 17 + 512 = 529.
  std::int32_t position = wrapping_add(DIRECTORY_POSITION, directory_length);
  for (float entry = 1; entry <= entry_count; entry += 1) {
    read_at_32_bit_position(ARCHIVE_FILE, position, header.type_and_name);
    header.length = read_int32_at(wrapping_add(position, LENGTH_OFFSET));
    if (!header.has_type(MUSIC_TYPE)) {
      print_text("Entry");
      print_counter(entry);
      print_text("not a GMID file; skipping.");
      end_line();
    } else {
      print_text("Processing entry");
      print_counter(entry);
      print_text(": ");
      print_text(header.type_and_name_text());
      print_text("  Length:");
      print_integer(header.length);
      end_line();
      // The header's first 12 bytes go by value, so the name fix-up there leaves `header` as it
      // was read.
      export_track(header.type_and_name, wrapping_add(position, RESOURCE_HEADER_SIZE), header.length, search);
    }
    // Skipped entries advance too: from 529, a data length of 100 leads to 529 + 16 + 100 = 645.
    position = wrapping_add(wrapping_add(position, RESOURCE_HEADER_SIZE), header.length);
  }

  close_file(ARCHIVE_FILE);
  print_line(CLOSING_BANNER);
  return EXIT_COMPLETED;
}

}  // namespace orvantis
