// The names that a library file gives property types and units ("scalar",
// "choicelist", "cm"), for programs that describe assets in the file's own
// words: the tool, the Python module, the glTF mapping's extras. Constants
// only; any thread.
#pragma once

#include <string_view>

#include "corvane/platform/assets/AssetApi.h"
#include "norvacore/Enums.h"

namespace Norva {

namespace library_file_names {

struct TypeName {
  int code;
  const char* name;
};

inline constexpr TypeName kTypes[] = {
    {corvane::platform::assets::kPropertyText, "text"},
    {corvane::platform::assets::kPropertyTextFurther, "furthertext"},
    {corvane::platform::assets::kPropertyUri, "uri"},
    {corvane::platform::assets::kPropertyBoolean, "boolean"},
    {corvane::platform::assets::kPropertyInteger, "integer"},
    {corvane::platform::assets::kPropertyScalar, "scalar"},
    {corvane::platform::assets::kPropertyColor, "color"},
    {corvane::platform::assets::kPropertyTexture, "texture"},
    {corvane::platform::assets::kPropertyChoiceList, "choicelist"},
    {corvane::platform::assets::kPropertyUuid, "uuid"},
    {corvane::platform::assets::kPropertyReference, "reference"},
};

}  // namespace library_file_names

// The name of a property type code; null for a code that has none.
inline const char* PropertyTypeName(int type) {
  for (const library_file_names::TypeName& row : library_file_names::kTypes) {
    if (row.code == type) return row.name;
  }
  return nullptr;
}

// The code of a property type name; 0 for a name that is none.
inline int PropertyTypeCode(std::string_view name) {
  for (const library_file_names::TypeName& row : library_file_names::kTypes) {
    if (name == row.name) return row.code;
  }
  return 0;
}

// The name of a unit; empty for kUnitNone and values that are no unit.
inline const char* UnitName(UnitTypeEnum unit) {
  switch (unit) {
    case kUnitMeter: return "m";
    case kUnitKilometer: return "km";
    case kUnitCentimeter: return "cm";
    case kUnitMillimeter: return "mm";
    case kUnitInch: return "in";
    case kUnitFoot: return "ft";
    case kUnitYard: return "yard";
    case kUnitMile: return "mi";
    default: return "";
  }
}

}  // namespace Norva
