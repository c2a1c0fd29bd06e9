// Factories of the host serializer and deserializer (internal to the host).
// The manager calls them from createSerializer/createDeserializer; they are
// exported only so that host tests can reach them without a manager.
#pragma once

#include "corvane/platform/assets/AssetApi.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// New serializer with the given options; released with release().
CORVANE_PLATFORM_API IAssetSerializer* CreateSerializer(const IAssetSerializer::Options& options);
// New deserializer; released with release().
CORVANE_PLATFORM_API IAssetDeserializer* CreateDeserializer();

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
