// Fixtures of the track export's in-process tests, shared by the tests of
// every system and those of one.
#pragma once

#include <string>

#include "support/file_layer_fixture.hpp"
#include "tools/archive_builder.hpp"

namespace orvantis::testing {

// In-process runs in a fresh folder.
class ExportInProcess : public InFolder {};

// An archive with a music resource whose "MThd" lies on a page boundary of
// the archive, so that the kernel copies it, then a second one.
class KernelCopy : public InFolder {
 protected:
  KernelCopy() {
    track_ = "MThd" + std::string(20000, 'k');
    archive_ = tools::ArchiveBuilder()
                   .add("GMID", "PAGE", std::string(4096 - 544, 'j') + track_)
                   .add("GMID", "NEXT", "MThd-next")
                   .build();
    folder_.write("ORVANTIS.LFD", archive_);
  }
  std::string track_;
  std::string archive_;
};

}  // namespace orvantis::testing
