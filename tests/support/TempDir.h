// A fresh directory under the system's temporary directory, removed with
// everything in it when the object ends. Tests use it for files they make.
//
// Path text handed in and out is UTF-8 on every system, as the library takes
// it. A name is joined to the directory with the system's separator ("\" on
// Windows) and otherwise kept as written, as the host joins them.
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
  // The directory joined with a relative name.
  std::string file(const std::string& name) const;
  // Writes bytes to a file below the directory (made as needed); answers its path.
  std::string write(const std::string& name, const std::string& bytes) const;

 private:
  boost::filesystem::path path_;
};

// UTF-8 text as a path and back. Windows would read narrow text in the
// local code page.
boost::filesystem::path PathFromUtf8(const std::string& text);
std::string Utf8FromPath(const boost::filesystem::path& path);

// `folder` joined with the relative `name` the same way.
std::string JoinPath(const std::string& folder, const std::string& name);

// The test data folder and the source tree. They are compiled into this
// file alone, through NORVA_TEST_DATA_DIR and NORVA_SOURCE_DIR, so that no
// other test's object code depends on where the tree is: the compiler cache
// then serves every other test to a clone in another folder.
const char* TestDataDir();
const char* SourceDir();

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Empty when this system makes symbolic links to files and folders that
// are followed when read through; otherwise why not. Worked out once.
const std::string& SymbolicLinksUnavailable();

// The names of the entries directly inside a folder, sorted; so that a test
// can see that nothing but the expected files was left there.
std::vector<std::string> EntryNames(const boost::filesystem::path& folder);

// Removes every file in the folder of `extractedFile`, a file that the
// library extracted into the process's private folder: a test that makes the
// library use that folder leaves it empty, for the library to remove when it
// is unloaded.
void RemovePrivateFolderFiles(const std::string& extractedFile);

}  // namespace testsupport

// Ends the test as skipped, with the reason, where symbolic links do not work.
#define SKIP_WITHOUT_SYMBOLIC_LINKS()                                                            \
  do {                                                                                           \
    const std::string& skipReason_ = ::testsupport::SymbolicLinksUnavailable();                  \
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;                                       \
  } while (false)
