#include "assets/LibraryFile.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};

// A name the library file may use and the code it stands for.
struct NamedCode {
  const char* name;
  int code;
};

// The names of the material document's "units" member, so that a library
// file and an exported document read alike.
constexpr NamedCode kUnitNames[] = {
    {"", kUnitCodeNone},          {"m", kUnitCodeMeter},  {"km", kUnitCodeKilometer},
    {"cm", kUnitCodeCentimeter},  {"mm", kUnitCodeMillimeter}, {"in", kUnitCodeInch},
    {"ft", kUnitCodeFoot},        {"yard", kUnitCodeYard}, {"mi", kUnitCodeMile},
};

// JSON has no infinities, but the parser turns 1e400 into one.
bool IsFiniteNumber(const cJSON* item) { return cJSON_IsNumber(item) && std::isfinite(item->valuedouble); }

// The code that `name` stands for in `table`; false, and `code` untouched,
// where it stands for none.
template <std::size_t N>
bool FindCode(const NamedCode (&table)[N], const std::string& name, int& code) {
  for (const NamedCode& entry : table) {
    if (name == entry.name) {
      code = entry.code;
      return true;
    }
  }
  return false;
}

const cJSON* Member(const cJSON* object, const char* name) { return cJSON_GetObjectItemCaseSensitive(object, name); }

bool IsIntegral(double value, double minimum, double maximum) {
  return std::isfinite(value) && std::floor(value) == value && value >= minimum && value <= maximum;
}

class Parser {
 public:
  explicit Parser(std::string& error) : error_(error) {}

  bool parse(const std::string& text, LibraryContent& content) {
    // The parser reads a NUL byte as white space and stops after the first
    // value: both would let a damaged file pass as a shorter one.
    if (text.find('\0') != std::string::npos) return fail("the file is not JSON (it holds a NUL byte)");
    const char* end = nullptr;
    std::unique_ptr<cJSON, JsonDeleter> root(cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, 0));
    if (!root) return fail("the file is not JSON");
    for (const char* rest = end; rest != nullptr && rest < text.data() + text.size(); ++rest) {
      if (*rest != ' ' && *rest != '\t' && *rest != '\n' && *rest != '\r') {
        return fail("the file is not JSON (text follows the document)");
      }
    }
    if (!cJSON_IsObject(root.get())) return fail("the file does not hold a JSON object");

    const cJSON* format = Member(root.get(), "format");
    if (format != nullptr && (!cJSON_IsNumber(format) || format->valuedouble != 1.0)) {
      return fail("\"format\" must be 1");
    }
    if (!readName(root.get(), "identifier", content.identifier)) return false;

    const cJSON* assets = Member(root.get(), "assets");
    if (!cJSON_IsArray(assets)) return fail("\"assets\" must be an array");
    int index = 0;
    const cJSON* asset = nullptr;
    cJSON_ArrayForEach(asset, assets) {
      context_ = "asset " + std::to_string(index++);
      if (!readAsset(asset, content)) return false;
    }
    return true;
  }

 private:
  bool fail(const std::string& what) {
    error_ = context_.empty() ? what : context_ + ": " + what;
    return false;
  }

  // A required non-empty string member.
  bool readName(const cJSON* object, const char* member, std::string& out) {
    const cJSON* item = Member(object, member);
    if (!cJSON_IsString(item) || item->valuestring[0] == '\0') {
      return fail(std::string("\"") + member + "\" must be a non-empty string");
    }
    out = item->valuestring;
    return true;
  }

  bool readAsset(const cJSON* asset, LibraryContent& content) {
    if (!cJSON_IsObject(asset)) return fail("not an object");
    std::string id;
    std::string schemaName;
    std::string assetType;
    if (!readName(asset, "id", id)) return false;
    context_ = "asset \"" + id + "\"";
    if (!ids_.insert(id).second) return fail("a second asset with this id");
    if (!readName(asset, "schema", schemaName) || !readName(asset, "type", assetType)) return false;

    std::shared_ptr<const SchemaDefinition>& schema = schemas_[schemaName];
    if (!schema) {
      schema = std::make_shared<SchemaDefinition>(schemaName, assetType);
    } else if (schema->assetType() != assetType) {
      return fail("schema \"" + schemaName + "\" was given another asset type before");
    }

    DefinitionReference definition(AssetDefinition::Create(id, content.identifier, schema));
    std::vector<LocalizedText> texts;
    if (!readTexts(asset, "keywords", texts)) return false;
    for (const LocalizedText& keyword : texts) definition->addKeyword(keyword);
    if (!readTexts(asset, "categories", texts)) return false;
    for (const LocalizedText& category : texts) definition->addCategory(category);

    const cJSON* properties = Member(asset, "properties");
    if (properties != nullptr) {
      if (!cJSON_IsArray(properties)) return fail("\"properties\" must be an array");
      std::set<std::string> names;
      const std::string assetContext = context_;
      int index = 0;
      const cJSON* property = nullptr;
      cJSON_ArrayForEach(property, properties) {
        context_ = assetContext + ", property " + std::to_string(index++);
        std::unique_ptr<Property> made;
        if (!readProperty(property, made)) return false;
        if (!names.insert(made->name()).second) return fail("a second property named \"" + made->name() + "\"");
        definition->addDefaultProperty(std::move(made));
      }
    }
    content.assets.push_back(std::move(definition));
    return true;
  }

  // An optional array of texts, each a string or {"text": ..., "translations": {locale: text}}.
  bool readTexts(const cJSON* asset, const char* member, std::vector<LocalizedText>& texts) {
    texts.clear();
    const cJSON* array = Member(asset, member);
    if (array == nullptr) return true;
    const std::string where = std::string("\"") + member + "\"";
    if (!cJSON_IsArray(array)) return fail(where + " must be an array");
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, array) {
      LocalizedText text;
      if (cJSON_IsString(item)) {
        text.text = item->valuestring;
      } else if (cJSON_IsObject(item)) {
        const cJSON* defaultText = Member(item, "text");
        if (!cJSON_IsString(defaultText)) return fail(where + ": an entry without a \"text\" string");
        text.text = defaultText->valuestring;
        const cJSON* translations = Member(item, "translations");
        if (translations != nullptr) {
          if (!cJSON_IsObject(translations)) return fail(where + ": \"translations\" must be an object");
          const cJSON* translation = nullptr;
          cJSON_ArrayForEach(translation, translations) {
            if (!cJSON_IsString(translation)) return fail(where + ": a translation that is not a string");
            text.translations.emplace_back(translation->string, translation->valuestring);
          }
        }
      } else {
        return fail(where + ": an entry that is neither a string nor an object");
      }
      texts.push_back(std::move(text));
    }
    return true;
  }

  bool readProperty(const cJSON* property, std::unique_ptr<Property>& made) {
    if (!cJSON_IsObject(property)) return fail("not an object");
    std::string name;
    if (!readName(property, "name", name)) return false;
    context_ += " \"" + name + "\"";

    const cJSON* typeItem = Member(property, "type");
    if (!cJSON_IsString(typeItem)) return fail("\"type\" must be a string");
    const PropertyTypeInfo* type = FindPropertyTypeNamed(typeItem->valuestring);
    if (type == nullptr) return fail(std::string("unknown type \"") + typeItem->valuestring + "\"");

    unsigned int flags = 0;
    const cJSON* flagsItem = Member(property, "flags");
    if (flagsItem != nullptr) {
      if (!cJSON_IsNumber(flagsItem) ||
          !IsIntegral(flagsItem->valuedouble, 0.0, static_cast<double>(std::numeric_limits<unsigned int>::max()))) {
        return fail("\"flags\" must be a whole number from 0 to 4294967295");
      }
      flags = static_cast<unsigned int>(flagsItem->valuedouble);
    }

    // Textures and references carry no values.
    if (type->kind == ValueKind::kNone) {
      made = MakeUntypedProperty(name, type->code, flags);
      return true;
    }

    const cJSON* values = Member(property, "values");
    if (!cJSON_IsArray(values)) return fail("\"values\" must be an array");
    switch (type->kind) {
      case ValueKind::kStrings: {
        std::vector<std::string> texts;
        if (!readStrings(values, texts)) return false;
        made = type->makeStrings(name, std::move(texts), flags);
        return true;
      }
      case ValueKind::kBooleans: {
        std::vector<bool> booleans;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          if (!cJSON_IsBool(item)) return fail("a value that is not true or false");
          booleans.push_back(cJSON_IsTrue(item) != 0);
        }
        made = MakeBooleanProperty(name, std::move(booleans), flags);
        return true;
      }
      case ValueKind::kIntegers: {
        std::vector<std::int32_t> integers;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          if (!cJSON_IsNumber(item) || !IsIntegral(item->valuedouble, -2147483648.0, 2147483647.0)) {
            return fail("a value that is not a 32-bit whole number");
          }
          integers.push_back(static_cast<std::int32_t>(item->valuedouble));
        }
        made = MakeIntegerProperty(name, std::move(integers), flags);
        return true;
      }
      case ValueKind::kScalars:
        return readScalar(property, values, name, flags, made);
      case ValueKind::kColors: {
        std::vector<Rgba> colors;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, values) {
          const int size = cJSON_IsArray(item) ? cJSON_GetArraySize(item) : 0;
          if (size != 3 && size != 4) return fail("a color that is not an array of 3 or 4 numbers");
          Rgba color = {0.0, 0.0, 0.0, 1.0};
          for (int i = 0; i < size; ++i) {
            const cJSON* component = cJSON_GetArrayItem(item, i);
            if (!IsFiniteNumber(component)) return fail("a color component that is not a finite number");
            color[static_cast<std::size_t>(i)] = component->valuedouble;
          }
          colors.push_back(color);
        }
        made = MakeColorProperty(name, std::move(colors), flags);
        return true;
      }
      case ValueKind::kChoices:
        return readChoiceList(property, values, name, flags, made);
      case ValueKind::kNone:
        break;
    }
    return fail("unhandled type");
  }

  bool readStrings(const cJSON* values, std::vector<std::string>& texts) {
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, values) {
      if (!cJSON_IsString(item)) return fail("a value that is not a string");
      texts.emplace_back(item->valuestring);
    }
    return true;
  }

  bool readScalar(const cJSON* property, const cJSON* values, const std::string& name, unsigned int flags,
                  std::unique_ptr<Property>& made) {
    int unit = kUnitCodeNone;
    const cJSON* unitItem = Member(property, "unit");
    if (cJSON_IsString(unitItem)) {
      if (!FindCode(kUnitNames, unitItem->valuestring, unit)) {
        return fail(std::string("unknown unit \"") + unitItem->valuestring + "\"");
      }
    } else if (cJSON_IsNumber(unitItem) && IsIntegral(unitItem->valuedouble, 0.0, 2147483647.0)) {
      unit = static_cast<int>(unitItem->valuedouble);
    } else if (unitItem != nullptr) {
      return fail("\"unit\" must be a unit name or a unit code");
    }

    const cJSON* minimum = Member(property, "minimum");
    const cJSON* maximum = Member(property, "maximum");
    if ((minimum != nullptr && !IsFiniteNumber(minimum)) || (maximum != nullptr && !IsFiniteNumber(maximum))) {
      return fail("\"minimum\" and \"maximum\" must be finite numbers");
    }
    std::shared_ptr<const ScalarRange> range;
    if (minimum != nullptr || maximum != nullptr) {
      if (minimum != nullptr && maximum != nullptr && minimum->valuedouble > maximum->valuedouble) {
        return fail("\"minimum\" is greater than \"maximum\"");
      }
      range = std::make_shared<ScalarRange>(minimum != nullptr, minimum != nullptr ? minimum->valuedouble : 0.0,
                                            maximum != nullptr, maximum != nullptr ? maximum->valuedouble : 0.0);
    }

    std::vector<double> numbers;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, values) {
      if (!IsFiniteNumber(item)) return fail("a value that is not a finite number");
      if (range && !range->contains(item->valuedouble)) return fail("a value outside its own range");
      numbers.push_back(item->valuedouble);
    }
    made = MakeScalarProperty(name, std::move(numbers), unit, std::move(range), flags);
    return true;
  }

  bool readChoiceList(const cJSON* property, const cJSON* values, const std::string& name, unsigned int flags,
                      std::unique_ptr<Property>& made) {
    const cJSON* entries = Member(property, "entries");
    if (!cJSON_IsArray(entries) || cJSON_GetArraySize(entries) == 0) {
      return fail("\"entries\" must be a non-empty array");
    }
    std::vector<std::string> names;
    std::set<std::string> seen;
    const cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, entries) {
      if (!cJSON_IsString(entry) || entry->valuestring[0] == '\0') return fail("an entry that is not a name");
      if (!seen.insert(entry->valuestring).second) return fail(std::string("entry \"") + entry->valuestring + "\" twice");
      names.emplace_back(entry->valuestring);
    }
    std::vector<std::int32_t> selections;
    const double last = static_cast<double>(names.size()) - 1.0;
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, values) {
      if (!cJSON_IsNumber(item) || !IsIntegral(item->valuedouble, -1.0, last)) {
        return fail("a selection that is not -1 or the index of an entry");
      }
      selections.push_back(static_cast<std::int32_t>(item->valuedouble));
    }
    made = MakeChoiceListProperty(name, std::make_shared<ChoiceList>(names), std::move(selections), flags);
    return true;
  }

  std::string& error_;
  std::string context_;
  std::set<std::string> ids_;
  std::map<std::string, std::shared_ptr<const SchemaDefinition>> schemas_;
};

}  // namespace

bool ParseLibraryFile(const std::string& text, LibraryContent& content, std::string& error) {
  LibraryContent parsed;
  Parser parser(error);
  if (!parser.parse(text, parsed)) {
    content = LibraryContent();
    return false;
  }
  error.clear();
  content = std::move(parsed);
  return true;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
