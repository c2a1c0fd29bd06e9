/*
 * Makes scratch folders and files for tests, and converts, reads and lists paths. Text enters
 * through PathFromUtf8 and leaves through Utf8FromPath, which carry the native form between
 * Boost's paths and the standard library's. The symbolic link probe builds on the same pieces: it
 * writes a file in a TempDir, links to it and reads it back through the links. Its answer, kept
 * for the whole process, is the only state shared between calls.
 */
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {

const char* TestDataDir() { return NORVA_TEST_DATA_DIR_PATH; }
const char* SourceDir() { return NORVA_SOURCE_DIR_PATH; }

// Each % becomes a random hexadecimal digit, as in norva-test-3f0a-91bc-07de, so that tests
// running side by side do not meet.
TempDir::TempDir()
    : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("norva-test-%%%%-%%%%-%%%%")) {
  boost::filesystem::create_directories(path_);
}

// The error code keeps a failed removal from throwing out of the destructor. remove_all deletes a
// symbolic link itself, not what it leads to.
TempDir::~TempDir() {
  boost::system::error_code ignored;
  boost::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return Utf8FromPath(path_ / PathFromUtf8(name)); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  const boost::filesystem::path target = path_ / PathFromUtf8(name);
  boost::filesystem::create_directories(target.parent_path());
  // Binary mode keeps line endings as given. An existing file is replaced, and the stream closes
  // on return, before the caller can use the path.
  std::ofstream out(std::filesystem::path(target.native()), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return Utf8FromPath(target);
}

// The standard library's UTF-8 paths do the conversion; Boost's narrow ones
// would take the local code page on Windows.
boost::filesystem::path PathFromUtf8(const std::string& text) {
  return boost::filesystem::path(std::filesystem::u8path(text).native());
}

std::string Utf8FromPath(const boost::filesystem::path& path) {
  // This relies on C++17, where u8string() answers a std::string; in C++20 it is a std::u8string.
  return std::filesystem::path(path.native()).u8string();
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  return Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

namespace {

std::string ProbeSymbolicLinks() {
  namespace fs = boost::filesystem;
  TempDir probe;
  const std::string target = probe.write("folder/target", "through");
  boost::system::error_code error;
  fs::create_symlink(PathFromUtf8(target), probe.path() / "file-link", error);
  if (error) return "symbolic links to files cannot be made here: " + error.message();
  fs::create_directory_symlink(probe.path() / "folder", probe.path() / "folder-link", error);
  if (error) return "symbolic links to folders cannot be made here: " + error.message();
  // Some systems answer success and make nothing, or a link that leads nowhere.
  if (!fs::is_symlink(fs::symlink_status(probe.path() / "file-link", error)) ||
      ReadFile(probe.file("file-link")) != "through") {
    return "symbolic links to files are not followed here";
  }
  if (ReadFile(probe.file("folder-link/target")) != "through") {
    return "symbolic links to folders are not followed here";
  }
  return std::string();
}

}  // namespace

const std::string& SymbolicLinksUnavailable() {
  // Initialised once even when several threads ask together.
  static const std::string reason = ProbeSymbolicLinks();
  return reason;
}

std::vector<std::string> EntryNames(const boost::filesystem::path& folder) {
  std::vector<std::string> names;
  boost::system::error_code error;
  // A folder that cannot be opened gives an empty list, not an exception.
  for (boost::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(Utf8FromPath(entry->path().filename()));
  }
  // Directory order is unspecified; sorting compares bytes, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

void RemovePrivateFolderFiles(const std::string& extractedFile) {
  boost::system::error_code error;
  const boost::filesystem::path folder = boost::filesystem::path(extractedFile).parent_path();
  for (boost::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    boost::system::error_code ignored;
    // symlink_status looks at the entry itself, so links and subfolders stay.
    if (boost::filesystem::is_regular_file(entry->symlink_status())) boost::filesystem::remove(entry->path(), ignored);
  }
}

}  // namespace testsupport
