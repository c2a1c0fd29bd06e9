/*
 * Turns a PropertyRecord into a JSON object and such an object back into a record. The type code
 * decides where the values live: texts for text-like types, colors for colours, numbers for the
 * rest, and both directions branch on it in the same way. WriteProperty writes what the record
 * holds, while PropertyOfValue checks every value it takes and stops at the first one that does
 * not fit. Textures and references have no values, only connections, which are written as ids and
 * not restored on reading.
 */
#include "gltf/PropertyText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <tiny_gltf.h>

#include "assetapi/Units.h"
#include "norva/LibraryFileNames.h"

namespace Norva {
namespace gltf {

namespace assets = corvane::platform::assets;

namespace {

// The types whose values are kept in texts. Writing and reading both ask here, so the two cannot
// disagree about which types are text.
bool IsTextType(int code) {
  return code == assets::kPropertyText || code == assets::kPropertyTextFurther || code == assets::kPropertyUri ||
         code == assets::kPropertyUuid;
}

// Callers must go by the result: a value that is no number leaves number as it was, but one that
// is not finite has already been stored in it.
bool FiniteNumber(const tinygltf::Value& value, double& number) {
  if (!value.IsNumber()) return false;
  number = value.GetNumberAsDouble();
  return std::isfinite(number);
}

}  // namespace

const char* TypeName(int typeCode) { return PropertyTypeName(typeCode); }

int TypeCode(const std::string& name) { return PropertyTypeCode(name); }

// The blocks below follow the alphabetical order of their keys, from "connections" to "values", so
// a new member belongs at its place in that order.
void WriteProperty(GltfJsonWriter& writer, const PropertyRecord& property) {
  const bool linked = property.type == assets::kPropertyTexture || property.type == assets::kPropertyReference;
  const bool scalar = property.type == assets::kPropertyScalar;
  writer.BeginObject();
  if (!property.connections.empty()) {
    writer.Key("connections");
    writer.BeginArray();
    // A null connection becomes an empty id instead of being skipped, so the ids keep the
    // positions of the connections.
    for (const auto& connected : property.connections) writer.String(connected ? connected->id : std::string());
    writer.EndArray();
  }
  if (property.type == assets::kPropertyChoiceList) {
    writer.Key("entries");
    writer.BeginArray();
    for (const std::string& entry : property.entries) writer.String(entry);
    writer.EndArray();
  }
  if (scalar && property.maximum) {
    writer.Key("maximum");
    writer.Number(*property.maximum);
  }
  if (scalar && property.minimum) {
    writer.Key("minimum");
    writer.Number(*property.minimum);
  }
  // TypeName returns null for a code without a name, and the empty text takes its place.
  const char* type = TypeName(property.type);
  writer.Key("type");
  writer.String(type != nullptr ? type : "");
  if (scalar && property.unit != assets::kUnitCodeNone) {
    writer.Key("unit");
    writer.String(UnitOfCode(property.unit).symbol);
  }
  // The array is written even when it is empty, because PropertyOfValue refuses an object without
  // one unless it is a texture or reference.
  if (!linked) {
    writer.Key("values");
    writer.BeginArray();
    if (IsTextType(property.type)) {
      for (const std::string& text : property.texts) writer.String(text);
    } else if (property.type == assets::kPropertyBoolean) {
      for (double number : property.numbers) writer.Bool(number != 0.0);
    } else if (property.type == assets::kPropertyInteger || property.type == assets::kPropertyChoiceList) {
      for (double number : property.numbers) {
        // The asset's integers are 32-bit; anything else is kept as the
        // number it is rather than cast out of range.
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
          writer.Integer(static_cast<int>(number));
        } else {
          writer.Number(number);
        }
      }
    } else if (scalar) {
      for (double number : property.numbers) writer.Number(number);
    } else if (property.type == assets::kPropertyColor) {
      for (const std::array<double, 4>& colour : property.colors) {
        writer.BeginArray();
        for (double component : colour) writer.Number(component);
        writer.EndArray();
      }
    }
    writer.EndArray();
  }
  writer.EndObject();
}

// The record is filled while the value is read, so after false it may be half complete and should
// not be used. The problem texts have no subject ("has an unknown unit"), which leaves the caller
// to put the property's name in front.
bool PropertyOfValue(const std::string& name, const tinygltf::Value& value, PropertyRecord& property,
                     std::string& problem) {
  property = PropertyRecord();
  property.name = name;
  // The object test has to come first, as looking up a key is only valid on an object. A missing
  // key yields a null value, which then fails the string test.
  if (!value.IsObject() || !value.Get("type").IsString()) {
    problem = "is not an object with a \"type\"";
    return false;
  }
  property.type = TypeCode(value.Get("type").Get<std::string>());
  if (property.type == 0) {
    problem = "has an unknown type";
    return false;
  }
  // These are written without "values", so going on to the array check would refuse every one of
  // them.
  if (property.type == assets::kPropertyTexture || property.type == assets::kPropertyReference) return true;
  const tinygltf::Value& values = value.Get("values");
  if (!values.IsArray()) {
    problem = "has no \"values\" array";
    return false;
  }
  for (std::size_t index = 0; index < values.ArrayLen(); ++index) {
    const tinygltf::Value& entry = values.Get(static_cast<int>(index));
    double number = 0.0;
    if (IsTextType(property.type)) {
      if (!entry.IsString()) {
        problem = "holds a value that is not text";
        return false;
      }
      property.texts.push_back(entry.Get<std::string>());
    } else if (property.type == assets::kPropertyBoolean) {
      if (!entry.IsBool()) {
        problem = "holds a value that is not true or false";
        return false;
      }
      property.numbers.push_back(entry.Get<bool>() ? 1.0 : 0.0);
    } else if (property.type == assets::kPropertyColor) {
      // Alpha starts at 1, so a colour of three components comes out opaque: [0.5, 0.2, 0.1] is
      // stored as 0.5, 0.2, 0.1, 1.
      std::array<double, 4> colour{0.0, 0.0, 0.0, 1.0};
      if (!entry.IsArray() || (entry.ArrayLen() != 3 && entry.ArrayLen() != 4)) {
        problem = "holds a colour that is not [r, g, b, a]";
        return false;
      }
      for (std::size_t component = 0; component < entry.ArrayLen(); ++component) {
        if (!FiniteNumber(entry.Get(static_cast<int>(component)), colour[component])) {
          problem = "holds a colour that is not [r, g, b, a]";
          return false;
        }
      }
      property.colors.push_back(colour);
    } else {
      if (!FiniteNumber(entry, number)) {
        problem = "holds a value that is not a finite number";
        return false;
      }
      // Only scalars may have a fraction. For the other types 3.0 passes as 3, while 3.5 and
      // 2147483648 are refused, the latter for exceeding 32 bits.
      if (property.type != assets::kPropertyScalar &&
          (number != std::floor(number) || number < std::numeric_limits<std::int32_t>::min() ||
           number > std::numeric_limits<std::int32_t>::max())) {
        problem = "holds a value that is not a whole number";
        return false;
      }
      property.numbers.push_back(number);
    }
  }
  if (property.type == assets::kPropertyScalar) {
    const tinygltf::Value& unit = value.Get("unit");
    if (unit.IsString()) {
      // Empty text is accepted whether or not the table has an empty symbol; other text must equal
      // a symbol exactly, including its case. A unit that is missing or not text is passed over
      // without an error.
      bool known = unit.Get<std::string>().empty();
      for (const UnitInfo& info : kUnits) {
        if (unit.Get<std::string>() == info.symbol) {
          property.unit = info.code;
          known = true;
        }
      }
      if (!known) {
        problem = "has an unknown unit";
        return false;
      }
    }
    double limit = 0.0;
    // Limits are optional: one that is missing or not a finite number stays unset and does not
    // make the property fail, unlike a bad entry in "values".
    if (FiniteNumber(value.Get("minimum"), limit)) property.minimum = limit;
    if (FiniteNumber(value.Get("maximum"), limit)) property.maximum = limit;
  }
  if (property.type == assets::kPropertyChoiceList) {
    const tinygltf::Value& entries = value.Get("entries");
    if (!entries.IsArray() || entries.ArrayLen() == 0) {
      problem = "is a choice list without \"entries\"";
      return false;
    }
    for (std::size_t index = 0; index < entries.ArrayLen(); ++index) {
      const tinygltf::Value& entry = entries.Get(static_cast<int>(index));
      if (!entry.IsString()) {
        problem = "has an entry that is not text";
        return false;
      }
      const std::string& name = entry.Get<std::string>();
      // Compares with the entries accepted so far, so the second of two equal names is the one
      // refused.
      if (name.empty() || std::find(property.entries.begin(), property.entries.end(), name) != property.entries.end()) {
        problem = "has an entry that is empty or named twice";
        return false;
      }
      property.entries.push_back(name);
    }
    // Runs last because it needs the number of entries. With three of them -1, 0, 1 and 2 pass and
    // 3 is refused; the numbers are already known to be whole, so nothing can fall between -1 and
    // 0.
    for (double selection : property.numbers) {
      if (selection < -1 || selection >= static_cast<double>(property.entries.size())) {
        problem = "selects an entry it does not have";
        return false;
      }
    }
  }
  return true;
}

}  // namespace gltf
}  // namespace Norva
