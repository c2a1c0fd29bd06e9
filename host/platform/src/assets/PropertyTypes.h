// The property types the host knows, described once: the type code, the
// name a library file gives it and how its values are held. The blob codec,
// the serializer, the deserializer and the library file all look types up
// here and keep their own output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "InternalExport.h"
#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// How the values of a property are held, by the typed view of its value.
// The numbers are the value-kind byte of a serialized property: never
// renumber them.
enum class ValueKind : std::uint8_t {
  kNone = 0,     // no value object
  kStrings = 1,  // text, further text, URI, UUID
  kBooleans = 2,
  kIntegers = 3,
  kScalars = 4,
  kColors = 5,
  kChoices = 6,
};

using StringPropertyMaker = std::unique_ptr<Property> (*)(const std::string& name, std::vector<std::string> values,
                                                          unsigned int flags);

struct PropertyTypeInfo {
  std::int32_t code;
  const char* name;  // in library files
  ValueKind kind;    // kNone: the type carries no value object
  bool connects;     // a library file may name the assets it connects to
  StringPropertyMaker makeStrings;  // the kStrings types only, null otherwise
};

// The entry of a type code or of a library-file type name; null for one the
// host does not know.
CORVANE_PLATFORM_INTERNAL_API const PropertyTypeInfo* FindPropertyType(std::int32_t code);
CORVANE_PLATFORM_INTERNAL_API const PropertyTypeInfo* FindPropertyTypeNamed(const std::string& name);

// The value kind that a property type code carries; kNone for textures,
// references and unknown codes.
CORVANE_PLATFORM_INTERNAL_API ValueKind ValueKindOfType(std::int32_t type);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
