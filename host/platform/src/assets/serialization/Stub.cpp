// Placeholder until the real serializer lands: no serializer, no deserializer.
#include "assets/serialization/Serialization.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

IAssetSerializer* CreateSerializer(const IAssetSerializer::Options&) { return nullptr; }
IAssetDeserializer* CreateDeserializer() { return nullptr; }

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
