#include "support/TempDir.h"

#include <fstream>
#include <algorithm>
#include <iterator>

namespace testsupport {

TempDir::TempDir()
    : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("norva-test-%%%%-%%%%-%%%%")) {
  boost::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  boost::system::error_code ignored;
  boost::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const { return (path_ / name).string(); }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  boost::filesystem::path target = path_ / name;
  boost::filesystem::create_directories(target.parent_path());
  std::ofstream out(target.string(), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return target.string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> EntryNames(const boost::filesystem::path& folder) {
  std::vector<std::string> names;
  boost::system::error_code error;
  for (boost::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RemovePrivateFolderFiles(const std::string& extractedFile) {
  boost::system::error_code error;
  const boost::filesystem::path folder = boost::filesystem::path(extractedFile).parent_path();
  for (boost::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    boost::system::error_code ignored;
    if (boost::filesystem::is_regular_file(entry->symlink_status())) boost::filesystem::remove(entry->path(), ignored);
  }
}

}  // namespace testsupport
