#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

// In code order.
constexpr PropertyTypeInfo kPropertyTypes[] = {
    {kPropertyText, "text", ValueKind::kStrings, &MakeTextProperty},
    {kPropertyTextFurther, "furthertext", ValueKind::kStrings, &MakeFurtherTextProperty},
    {kPropertyUri, "uri", ValueKind::kStrings, &MakeUriProperty},
    {kPropertyBoolean, "boolean", ValueKind::kBooleans, nullptr},
    {kPropertyInteger, "integer", ValueKind::kIntegers, nullptr},
    {kPropertyScalar, "scalar", ValueKind::kScalars, nullptr},
    {kPropertyColor, "color", ValueKind::kColors, nullptr},
    {kPropertyTexture, "texture", ValueKind::kNone, nullptr},
    {kPropertyChoiceList, "choicelist", ValueKind::kChoices, nullptr},
    {kPropertyUuid, "uuid", ValueKind::kStrings, &MakeUuidProperty},
    {kPropertyReference, "reference", ValueKind::kNone, nullptr},
};

}  // namespace

const PropertyTypeInfo* FindPropertyType(std::int32_t code) {
  for (const PropertyTypeInfo& type : kPropertyTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

const PropertyTypeInfo* FindPropertyTypeNamed(const std::string& name) {
  for (const PropertyTypeInfo& type : kPropertyTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

ValueKind ValueKindOfType(std::int32_t type) {
  const PropertyTypeInfo* found = FindPropertyType(type);
  return found == nullptr ? ValueKind::kNone : found->kind;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
