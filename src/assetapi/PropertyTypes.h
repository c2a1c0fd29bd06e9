// The property types of the asset API as the library knows them: one row per
// type code, in the order in which lists of values are presented (the
// sections of the material document). Codes not in the table are unknown to
// the library and their properties are passed over. Constants only; any
// thread.
#pragma once

#include <cstddef>
#include <iterator>

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

struct PropertyTypeInfo {
  corvane::platform::assets::PropertyType code;
  // The name of a list of such values ("strings", "uris", ...); null for a
  // type that has no list of its own.
  const char* listName;
  // True when the first entry is read and written as text.
  bool readsAsText;
  // False for types that only connect other instances and hold no values.
  bool holdsValues;
};

inline constexpr PropertyTypeInfo kPropertyTypes[] = {
    {corvane::platform::assets::kPropertyText, "strings", true, true},
    {corvane::platform::assets::kPropertyUri, "uris", true, true},
    {corvane::platform::assets::kPropertyBoolean, "booleans", false, true},
    {corvane::platform::assets::kPropertyInteger, "integers", false, true},
    {corvane::platform::assets::kPropertyScalar, "scalars", false, true},
    {corvane::platform::assets::kPropertyColor, "colors", false, true},
    {corvane::platform::assets::kPropertyTexture, "textures", false, false},
    {corvane::platform::assets::kPropertyChoiceList, "choicelists", false, true},
    {corvane::platform::assets::kPropertyUuid, "uuids", true, true},
    {corvane::platform::assets::kPropertyReference, "references", false, false},
    {corvane::platform::assets::kPropertyTextFurther, nullptr, true, true},
};

inline constexpr std::size_t kPropertyTypeCount = std::size(kPropertyTypes);

// The row of a type code, as an index into kPropertyTypes; kPropertyTypeCount
// for a code the table does not know.
inline std::size_t PropertyTypeIndex(int code) {
  for (std::size_t index = 0; index < kPropertyTypeCount; ++index) {
    if (kPropertyTypes[index].code == code) return index;
  }
  return kPropertyTypeCount;
}

// The row of a type code, or null for a code the table does not know.
inline const PropertyTypeInfo* FindPropertyType(int code) {
  const std::size_t index = PropertyTypeIndex(code);
  return index < kPropertyTypeCount ? &kPropertyTypes[index] : nullptr;
}

}  // namespace Norva
