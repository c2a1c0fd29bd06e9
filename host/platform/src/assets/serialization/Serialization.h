// Factories of the host serializer and deserializer (internal to the host).
// The manager calls them from createSerializer/createDeserializer; a build
// with the test hooks exports them so that host tests reach them without a
// manager.
#pragma once

#include "InternalExport.h"
#include "corvane/platform/assets/AssetApi.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// New serializer with the given options; released with release().
CORVANE_PLATFORM_INTERNAL_API IAssetSerializer* CreateSerializer(const IAssetSerializer::Options& options);
// New deserializer; released with release().
CORVANE_PLATFORM_INTERNAL_API IAssetDeserializer* CreateDeserializer();

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
