#include "norva/VelmarAssetLibrary.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "streams/NativePath.h"
#include "assetapi/AssetIds.h"
#include "assetapi/AssetLibraryManagerHandle.h"
#include "assetapi/InstantiateAsset.h"
#include "assetapi/PlatformText.h"

namespace Norva {

namespace assets = corvane::platform::assets;

class VelmarAssetLibraryState {
 public:
  assets::IAssetLibrary* library = nullptr;  // one open, closed by the destructor
  VelmarAssetLibraryError error;
  std::vector<VelmarAssetLibraryError> errors;  // error first; empty while open
  // The texture folder this object added, given back when it ends; empty
  // when it added none.
  std::wstring addedFolder;
};

namespace {

// The texture folders that open libraries added, per settings object, with
// the number of open libraries that share each: the folder leaves the
// settings with the last of them. A folder the settings held before any of
// them is none of theirs and stays.
class AddedTextureFolders {
 public:
  static AddedTextureFolders& Process() {
    // Never destroyed: a library may end while the plug-in unloads.
    static AddedTextureFolders* const folders = new AddedTextureFolders;
    return *folders;
  }

  // True when this open took a share of the folder (and so gives it back).
  bool Add(assets::ManagerSettings& settings, const std::wstring& folder) {
    const PlatformWideString text(folder.c_str());
    std::lock_guard<std::mutex> lock(mutex_);
    auto known = opens_.find(Key{&settings, folder});
    if (known != opens_.end()) {
      ++known->second;
      return true;
    }
    if (settings.hasTextureFolder(text)) return false;
    settings.addTextureFolder(text);
    opens_.emplace(Key{&settings, folder}, 1u);
    return true;
  }

  void Remove(assets::ManagerSettings& settings, const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto known = opens_.find(Key{&settings, folder});
    if (known == opens_.end() || --known->second != 0) return;
    opens_.erase(known);
    settings.removeTextureFolder(PlatformWideString(folder.c_str()));
  }

 private:
  using Key = std::pair<const assets::ManagerSettings*, std::wstring>;
  std::mutex mutex_;
  std::map<Key, unsigned int> opens_;
};

// The folder that holds the library file (the path itself unless it names
// the file), made absolute: the paths resolved through it must still lead to
// the files after the working directory changed.
UTF16String LibraryFolder(const UTF16String& path) {
  boost::system::error_code error;
  boost::filesystem::path folder = ToNativePath(path);
  // The error_code form answers false for a missing path instead of throwing, so such a path is
  // kept whole.
  if (boost::filesystem::is_regular_file(folder, error)) folder = folder.parent_path();
  try {
    // With the working directory /work, the file lib/../maps/a.lib gives lib/../maps above and
    // /work/maps here.
    return FromNativePath(boost::filesystem::absolute(folder).lexically_normal());
  } catch (const boost::filesystem::filesystem_error&) {
    return FromNativePath(folder);  // no working directory to start from
  }
}

VelmarAssetLibraryState* OpenLibrary(const UTF16String& path) {
  std::unique_ptr<VelmarAssetLibraryState> state(new VelmarAssetLibraryState);
  AssetLibraryManagerHandle handle;
  if (handle.manager == nullptr) {
    state->error.file = UTF8String(path);
    state->error.message = "no asset library manager is available";
    state->errors.push_back(state->error);
    return state.release();
  }
  state->library = handle.manager->openLibrary(PlatformWideString(path.Value()));
  if (state->library == nullptr) {
    // The first reason as every manager tells it; the others from a manager
    // that keeps them all.
    corvane::platform::assets::LibraryError reason;
    for (unsigned int i = 0; i == 0 ? handle.manager->getLastLibraryError(reason)
                                    : handle.manager->getLastLibraryErrorAt(i, reason);
         ++i) {
      VelmarAssetLibraryError error;
      error.file = FromPlatformText(reason.file);
      error.line = reason.line;
      error.column = reason.column;
      error.message = FromPlatformText(reason.message);
      state->errors.push_back(std::move(error));
      reason = corvane::platform::assets::LibraryError();
    }
    if (state->errors.empty()) {
      // A manager that keeps no reasons.
      VelmarAssetLibraryError error;
      error.file = UTF8String(path);
      error.message = "the asset library manager cannot open it as a library";
      state->errors.push_back(std::move(error));
    }
    state->error = state->errors.front();
    return state.release();
  }
  if (assets::ManagerSettings* settings = handle.manager->getSettings()) {
    const UTF16String folder = LibraryFolder(path);
    std::wstring text(folder.Value(), folder.Length());
    if (AddedTextureFolders::Process().Add(*settings, text)) state->addedFolder = std::move(text);
  }
  return state.release();
}

}  // namespace

VelmarAssetLibrary::VelmarAssetLibrary(const UTF16String& path) : state_(OpenLibrary(path)) {}

VelmarAssetLibrary::~VelmarAssetLibrary() {
  if (state_->library != nullptr) {
    AssetLibraryManagerHandle handle;
    if (handle.manager != nullptr) {
      // Later exports resolve their relative paths as they did before this
      // library was opened.
      if (!state_->addedFolder.empty()) {
        if (assets::ManagerSettings* settings = handle.manager->getSettings()) {
          AddedTextureFolders::Process().Remove(*settings, state_->addedFolder);
        }
      }
      handle.manager->closeLibrary(state_->library);
    }
  }
  delete state_;
}

bool VelmarAssetLibrary::IsOpen() const { return state_->library != nullptr; }

VelmarAssetLibraryError VelmarAssetLibrary::Error() const { return state_->error; }

std::vector<VelmarAssetLibraryError> VelmarAssetLibrary::Errors() const { return state_->errors; }

UTF8String VelmarAssetLibrary::Identifier() const {
  PlatformUTF8String identifier;
  // No open library and a refused query look the same to the caller: both give an empty string.
  if (state_->library == nullptr || !state_->library->getIdentifier(identifier)) return UTF8String();
  return FromPlatformText(identifier);
}

bool VelmarAssetLibrary::AssetIds(IdSet& ids) const {
  if (state_->library == nullptr) return false;
  AppendAssetIds(*state_->library, ids);
  return true;
}

assets::IAssetInstance* VelmarAssetLibrary::Instantiate(const UTF8String& id) const {
  if (id.IsEmpty()) return nullptr;
  return InstantiateAsset(state_->library, ToPlatformText(id));
}

}  // namespace Norva
