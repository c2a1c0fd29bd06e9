// Reads an asset instance, and every bitmap or other asset connected to it,
// into plain records (MaterialRecord.h), the way the JSON export walks an
// instance: through the property iterator, hidden properties left out, each
// connected instance read once however often it is met. A bitmap's image
// path is resolved as the JSON export resolves file paths: an absolute path
// stands as written, a relative one goes through the manager's settings.
#pragma once

#include <memory>

#include "corvane/platform/assets/AssetApi.h"
#include "gltf/MaterialRecord.h"

namespace Norva {
namespace gltf {

// The record of instance; null for null or for an instance without an asset
// definition. Connections deeper than a bound are left unread.
std::shared_ptr<AssetRecord> ReadAsset(const corvane::platform::assets::IAssetInstance* instance);

// True when path is absolute in the JSON export's sense: a ':' anywhere, or
// a leading '/' or '\'.
bool IsAbsoluteAssetPath(const std::string& path);

}  // namespace gltf
}  // namespace Norva
