// A new instance of one asset of an open library, found by its id. Shared by
// the system library's lookups and by libraries that callers open.
#pragma once

#include "assetapi/AssetPtr.h"
#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

// Null for a null library, an id the library lacks or a refused
// instantiation. The caller releases the instance with `release()`.
inline corvane::platform::assets::IAssetInstance* InstantiateAsset(
    corvane::platform::assets::IAssetLibrary* library, const corvane::platform::core::string::IString& assetId) {
  if (library == nullptr) return nullptr;
  AssetDefinitionPtr asset;
  {
    LookupResultPtr result(library->findAsset(assetId), LookupResultReleaser{library});
    if (result && !result->isEmpty()) asset.reset(result->getAsset());
  }
  if (!asset) return nullptr;
  return library->instantiate(asset.get());
}

}  // namespace Norva
