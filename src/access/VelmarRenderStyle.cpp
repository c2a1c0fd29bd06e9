#include "norva/VelmarRenderStyle.h"

#include <memory>
#include <utility>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "assetapi/PropertyNames.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetWriter.h"
#include "norvacore/IdSet.h"

namespace Norva {

namespace {

namespace assets = corvane::platform::assets;

// The editable value of the named property, or null when there is no such
// property or it holds no value object.
assets::IValue* FindValue(const assets::IAssetInstance* instance, const char* name) {
  assets::IProperty* property = instance->findPropertyForEdit(platform_string::UTF8String(name));
  if (property == nullptr) return nullptr;
  return property->getValueForEdit();
}

IsValueSpecifiedEnum ReadMeanColor(const assets::IAssetInstance* instance, const char* name, Color& out) {
  if (instance == nullptr) return kValueNotSpecified;
  auto* value = dynamic_cast<assets::IColorValue*>(FindValue(instance, name));
  if (value == nullptr) return kValueNotSpecified;

  const unsigned int entries = value->getCount();
  if (entries == 0) return kValueNotSpecified;
  double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
  for (unsigned int i = 0; i < entries; ++i) {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
    value->getColor(r, g, b, a, i);
    // Summed as the framework colour holds each entry, not as the raw numbers.
    Color entry(r, g, b, a);
    red += entry.FractionRed();
    green += entry.FractionGreen();
    blue += entry.FractionBlue();
    alpha += entry.FractionAlpha();
  }
  out = Color(red / entries, green / entries, blue / entries, alpha / entries);
  return kValueSpecified;
}

IsValueSpecifiedEnum ReadMeanNumber(const assets::IAssetInstance* instance, const char* name, double& out) {
  if (instance == nullptr) return kValueNotSpecified;
  // Callers rely on reading 0.0 after a miss on a live instance.
  out = 0.0;
  auto* value = dynamic_cast<assets::IScalarValue*>(FindValue(instance, name));
  if (value == nullptr) return kValueNotSpecified;

  const unsigned int entries = value->getCount();
  if (entries == 0) return kValueNotSpecified;
  for (unsigned int i = 0; i < entries; ++i) out += value->getScalar(i);
  out /= entries;
  return kValueSpecified;
}

// A copy of the record when there is one; null otherwise.
std::unique_ptr<VelmarSerializedAsset> CopyOf(const std::unique_ptr<VelmarSerializedAsset>& record) {
  return record ? std::make_unique<VelmarSerializedAsset>(*record) : nullptr;
}

}  // namespace

VelmarRenderStyle::VelmarRenderStyle(corvane::platform::assets::IAssetInstance* instance, const UTF8String& id,
                                     const UTF16String& label, const UTF16String& libraryId)
    : instance_(instance), id_(id), label_(label), libraryId_(libraryId) {}

// The base part starts fresh; the three strings travel with the instance so
// that a copy never answers another library id than the asset it stands for.
VelmarRenderStyle::VelmarRenderStyle(const VelmarRenderStyle& other)
    : IVelmarRenderStyle(),
      instance_(other.instance_),
      serializedAsset_(CopyOf(other.serializedAsset_)),
      id_(other.id_),
      label_(other.label_),
      libraryId_(other.libraryId_) {}

// The base part is left alone. Every copy is made before anything of this
// style changes, so a failed allocation leaves the target as it was.
VelmarRenderStyle& VelmarRenderStyle::operator=(const VelmarRenderStyle& other) {
  if (this == &other) return *this;
  std::unique_ptr<VelmarSerializedAsset> record = CopyOf(other.serializedAsset_);
  UTF8String id(other.id_);
  UTF16String label(other.label_);
  UTF16String libraryId(other.libraryId_);

  serializedAsset_ = std::move(record);
  instance_ = other.instance_;
  id_ = id;
  label_ = label;
  libraryId_ = libraryId;
  return *this;
}

VelmarRenderStyle::~VelmarRenderStyle() = default;

UTF8String VelmarRenderStyle::Id() const { return id_; }

UTF16String VelmarRenderStyle::Label() const { return label_; }

IsValueSpecifiedEnum VelmarRenderStyle::DiffuseColor(Color& color) const {
  return ReadMeanColor(instance_, propertynames::kGenericDiffuse, color);
}

IsValueSpecifiedEnum VelmarRenderStyle::DiffuseFactor(double& factor) const {
  return ReadMeanNumber(instance_, propertynames::kGenericDiffuseImageFade, factor);
}

IsValueSpecifiedEnum VelmarRenderStyle::AmbientColor(Color& color) const {
  return ReadMeanColor(instance_, propertynames::kGenericSelfIllumFilterMap, color);
}

IsValueSpecifiedEnum VelmarRenderStyle::AmbientFactor(double& factor) const {
  return ReadMeanNumber(instance_, propertynames::kGenericSelfIllumLuminance, factor);
}

IsValueSpecifiedEnum VelmarRenderStyle::Shininess(double& shininess) const {
  return ReadMeanNumber(instance_, propertynames::kGenericGlossiness, shininess);
}

IsValueSpecifiedEnum VelmarRenderStyle::Reflection(double& reflection) const {
  return ReadMeanNumber(instance_, propertynames::kGenericReflectivityAt0Deg, reflection);
}

IsValueSpecifiedEnum VelmarRenderStyle::Transparency(double& transparency) const {
  return ReadMeanNumber(instance_, propertynames::kGenericTransparency, transparency);
}

const VelmarSerializedAsset* VelmarRenderStyle::SerializedAsset() const {
  if (serializedAsset_) return serializedAsset_.get();
  if (instance_ == nullptr) return nullptr;

  VelmarAssetInstanceSet instances;
  instances.Add(instance_);
  VelmarAssetWriter writer(instances, true);

  // Cached before writing: the record stays, whatever the write answers or
  // throws, and the writer hands its bytes straight to it.
  serializedAsset_ = std::make_unique<VelmarSerializedAsset>();
  IdSet ids;
  writer.Write(serializedAsset_->byteCount, serializedAsset_->bytes, ids);
  if (ids.Size() > 0) serializedAsset_->assetId = ids.At(0);
  return serializedAsset_.get();
}

IsValueSpecifiedEnum VelmarRenderStyle::VelmarLibraryId(UTF16String& libraryId) {
  if (instance_ == nullptr || libraryId_.IsEmpty()) return kValueNotSpecified;
  libraryId = libraryId_;
  return kValueSpecified;
}

IsValueSpecifiedEnum VelmarRenderStyle::AssetDefinitionId(UTF16String& definitionId) {
  if (instance_ == nullptr) return kValueNotSpecified;
  platform_string::UTF16String id;
  {
    AssetDefinitionPtr definition(instance_->getAssetDefinition());
    if (!definition) return kValueNotSpecified;
    definition->getId(id);
  }
  if (id.isEmpty()) return kValueNotSpecified;
  definitionId = UTF16String(id.wide());
  return kValueSpecified;
}

IsValueSpecifiedEnum VelmarRenderStyle::AssetInstanceVersionGUID(UTF16String& guid) {
  if (instance_ == nullptr) return kValueNotSpecified;
  platform_string::UTF16String text;
  instance_->getVersionGuid(text);
  if (text.isEmpty()) return kValueNotSpecified;
  guid = UTF16String(text.wide());
  return kValueSpecified;
}

IsValueSpecifiedEnum VelmarRenderStyle::BestFitDiffuseColor(Color&) { return kValueNotSpecified; }

}  // namespace Norva
