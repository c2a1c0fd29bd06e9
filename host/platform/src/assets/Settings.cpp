/*
 * Keeps the search folders behind one shared mutex: lookups and getters hold it shared, changes
 * hold it alone. Each IString is turned into UTF-8 before the lock is taken, so the lock covers
 * only work on the folders themselves. A texture folder is known by its text, so adding, asking
 * and removing agree on a folder only when those texts are equal byte for byte.
 */
#include "assets/Settings.h"

#include <algorithm>
#include <utility>

#include "assets/LibraryPaths.h"
#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

Settings::Settings() = default;
Settings::~Settings() = default;

void Settings::setLibraryDirectory(const IString& directory) {
  SearchFolder folder(directory.toUtf8());
  std::lock_guard<std::shared_mutex> lock(mutex_);
  libraryDirectory_ = std::move(folder);
}

void Settings::addTextureFolder(const IString& folder) {
  std::string text = folder.toUtf8();
  if (text.empty()) return;
  std::lock_guard<std::shared_mutex> lock(mutex_);
  auto same = [&text](const SearchFolder& listed) { return listed.text() == text; };
  // The search and the insertion share one exclusive lock. With a lock for each, two threads
  // adding the same folder could both miss it and list it twice.
  if (std::any_of(textureFolders_.begin(), textureFolders_.end(), same)) return;
  textureFolders_.emplace_back(std::move(text));
}

bool Settings::hasTextureFolder(const IString& folder) const {
  const std::string text = folder.toUtf8();
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return std::any_of(textureFolders_.begin(), textureFolders_.end(),
                     [&text](const SearchFolder& listed) { return listed.text() == text; });
}

void Settings::removeTextureFolder(const IString& folder) {
  const std::string text = folder.toUtf8();
  std::lock_guard<std::shared_mutex> lock(mutex_);
  textureFolders_.erase(std::remove_if(textureFolders_.begin(), textureFolders_.end(),
                                       [&text](const SearchFolder& listed) { return listed.text() == text; }),
                        textureFolders_.end());
}

std::string Settings::libraryDirectory() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  return libraryDirectory_.text();
}

std::vector<std::string> Settings::textureFolders() const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  std::vector<std::string> folders;
  folders.reserve(textureFolders_.size());
  for (const SearchFolder& folder : textureFolders_) folders.push_back(folder.text());
  return folders;
}

bool Settings::resolveFilePath(const IString& path, IString& fullPath) const {
  const std::string relative = path.toUtf8();
  std::string found;
  {
    std::shared_lock<std::shared_mutex> lock(mutex_);
    found = libraryDirectory_.resolve(relative);
    // An empty result means not found, so the loop runs only while nothing has answered. If the
    // first and second texture folders both hold the file, the first wins.
    for (std::size_t i = 0; found.empty() && i < textureFolders_.size(); ++i) {
      found = textureFolders_[i].resolve(relative);
    }
  }
  // Runs on failure too, so that a path from an earlier call does not survive in fullPath.
  AssignUtf8(fullPath, found);
  return !found.empty();
}

void Settings::clear() {
  std::lock_guard<std::shared_mutex> lock(mutex_);
  libraryDirectory_ = SearchFolder(std::string());
  textureFolders_.clear();
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
