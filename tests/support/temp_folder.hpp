// A fresh temporary folder for one test, removed with everything in it.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace orvantis::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  // Every regular file of the folder, by name, with its contents.
  std::map<std::string, std::string> files() const;
  // Removes everything in the folder.
  void clear() const;
  // Whether the file system under the folder takes names in any letter case
  // for the same file (Windows, macOS by default), rather than for files of
  // their own (Linux).
  bool ignores_letter_case() const;

 private:
  std::filesystem::path path_;
};

// Makes the current folder `folder` for as long as it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace orvantis::testing
