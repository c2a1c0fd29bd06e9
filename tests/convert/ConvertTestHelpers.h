// Small helpers of the conversion tests: owning host instances, reading
// properties that the library's readers do not cover, a one-id texture map and
// native paths as framework strings.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/FileReference.h"
#include "norvacore/Color.h"
#include "norvacore/Strings.h"
#include "support/Owned.h"

namespace converttest {

namespace assets = corvane::platform::assets;

using Owned = testsupport::Owned<assets::IAssetInstance>;

inline Norva::UTF16String Native(const std::string& utf8Path) {
  return Norva::UTF16String(Norva::UTF8String(utf8Path.c_str()));
}

inline std::string Utf8(const Norva::UTF16String& text) { return Norva::UTF8String(text).Value(); }

inline std::string SchemaName(const assets::IAssetInstance* instance) {
  if (instance == nullptr || instance->getDefinition() == nullptr) return std::string();
  corvane::platform::core::string::UTF8String name;
  instance->getDefinition()->getSchemaName(name);
  return name.string();
}

// Entry 0 of a colour property; false when there is none.
inline bool ReadColor(const assets::IAssetInstance* instance, const char* name, Norva::Color& color) {
  const assets::IProperty* property = instance->findProperty(corvane::platform::core::string::UTF8String(name));
  if (property == nullptr) return false;
  const auto* value = dynamic_cast<const assets::IColorValue*>(property->getValue());
  if (value == nullptr) return false;
  double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
  if (!value->getColor(red, green, blue, alpha, 0)) return false;
  color = Norva::Color(red, green, blue, alpha);
  return true;
}

// What connection 0 of a property points to, compared by address only: the
// reference that the property hands out is given back at once.
inline const assets::IAssetInstance* ConnectedTo(const assets::IAssetInstance* instance, const char* name) {
  const assets::IProperty* property = instance->findProperty(corvane::platform::core::string::UTF8String(name));
  if (property == nullptr) return nullptr;
  Owned connected(property->getConnectedInstance(0));
  return connected.get();
}

inline unsigned int ConnectionCount(const assets::IAssetInstance* instance, const char* name) {
  const assets::IProperty* property = instance->findProperty(corvane::platform::core::string::UTF8String(name));
  return property == nullptr ? 0u : property->getConnectedInstanceCount();
}

// A caller's map that knows one texture id.
class SingleTextureMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  SingleTextureMap(const char* id, assets::IAssetInstance* instance) : id_(id), instance_(instance) {}
  assets::IAssetInstance* Lookup(const Norva::UTF8String& textureId) const override {
    return textureId == id_ ? instance_ : nullptr;
  }

 private:
  Norva::UTF8String id_;
  assets::IAssetInstance* instance_;
};

}  // namespace converttest
