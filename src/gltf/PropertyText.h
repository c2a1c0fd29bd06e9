// Property records in the library file's own form (the "type" names, the
// unit names, colours as [r, g, b, a]): how the export keeps a property
// under a glTF material's extras, and how the import reads it back and
// writes library.json. Stateless; any thread.
#pragma once

#include <string>

#include "gltf/GltfJsonWriter.h"
#include "gltf/MaterialRecord.h"

// The import's reading side works on the JSON values tinygltf parsed; the
// export writes text and never needs tinygltf's header.
namespace tinygltf {
class Value;
}

namespace Norva {
namespace gltf {

// The library file's name of a type code; null for a code it has none for.
const char* TypeName(int typeCode);
// The type code of a name; 0 for an unknown one.
int TypeCode(const std::string& name);

// Writes the property (not its name) as a glTF extras value: "type",
// "values" and, where they apply, "unit", "minimum", "maximum", "entries"
// and "connections" (the ids of the connected assets), members by name.
void WriteProperty(GltfJsonWriter& writer, const PropertyRecord& property);

// The inverse, for a property named name. False, with problem set, when the
// value is not of that form; connections are not read back.
bool PropertyOfValue(const std::string& name, const tinygltf::Value& value, PropertyRecord& property,
                     std::string& problem);

}  // namespace gltf
}  // namespace Norva
