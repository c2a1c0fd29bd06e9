// The manager's settings: where relative file paths of asset data are
// looked up. The library directory is searched first, then the texture
// folders in the order they were added; a path never resolves outside the
// folder it was found in.
//
// Threads: the manager's settings are shared by every thread of the
// process. Lookups may run on several threads at once; a change waits for
// the lookups under way and holds the next ones back until it is made.
#pragma once

#include <shared_mutex>
#include <string>
#include <vector>

#include "InternalExport.h"
#include "assets/LibraryPaths.h"
#include "corvane/platform/assets/AssetApi.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

class CORVANE_PLATFORM_INTERNAL_API Settings : public ManagerSettings {
 public:
  Settings();
  ~Settings() override;
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  // An empty directory removes the library directory from the search.
  void setLibraryDirectory(const IString& directory) override;
  // Empty folders and folders already listed are ignored.
  void addTextureFolder(const IString& folder) override;
  // Refuses empty, absolute and rooted paths, drive letters and any other
  // ":", ".." components and a trailing separator; fullPath is emptied then
  // and when no folder holds the file.
  bool resolveFilePath(const IString& path, IString& fullPath) const override;
  bool hasTextureFolder(const IString& folder) const override;
  // The later folders keep their order.
  void removeTextureFolder(const IString& folder) override;

  std::string libraryDirectory() const;
  std::vector<std::string> textureFolders() const;
  // Forgets the library directory and every texture folder.
  void clear();

 private:
  mutable std::shared_mutex mutex_;
  SearchFolder libraryDirectory_{std::string()};
  std::vector<SearchFolder> textureFolders_;
};

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
