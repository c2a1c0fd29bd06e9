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

void Settings::setLibraryDirectory(const IString& directory) { libraryDirectory_ = directory.toUtf8(); }

void Settings::addTextureFolder(const IString& folder) {
  std::string text = folder.toUtf8();
  if (text.empty()) return;
  if (std::find(textureFolders_.begin(), textureFolders_.end(), text) != textureFolders_.end()) return;
  textureFolders_.push_back(std::move(text));
}

bool Settings::resolveFilePath(const IString& path, IString& fullPath) const {
  const std::string relative = path.toUtf8();
  std::string found = ResolveInFolder(libraryDirectory_, relative);
  for (std::size_t i = 0; found.empty() && i < textureFolders_.size(); ++i) {
    found = ResolveInFolder(textureFolders_[i], relative);
  }
  AssignUtf8(fullPath, found);
  return !found.empty();
}

void Settings::clear() {
  libraryDirectory_.clear();
  textureFolders_.clear();
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
