/*
 * Looks up what the host knows about a property type, by its code or by its library-file name.
 * Both searches walk one constant table, so a type without a row there is unknown to either. The
 * pointers handed out lead into that table: they stay valid while the program runs and must not be
 * freed.
 */
#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

// In code order.
constexpr PropertyTypeInfo kPropertyTypes[] = {
    {kPropertyText, "text", ValueKind::kStrings, false, &MakeTextProperty},
    {kPropertyTextFurther, "furthertext", ValueKind::kStrings, false, &MakeFurtherTextProperty},
    {kPropertyUri, "uri", ValueKind::kStrings, false, &MakeUriProperty},
    {kPropertyBoolean, "boolean", ValueKind::kBooleans, false, nullptr},
    {kPropertyInteger, "integer", ValueKind::kIntegers, false, nullptr},
    {kPropertyScalar, "scalar", ValueKind::kScalars, false, nullptr},
    {kPropertyColor, "color", ValueKind::kColors, false, nullptr},
    {kPropertyTexture, "texture", ValueKind::kNone, true, nullptr},
    {kPropertyChoiceList, "choicelist", ValueKind::kChoices, false, nullptr},
    {kPropertyUuid, "uuid", ValueKind::kStrings, false, &MakeUuidProperty},
    {kPropertyReference, "reference", ValueKind::kNone, true, nullptr},
};

}  // namespace

// The first match wins, so each code may stand in one row only.
const PropertyTypeInfo* FindPropertyType(std::int32_t code) {
  for (const PropertyTypeInfo& type : kPropertyTypes) {
    if (type.code == code) return &type;
  }
  return nullptr;
}

// Case counts: "uri" is found, "URI" is not.
const PropertyTypeInfo* FindPropertyTypeNamed(const std::string& name) {
  for (const PropertyTypeInfo& type : kPropertyTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

ValueKind ValueKindOfType(std::int32_t type) {
  const PropertyTypeInfo* found = FindPropertyType(type);
  // To tell an unknown code from a texture, ask FindPropertyType() instead.
  return found == nullptr ? ValueKind::kNone : found->kind;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
