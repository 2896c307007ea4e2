// An archive that the run reads from a pseudo-terminal, so that a test can
// hold a run at a read of its choosing: the program waits for the archive's
// next bytes until the test hands them over.
#pragma once

#include <filesystem>
#include <string>

namespace orvantis::testing {

class HeldArchive {
 public:
  // Makes `folder`/orvantis.lfd a symbolic link to a raw pseudo-terminal.
  explicit HeldArchive(const std::filesystem::path& folder);
  ~HeldArchive();
  HeldArchive(const HeldArchive&) = delete;
  HeldArchive& operator=(const HeldArchive&) = delete;

  // Hands `bytes` to the run as the archive's next bytes. A character device
  // is read as a stream: the walk takes 12 and 4 bytes for the signature and
  // the directory length, then 12 and 4 for each header it visits.
  void release(const std::string& bytes);

 private:
  int controller_ = -1;
  int device_ = -1;
};

}  // namespace orvantis::testing
