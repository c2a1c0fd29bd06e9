// An asset library read from a folder: its library file (LibraryFile.h)
// and the files beside it (texture images). Libraries are opened and
// closed by the manager, which shares one object between opens of the same
// library file; nothing else ends them.
//
// Threads: a library is shared by every thread of the process (the system
// library above all), so its operations may be called from several threads
// at once. Its content never changes once read; the lookup results it keeps
// are guarded by a lock.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "InternalExport.h"
#include "corvane/platform/assets/AssetApi.h"
#include "assets/LibraryFile.h"
#include "assets/Model.h"

namespace hostindex {
class PositionIndex;
}  // namespace hostindex

namespace corvane {
namespace platform {
namespace assets {
namespace host {

class LookupResult;

class CORVANE_PLATFORM_INTERNAL_API Library : public IAssetLibrary, private LiveCounted {
 public:
  // Reads the library at `path`: a folder holding the library file, or the
  // library file itself. Null when the file cannot be read or is malformed;
  // `error` (when given) then says why; `faults` (when given) holds every
  // fault of a malformed file, in file order, the first of them the same as
  // `error`, or that one alone when the file could not be read.
  static std::unique_ptr<Library> Open(const std::string& path, LibraryError* error = nullptr,
                                       std::vector<LibraryError>* faults = nullptr);
  // The canonical path of the library file that Open(path) would read, or
  // empty when there is none; `error` (when given) then says why.
  static std::string FilePathOf(const std::string& path, LibraryError* error = nullptr);
  // Ends the lookup results still outstanding and the library's references
  // to its assets; instances made from them live on.
  ~Library() override;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Never null; an id the library lacks gives an empty result.
  AssetLookupResult* findAsset(const IString& assetId) override;
  // Ignores null and results this library did not hand out.
  void releaseResult(AssetLookupResult* result) override;
  // Null unless `asset` is one of this library's own assets.
  IAssetInstance* instantiate(const IAssetDefinition* asset) override;
  // `uri` is an asset URI ("zem:?asset=/maps/a.png") or a plain relative
  // path naming a file inside the library folder. The copy is named by
  // ExtractionName() inside `folder` (made when missing; empty: the private
  // folder of the process), replacing whatever holds that name (a link is
  // replaced, not written through) only once the copy is complete. False,
  // with `path` untouched and the folder as it was, when the library holds no
  // such file or the copy fails.
  bool extractFile(IString& path, const IString& uri, const IString& folder, int flags) override;
  bool getIdentifier(IString& identifier) const override;
  // The path as it was given to Open().
  bool getPath(IString& path) const override;
  // In the library file's order.
  unsigned int getAssetCount() const override;
  bool getAssetId(unsigned int index, IString& id) const override;

  const std::string& identifier() const { return content_.identifier; }
  const std::string& path() const { return path_; }
  const std::string& directory() const { return directory_; }
  // The canonical path of the library file: two opens of the same file
  // share one library.
  const std::string& filePath() const { return filePath_; }
  const std::vector<DefinitionReference>& assets() const { return content_.assets; }
  // Borrowed; null when there is no asset of that id.
  const AssetDefinition* asset(const std::string& id) const;
  std::size_t outstandingResults() const;

 private:
  Library(std::string path, std::string directory, std::string filePath, LibraryContent content);
  // Open's reading of the library file `file` in `directory`. May throw
  // std::bad_alloc.
  static std::unique_ptr<Library> OpenFile(const std::string& path, const std::filesystem::path& file,
                                           std::string directory, LibraryError* error,
                                           std::vector<LibraryError>* faults);

  std::string path_;
  std::string directory_;
  std::string filePath_;
  LibraryContent content_;
  // The positions of the assets in content_.assets by the hash of their
  // ids: lookups cost the same at any size, and the index takes a few bytes
  // per asset, with no node of its own for each.
  std::unique_ptr<hostindex::PositionIndex> assetsById_;
  mutable std::mutex resultsMutex_;
  std::vector<std::unique_ptr<LookupResult>> results_;
};

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
