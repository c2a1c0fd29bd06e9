#include "gltf/PropertyText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "assetapi/Units.h"
#include "norva/LibraryFileNames.h"

namespace Norva {
namespace gltf {

namespace assets = corvane::platform::assets;

namespace {

using Object = tinygltf::Value::Object;
using Array = tinygltf::Value::Array;

bool IsTextType(int code) {
  return code == assets::kPropertyText || code == assets::kPropertyTextFurther || code == assets::kPropertyUri ||
         code == assets::kPropertyUuid;
}

bool FiniteNumber(const tinygltf::Value& value, double& number) {
  if (!value.IsNumber()) return false;
  number = value.GetNumberAsDouble();
  return std::isfinite(number);
}

}  // namespace

const char* TypeName(int typeCode) { return PropertyTypeName(typeCode); }

int TypeCode(const std::string& name) { return PropertyTypeCode(name); }

tinygltf::Value ValueOfProperty(const PropertyRecord& property) {
  Object object;
  const char* type = TypeName(property.type);
  object["type"] = tinygltf::Value(std::string(type != nullptr ? type : ""));
  Array values;
  if (IsTextType(property.type)) {
    for (const std::string& text : property.texts) values.emplace_back(text);
  } else if (property.type == assets::kPropertyBoolean) {
    for (double number : property.numbers) values.emplace_back(number != 0.0);
  } else if (property.type == assets::kPropertyInteger || property.type == assets::kPropertyChoiceList) {
    for (double number : property.numbers) values.emplace_back(static_cast<int>(number));
  } else if (property.type == assets::kPropertyScalar) {
    for (double number : property.numbers) values.emplace_back(number);
  } else if (property.type == assets::kPropertyColor) {
    for (const std::array<double, 4>& colour : property.colors) {
      values.emplace_back(Array{tinygltf::Value(colour[0]), tinygltf::Value(colour[1]), tinygltf::Value(colour[2]),
                                tinygltf::Value(colour[3])});
    }
  }
  if (property.type != assets::kPropertyTexture && property.type != assets::kPropertyReference) {
    object["values"] = tinygltf::Value(std::move(values));
  }
  if (property.type == assets::kPropertyScalar) {
    if (property.unit != assets::kUnitCodeNone) object["unit"] = tinygltf::Value(std::string(UnitOfCode(property.unit).symbol));
    if (property.minimum) object["minimum"] = tinygltf::Value(*property.minimum);
    if (property.maximum) object["maximum"] = tinygltf::Value(*property.maximum);
  }
  if (property.type == assets::kPropertyChoiceList) {
    Array entries;
    for (const std::string& entry : property.entries) entries.emplace_back(entry);
    object["entries"] = tinygltf::Value(std::move(entries));
  }
  if (!property.connections.empty()) {
    Array connections;
    for (const auto& connected : property.connections) connections.emplace_back(connected ? connected->id : std::string());
    object["connections"] = tinygltf::Value(std::move(connections));
  }
  return tinygltf::Value(std::move(object));
}

bool PropertyOfValue(const std::string& name, const tinygltf::Value& value, PropertyRecord& property,
                     std::string& problem) {
  property = PropertyRecord();
  property.name = name;
  if (!value.IsObject() || !value.Get("type").IsString()) {
    problem = "is not an object with a \"type\"";
    return false;
  }
  property.type = TypeCode(value.Get("type").Get<std::string>());
  if (property.type == 0) {
    problem = "has an unknown type";
    return false;
  }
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
      if (name.empty() || std::find(property.entries.begin(), property.entries.end(), name) != property.entries.end()) {
        problem = "has an entry that is empty or named twice";
        return false;
      }
      property.entries.push_back(name);
    }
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
