// VelmarUtil's typed property reads and writes and its texture connections.
// Each function looks its property up once and answers false, with the out
// argument untouched, for a null instance, an empty name, a missing property,
// a type code it does not accept or a value without the view it needs.
#include <algorithm>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "assetapi/PropertyTypes.h"
#include "assetapi/Units.h"
#include "norva/VelmarUtil.h"

namespace Norva {

namespace {

namespace assets = corvane::platform::assets;

const wchar_t kBitmapSchemaName[] = L"UnifiedBitmapSchema";

assets::IProperty* FindNamedProperty(const assets::IAssetInstance* instance,
                                     const platform_string::WideString& name) {
  if (instance == nullptr || name.isEmpty()) return nullptr;
  return instance->findProperty(name);
}

assets::IProperty* FindNamedProperty(const assets::IAssetInstance* instance,
                                     const platform_string::UTF8String& name) {
  return FindNamedProperty(instance, platform_string::WideString(name));
}

// The property types whose first entry is read and written as text.
bool HoldsText(const assets::IProperty& property) {
  const PropertyTypeInfo* type = FindPropertyType(property.getType());
  return type != nullptr && type->readsAsText;
}

// The scalar value of a scalar property, or null. The view is tested even
// though a scalar property always holds one: a foreign value must not be
// used as a scalar.
assets::IScalarValue* ScalarValueOf(const assets::IAssetInstance* instance, const platform_string::UTF8String& name) {
  assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr || property->getType() != assets::kPropertyScalar) return nullptr;
  return dynamic_cast<assets::IScalarValue*>(property->getValue());
}

UTF16String ToFrameworkText(const platform_string::WideString& text) { return UTF16String(text.string()); }

}  // namespace

bool VelmarUtil::GetConnectInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out) {
  const assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr) return false;
  // Written as soon as the property exists, null included.
  out = property->getConnectedInstance(0);
  return out != nullptr;
}

bool VelmarUtil::GetTextureInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out) {
  const assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr) return false;

  // A new reference: ended here unless it is handed out.
  InstancePtr connected(property->getConnectedInstance(0));
  if (!connected) return false;
  const assets::ISchemaDefinition* schema = connected->getDefinition();
  if (schema == nullptr) return false;
  platform_string::WideString schemaName;
  schema->getSchemaName(schemaName);
  if (schemaName != platform_string::WideString(kBitmapSchemaName)) return false;
  out = connected.release();
  return true;
}

bool VelmarUtil::GetDiffuseTextureFile(const IAssetInstance* instance, const PlatformUTF8String& name,
                                       UTF16String& text) {
  const assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr || !HoldsText(*property)) return false;
  const auto* value = dynamic_cast<const assets::IStringValue*>(property->getValue());
  if (value == nullptr) return false;
  platform_string::UTF8String entry;
  // A value with no entry 0 has no text to report.
  if (!value->getString(entry, 0)) return false;
  text = UTF16String(FromPlatformText(entry));
  return true;
}

bool VelmarUtil::GetPropertyUnit(const IAssetInstance* instance, const PlatformUTF8String& name, UnitTypeEnum& unit) {
  const assets::IScalarValue* value = ScalarValueOf(instance, name);
  if (value == nullptr) return false;
  unit = UnitOfCode(value->getUnit()).unit;
  return true;
}

bool VelmarUtil::GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double& number) {
  const assets::IScalarValue* value = ScalarValueOf(instance, name);
  // A value with no entry 0 has no number to report; callers keep their
  // start value then, as the text readers' callers do.
  if (value == nullptr || value->getCount() == 0) return false;
  number = value->getScalar(0);
  return true;
}

bool VelmarUtil::GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, UTF16String& text) {
  const assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr) return false;
  const assets::IValue* value = property->getValue();
  if (value == nullptr) return false;

  platform_string::WideString entry;
  bool read = false;
  if (property->getType() == assets::kPropertyUri) {
    const auto* uri = dynamic_cast<const assets::IUriValue*>(value);
    read = uri != nullptr && uri->getUri(entry, 0);
  } else if (property->getType() == assets::kPropertyText) {
    const auto* string = dynamic_cast<const assets::IStringValue*>(value);
    read = string != nullptr && string->getString(entry, 0);
  }
  // A value with no entry 0 has no text to report.
  if (!read) return false;
  text = ToFrameworkText(entry);
  return true;
}

bool VelmarUtil::SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, const Color& color) {
  assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr || property->getType() != assets::kPropertyColor) return false;
  auto* value = dynamic_cast<assets::IColorValue*>(property->getValueForEdit());
  if (value == nullptr) return false;
  // The value's own answer: a refused colour is not reported as stored.
  return value->setColor(color.FractionRed(), color.FractionGreen(), color.FractionBlue(), color.FractionAlpha(), 0);
}

bool VelmarUtil::SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name,
                                  const UTF16String& text) {
  assets::IProperty* property = FindNamedProperty(instance, name);
  if (property == nullptr || !HoldsText(*property)) return false;
  auto* value = dynamic_cast<assets::IStringValue*>(property->getValue());
  if (value == nullptr) return false;
  return value->setString(platform_string::WideString(std::wstring(text.Value(), text.Length())), 0);
}

bool VelmarUtil::SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double number) {
  assets::IScalarValue* value = ScalarValueOf(instance, name);
  if (value == nullptr) return false;

  // Brought into the limits only when the range refuses the number: a number
  // that the range accepts is stored as it is, whatever limits it reports.
  double stored = number;
  const assets::IScalarRange* range = value->getRange();
  if (range != nullptr && !range->contains(number)) {
    if (range->hasMaximum() && number > range->getMaximum()) {
      stored = range->getMaximum();
    } else if (range->hasMinimum()) {
      // std::max keeps the minimum for a number that compares with nothing
      // (NaN), so a refused NaN is not stored.
      stored = std::max(range->getMinimum(), number);
    }
  }
  return value->setScalar(stored, 0);
}

bool VelmarUtil::SetConnectedTextureAsset(IAssetInstance* instance, const UTF8String& name, IAssetInstance* texture) {
  if (instance == nullptr || texture == nullptr) return false;
  assets::IProperty* property = instance->findPropertyForEdit(platform_string::WideString(ToPlatformText(name)));
  if (property == nullptr) return false;
  if (!property->connectAsset(texture)) return false;
  property->setConnectedFlag(1);
  instance->commitChanges();
  return true;
}

}  // namespace Norva
