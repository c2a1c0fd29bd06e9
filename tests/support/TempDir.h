// A fresh directory under the system's temporary directory, removed with
// everything in it when the object ends. Tests use it for files they make.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem.hpp>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const boost::filesystem::path& path() const { return path_; }
  // The directory joined with a relative name, as a native string.
  std::string file(const std::string& name) const;
  // Writes bytes to a file below the directory (made as needed); answers its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  boost::filesystem::path path_;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// The names of the entries directly inside a folder, sorted; so that a test
// can see that nothing but the expected files was left there.
std::vector<std::string> EntryNames(const boost::filesystem::path& folder);

// Removes every file in the folder of `extractedFile`, a file that the
// library extracted into the process's private folder: a test that makes the
// library use that folder leaves it empty, for the library to remove when it
// is unloaded.
void RemovePrivateFolderFiles(const std::string& extractedFile);

}  // namespace testsupport
