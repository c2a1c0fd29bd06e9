// Owners of host objects for the model tests, so that a failed assertion
// still releases what the test made.
#pragma once

#include <memory>

#include "assets/Model.h"
#include "support/Owned.h"

namespace hostmodeltest {

namespace assets = corvane::platform::assets;
namespace host = corvane::platform::assets::host;

using testsupport::Owned;

using InstancePtr = Owned<assets::IAssetInstance>;
using HostInstancePtr = Owned<host::Instance>;
using DefinitionPtr = Owned<const assets::IAssetDefinition>;

inline std::shared_ptr<const host::SchemaDefinition> GenericSchema() {
  return std::make_shared<host::SchemaDefinition>("GenericSchema", "materialappearance");
}

inline std::shared_ptr<const host::SchemaDefinition> BitmapSchema() {
  return std::make_shared<host::SchemaDefinition>("UnifiedBitmapSchema", "texture");
}

// A bare instance of `schema` without an asset definition.
inline HostInstancePtr MakeInstance(std::shared_ptr<const host::SchemaDefinition> schema = GenericSchema()) {
  return HostInstancePtr(host::Instance::Create(std::move(schema), nullptr));
}

}  // namespace hostmodeltest
