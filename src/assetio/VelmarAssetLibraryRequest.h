// The asset reader's answer to the asset API's requests for other asset
// libraries: a library the manager already has is handed out as it is; one
// that had to be opened is kept and closed when the request ends.
#pragma once

#include <set>

#include "assetapi/AssetLibraryManagerHandle.h"
#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

class VelmarAssetLibraryRequest : public corvane::platform::assets::ILibraryRequest {
 public:
  VelmarAssetLibraryRequest();
  // Closes every library that this request opened, in address order.
  ~VelmarAssetLibraryRequest() override;
  VelmarAssetLibraryRequest(const VelmarAssetLibraryRequest&) = delete;
  VelmarAssetLibraryRequest& operator=(const VelmarAssetLibraryRequest&) = delete;

  // The library the manager finds by the descriptor's identifier, else the
  // one it opens from the descriptor's path; null without a manager, for a
  // null descriptor or when both fail. Borrowed; do not close.
  corvane::platform::assets::IAssetLibrary* requestLibrary(
      const corvane::platform::assets::LibraryDescriptor* descriptor) override;

  // How many libraries this request opened and will close.
  std::size_t OpenedLibraryCount() const { return openedLibraries_.size(); }

 private:
  AssetLibraryManagerHandle managerHandle_;
  std::set<corvane::platform::assets::IAssetLibrary*> openedLibraries_;
};

}  // namespace Norva
