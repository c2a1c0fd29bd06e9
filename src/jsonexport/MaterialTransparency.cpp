// Whether a material lets light through, for the "transparent" member of the
// material document: decided by the schema, and for four schemas by the
// values or connections of particular properties.

#include "assetapi/AssetPtr.h"
#include "assetapi/PropertyNames.h"
#include "jsonexport/MaterialJsonExporter.h"

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

bool ReadAssetType(const assets::IAssetInstance* instance, PlatformUTF8String& assetType) {
  if (instance == nullptr) return false;
  const assets::ISchemaDefinition* schema = instance->getDefinition();
  if (schema == nullptr) return false;
  schema->getAssetType(assetType);
  return true;
}

}  // namespace

bool MaterialJsonExporter::IsMaterialAppearance(const IAssetInstance* instance) {
  PlatformUTF8String assetType;
  return ReadAssetType(instance, assetType) && assetType.string() == "materialappearance";
}

bool MaterialJsonExporter::IsTransparentMaterial(const IAssetInstance* instance) {
  if (!IsMaterialAppearance(instance)) return false;
  PlatformUTF8String schemaName;
  instance->getDefinition()->getSchemaName(schemaName);
  return IsTransparentOfSchema(instance, schemaName.string());
}

bool MaterialJsonExporter::IsTransparentOfSchema(const IAssetInstance* instance, const std::string& schema) {
  if (schema == "GenericSchema") {
    // A transparency above zero or connected to a map, or a cutout map. The
    // transparency is looked up once for both questions. The names are made
    // once: every Generic material of every export asks for them.
    static const PlatformUTF8String kTransparency(propertynames::kGenericTransparency);
    static const PlatformUTF8String kCutoutOpacity(propertynames::kGenericCutoutOpacity);
    if (IProperty* transparency = instance->findPropertyForEdit(kTransparency)) {
      const auto* scalar = dynamic_cast<const assets::IScalarValue*>(transparency->getValueForEdit());
      if (scalar != nullptr && scalar->getScalar(0) > 0.0) return true;
      if (ConstInstancePtr(transparency->getConnectedInstance(0))) return true;
    }
    return HasConnectedAsset(instance, kCutoutOpacity);
  }
  // Glass and water always let light through; a metal only when perforated
  // (or when its perforation cannot be read); a plastic only of its
  // transparent kind. Every other schema, known or not, is opaque.
  if (schema == "GlazingSchema" || schema == "SolidGlassSchema" || schema == "WaterSchema") return true;
  if (schema == "MetalSchema") return !IsChoiceSelected(instance, "metal_perforations", "metal_perf_none");
  if (schema == "PlasticVinylSchema") {
    return IsChoiceSelected(instance, "plasticvinyl_type", "plasticvinyl_plastictransparent");
  }
  return false;
}

double MaterialJsonExporter::FirstScalarValue(const IAssetInstance* instance, const PlatformUTF8String& name) {
  if (instance == nullptr) return -1.0;
  IProperty* property = instance->findPropertyForEdit(name);
  if (property == nullptr) return 0.0;
  const auto* scalar = dynamic_cast<const assets::IScalarValue*>(property->getValueForEdit());
  if (scalar == nullptr) return -1.0;
  return scalar->getScalar(0);
}

bool MaterialJsonExporter::IsChoiceSelected(const IAssetInstance* instance, const PlatformUTF8String& name,
                                            const PlatformUTF8String& entryName) {
  if (instance == nullptr) return false;
  IProperty* property = instance->findPropertyForEdit(name);
  if (property == nullptr) return false;
  const auto* choice = dynamic_cast<const assets::IChoiceListValue*>(property->getValueForEdit());
  if (choice == nullptr) return false;
  const assets::IChoiceList* list = choice->getChoiceList();
  if (list == nullptr) return false;
  const assets::IChoiceEntry* entry = list->getEntry(choice->getSelection(0));
  if (entry == nullptr) return false;
  PlatformUTF8String selected;
  entry->getName(selected);
  return selected == entryName;
}

bool MaterialJsonExporter::HasConnectedAsset(const IAssetInstance* instance, const PlatformUTF8String& name) {
  if (instance == nullptr) return false;
  IProperty* property = instance->findPropertyForEdit(name);
  if (property == nullptr) return false;
  // Only asked whether there is one: the new reference goes back at once.
  ConstInstancePtr connected(property->getConnectedInstance(0));
  return connected != nullptr;
}

}  // namespace Norva
