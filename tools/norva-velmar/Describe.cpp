/*
 * Turns an asset instance into plain structs, and prints a list of those structs as text or as
 * JSON. Describe reads the names, walks the properties through DescribeProperty and EntryOf, and
 * last asks the source for the sizes of the files that the values name. PrintText and PrintJson
 * work from the structs alone, so no API object has to live until then. Text values are cleaned as
 * they are read, while their stored member keeps the raw bytes that the file lookup needs. Both
 * printers format doubles with NumberText.
 */
#include "Describe.h"
#include "TerminalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <sstream>

#include <cjson/cJSON.h>

#include "norva/LibraryFileNames.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Enums.h"

namespace velmar {

namespace assets = corvane::platform::assets;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;

namespace {

// Hostile input may hold bytes that are no UTF-8; they become U+FFFD, so
// that both forms stay valid text.
std::string CleanText(const std::string& raw) {
  // ASCII (without NUL) is valid as it stands, and most text is ASCII.
  const auto ascii = [](char c) {
    // Where char is signed, a byte such as 0xC3 is negative and would pass the test below 0x80
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte < 0x80;
  };
  if (std::all_of(raw.begin(), raw.end(), ascii)) return raw;
  const Norva::UTF8String clean{Norva::UTF16String(Norva::UTF8String(raw))};
  // Passing the length keeps the copy from ending at the first NUL.
  return std::string(clean.Value(), clean.Length());
}

std::string Text(const PlatformUTF8String& text) { return CleanText(text.string()); }

// A type without a name still gets a text, such as "type 42" for 42.
std::string TypeText(int type) {
  const char* name = Norva::PropertyTypeName(type);
  return name != nullptr ? name : "type " + std::to_string(type);
}

ValueDescription TextValue(const PlatformUTF8String& text) {
  ValueDescription value;
  value.text = Text(text);
  value.stored = text.string();
  return value;
}

ValueDescription NumberValue(ValueDescription::Kind kind, std::vector<double> numbers) {
  ValueDescription value;
  value.kind = kind;
  value.numbers = std::move(numbers);
  return value;
}

// One entry of the value through whichever view it offers.
ValueDescription EntryOf(const assets::IValue& value, unsigned int index) {
  PlatformUTF8String text;
  if (const auto* uris = dynamic_cast<const assets::IUriValue*>(&value)) {
    uris->getUri(text, index);
    return TextValue(text);
  }
  if (const auto* uuids = dynamic_cast<const assets::IUuidValue*>(&value)) {
    uuids->getUuid(text, index);
    return TextValue(text);
  }
  if (const auto* strings = dynamic_cast<const assets::IStringValue*>(&value)) {
    strings->getString(text, index);
    return TextValue(text);
  }
  if (const auto* booleans = dynamic_cast<const assets::IBooleanValue*>(&value)) {
    ValueDescription entry;
    entry.kind = ValueDescription::Kind::kBoolean;
    entry.boolean = booleans->getBoolean(index);
    return entry;
  }
  if (const auto* integers = dynamic_cast<const assets::IIntegerValue*>(&value)) {
    return NumberValue(ValueDescription::Kind::kNumber, {static_cast<double>(integers->getInteger(index))});
  }
  if (const auto* scalars = dynamic_cast<const assets::IScalarValue*>(&value)) {
    return NumberValue(ValueDescription::Kind::kNumber, {scalars->getScalar(index)});
  }
  if (const auto* colors = dynamic_cast<const assets::IColorValue*>(&value)) {
    // Set to zero so that no component is read uninitialised, should the call leave one alone.
    double red = 0, green = 0, blue = 0, alpha = 0;
    colors->getColor(red, green, blue, alpha, index);
    return NumberValue(ValueDescription::Kind::kColor, {red, green, blue, alpha});
  }
  if (const auto* choices = dynamic_cast<const assets::IChoiceListValue*>(&value)) {
    // The index is kept even when no list or entry gives it a name; text then stays empty, which
    // both printers show as no entry.
    const std::int32_t selection = choices->getSelection(index);
    ValueDescription entry = NumberValue(ValueDescription::Kind::kChoice, {static_cast<double>(selection)});
    const assets::IChoiceList* list = choices->getChoiceList();
    const assets::IChoiceEntry* chosen = list != nullptr ? list->getEntry(selection) : nullptr;
    if (chosen != nullptr && chosen->getName(text)) entry.text = Text(text);
    return entry;
  }
  // A value with none of these views becomes an empty text, so the number of entries still equals
  // the value's count.
  return TextValue(PlatformUTF8String());
}

// Deleter for the iterator's unique_ptr. Release goes through the instance that made the iterator,
// so that instance must outlive it.
struct IteratorCloser {
  const assets::IAssetInstance* instance;
  void operator()(assets::IPropertyIterator* iterator) const { instance->releasePropertyIterator(iterator); }
};

PropertyDescription DescribeProperty(const assets::IAssetInstance& instance, const assets::IProperty& property) {
  PropertyDescription described;
  PlatformUTF8String name;
  property.getName(name);
  described.name = Text(name);
  described.type = TypeText(property.getType());
  described.flags = property.getFlags();
  // For other types, and for a scalar whose unit lookup fails, unit stays empty. The lookup gets
  // the name as read, not the cleaned copy, which may differ from it.
  if (property.getType() == assets::kPropertyScalar) {
    Norva::UnitTypeEnum unit = Norva::kUnitNone;
    if (Norva::VelmarUtil::GetPropertyUnit(&instance, name, unit)) described.unit = Norva::UnitName(unit);
  }
  if (const assets::IValue* value = property.getValue()) {
    for (unsigned int i = 0, count = value->getCount(); i < count; ++i) described.values.push_back(EntryOf(*value, i));
  }
  // Each connection adds exactly one entry, an empty one when it leads to no instance or
  // definition, so positions match the property's own connection indexes. The id is copied into
  // target before the definition is released.
  for (unsigned int i = 0, count = property.getConnectedInstanceCount(); i < count; ++i) {
    InstanceOwner connected(property.getConnectedInstance(i));
    std::string target;
    if (connected) {
      if (assets::IAssetDefinition* found = connected->getAssetDefinition()) {
        PlatformUTF8String id;
        found->getId(id);
        target = Text(id);
        found->release();
      }
    }
    described.connections.push_back(target);
  }
  return described;
}

// Compares with the name TypeText gave the type; either of the two flags is enough.
bool IsFileProperty(const PropertyDescription& property) {
  return property.type == "uri" && (property.flags & (assets::kFlagFilePath | assets::kFlagFilePathAlternate)) != 0;
}

std::string ValueText(const ValueDescription& value) {
  switch (value.kind) {
    case ValueDescription::Kind::kText:
      return Escaped(value.text);
    case ValueDescription::Kind::kNumber:
      // at() throws std::out_of_range if numbers holds fewer entries than the kind calls for: one
      // here and for a choice, four for a colour.
      return NumberText(value.numbers.at(0));
    case ValueDescription::Kind::kBoolean:
      return value.boolean ? "true" : "false";
    case ValueDescription::Kind::kColor:
      return "(" + NumberText(value.numbers.at(0)) + ", " + NumberText(value.numbers.at(1)) + ", " +
             NumberText(value.numbers.at(2)) + ", " + NumberText(value.numbers.at(3)) + ")";
    case ValueDescription::Kind::kChoice:
      // Selection 2 without an entry name gives "(none) [2]".
      return (value.text.empty() ? std::string("(none)") : Printable(value.text)) + " [" +
             NumberText(value.numbers.at(0)) + "]";
  }
  return std::string();
}

std::string FlagsText(unsigned int flags) {
  // With a 32-bit unsigned int the longest result is "0x", eight digits and the NUL, 11
  // characters. Flags of 10 give "0xa".
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", flags);
  return text;
}

// cJSON items that the tree owns once added.
struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonOwner = std::unique_ptr<cJSON, JsonDeleter>;

// Takes over item in every case: the parent owns it on success, and it is deleted here when it
// cannot be attached. A null item means that its creation failed, so creating calls can be passed
// in directly and checked in this one place. A null name appends to an array. The returned pointer
// is borrowed from the tree and must not be freed.
cJSON* Add(cJSON* parent, const char* name, cJSON* item) {
  if (item == nullptr) throw std::bad_alloc();
  const bool added = name != nullptr ? cJSON_AddItemToObject(parent, name, item) : cJSON_AddItemToArray(parent, item);
  if (!added) {
    cJSON_Delete(item);
    throw std::bad_alloc();
  }
  return item;
}

// The same number text as the text form, or null where JSON has none.
cJSON* JsonNumber(double number) {
  if (!std::isfinite(number)) return cJSON_CreateNull();
  // A raw item is printed as given, so cJSON's own number formatting does not change the digits.
  return cJSON_CreateRaw(NumberText(number).c_str());
}

// The result belongs to nobody until the caller passes it to Add, which also turns a null from a
// failed allocation into an exception.
cJSON* JsonValue(const ValueDescription& value) {
  switch (value.kind) {
    case ValueDescription::Kind::kText:
      return cJSON_CreateString(value.text.c_str());
    case ValueDescription::Kind::kNumber:
      return JsonNumber(value.numbers.at(0));
    case ValueDescription::Kind::kBoolean:
      return cJSON_CreateBool(value.boolean ? 1 : 0);
    case ValueDescription::Kind::kColor: {
      cJSON* components = cJSON_CreateArray();
      if (components == nullptr) return nullptr;
      // Frees the half-built array if an Add below throws; release() then hands the finished one
      // to the caller.
      JsonOwner owner(components);
      for (double component : value.numbers) Add(components, nullptr, JsonNumber(component));
      return owner.release();
    }
    case ValueDescription::Kind::kChoice: {
      cJSON* choice = cJSON_CreateObject();
      if (choice == nullptr) return nullptr;
      JsonOwner owner(choice);
      Add(choice, "index", JsonNumber(value.numbers.at(0)));
      Add(choice, "entry", value.text.empty() ? cJSON_CreateNull() : cJSON_CreateString(value.text.c_str()));
      return owner.release();
    }
  }
  return cJSON_CreateNull();
}

cJSON* JsonString(const std::string& text) { return cJSON_CreateString(text.c_str()); }

}  // namespace

// Without a precision, to_chars picks the shorter of plain and exponent notation, so 0.5 gives
// "0.5" but 100000 gives "1e+05". The sign of a NaN is dropped.
std::string NumberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The longest shortest-form double has 24 characters, as in -2.2250738585072014e-308, so the
  // buffer suffices. No NUL is written; result.ptr marks the end.
  char text[32];
  const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// A part the instance does not offer leaves its field empty rather than failing the whole
// description.
AssetDescription Describe(const std::string& id, const assets::IAssetInstance& instance, Source& source) {
  AssetDescription described;
  described.id = CleanText(id);
  if (const assets::ISchemaDefinition* schema = instance.getDefinition()) {
    PlatformUTF8String text;
    if (schema->getSchemaName(text)) described.schema = Text(text);
    text = PlatformUTF8String();
    if (schema->getAssetType(text)) described.assetType = Text(text);
  }
  if (assets::IAssetDefinition* definition = instance.getAssetDefinition()) {
    PlatformUTF8String text;
    if (definition->getId(text)) described.definition = Text(text);
    text = PlatformUTF8String();
    if (definition->getLibraryId(text)) described.library = Text(text);
    // Released only after both ids have been copied out.
    definition->release();
  }
  Norva::UTF16String name;
  if (Norva::VelmarUtil::GetPropertyValue(&instance, "UIName", name)) described.name = CleanText(Norva::UTF8String(name).Value());

  // May hold null, in which case the loop is skipped and no property is listed.
  std::unique_ptr<assets::IPropertyIterator, IteratorCloser> iterator(instance.createPropertyIterator(0),
                                                                        IteratorCloser{&instance});
  for (; iterator && iterator->isValid(); iterator->next()) {
    if (const assets::IProperty* property = iterator->current()) {
      described.properties.push_back(DescribeProperty(instance, *property));
    }
  }
  iterator.reset();

  // File values in order of first appearance, compared by stored bytes: "a.png", "" and "a.png"
  // give one entry. Two values that differ only in invalid bytes stay separate, though they may
  // look the same once cleaned.
  std::vector<std::string> uris;
  for (const PropertyDescription& property : described.properties) {
    if (!IsFileProperty(property)) continue;
    for (const ValueDescription& value : property.values) {
      if (!value.stored.empty() && std::find(uris.begin(), uris.end(), value.stored) == uris.end()) {
        uris.push_back(value.stored);
      }
    }
  }
  // Looked up by the stored bytes, shown cleaned.
  const std::vector<std::optional<unsigned long long>> sizes = source.FileSizes(instance, uris);
  // sizes[i] belongs to uris[i], so the order of uris must not change between the lookup and this
  // loop, which ends with the shorter list.
  for (std::size_t i = 0; i < uris.size() && i < sizes.size(); ++i) {
    described.files.push_back({CleanText(uris[i]), sizes[i]});
  }
  return described;
}

namespace {

// A property takes one line, with the parts it lacks left out: "width: scalar in cm, flags 0x2 =
// 0.5", then " -> " and the targets when it is connected.
void PrintAsset(const AssetDescription& asset, std::ostream& out) {
  out << "asset " << Escaped(asset.id) << "\n";
  out << "  schema: " << Printable(asset.schema) << " (" << Printable(asset.assetType) << ")\n";
  if (!asset.definition.empty() || !asset.library.empty()) {
    out << "  definition: " << Escaped(asset.definition) << " in library " << Escaped(asset.library) << "\n";
  }
  if (!asset.name.empty()) out << "  name: " << Escaped(asset.name) << "\n";
  out << "  properties: " << asset.properties.size() << "\n";
  for (const PropertyDescription& property : asset.properties) {
    out << "    " << Printable(property.name) << ": " << property.type;
    if (!property.unit.empty()) out << " in " << Printable(property.unit);
    if (property.flags != 0) out << ", flags " << FlagsText(property.flags);
    if (!property.values.empty()) {
      out << " =";
      for (std::size_t i = 0; i < property.values.size(); ++i) {
        out << (i == 0 ? " " : ", ") << ValueText(property.values[i]);
      }
    }
    for (std::size_t i = 0; i < property.connections.size(); ++i) {
      out << (i == 0 ? " -> " : ", ")
          << (property.connections[i].empty() ? std::string("(nothing)") : Escaped(property.connections[i]));
    }
    out << "\n";
  }
  if (!asset.files.empty()) {
    out << "  files: " << asset.files.size() << "\n";
    for (const FileDescription& file : asset.files) {
      out << "    " << Escaped(file.uri) << ": "
          << (file.size ? std::to_string(*file.size) + " bytes" : std::string("missing")) << "\n";
    }
  }
}

}  // namespace

void PrintText(const std::vector<AssetDescription>& assets, std::ostream& out) {
  // Gathered in memory and handed over in large pieces: the standard output
  // synchronised with stdio takes every insertion as a call of its own.
  constexpr std::size_t kPiece = 1u << 16;
  std::ostringstream text;
  for (const AssetDescription& asset : assets) {
    PrintAsset(asset, text);
    // Checked between assets, so a piece may exceed 65536 bytes by the rest of the last asset.
    if (text.tellp() >= static_cast<std::streamoff>(kPiece)) {
      out << text.str();
      // Emptying the buffer also moves the write position back to the start, so tellp() counts the
      // next piece from zero.
      text.str(std::string());
    }
  }
  out << text.str();
}

// The whole tree is built and printed to memory before out is touched, so a failed allocation
// throws without leaving half a document there. No assets give an empty "assets" array.
void PrintJson(const std::vector<AssetDescription>& assets, std::ostream& out) {
  JsonOwner root(cJSON_CreateObject());
  if (!root) throw std::bad_alloc();
  cJSON* list = Add(root.get(), "assets", cJSON_CreateArray());
  for (const AssetDescription& asset : assets) {
    cJSON* entry = Add(list, nullptr, cJSON_CreateObject());
    Add(entry, "id", JsonString(asset.id));
    Add(entry, "schema", JsonString(asset.schema));
    Add(entry, "type", JsonString(asset.assetType));
    Add(entry, "definition", JsonString(asset.definition));
    Add(entry, "library", JsonString(asset.library));
    Add(entry, "name", JsonString(asset.name));
    cJSON* properties = Add(entry, "properties", cJSON_CreateArray());
    for (const PropertyDescription& property : asset.properties) {
      cJSON* item = Add(properties, nullptr, cJSON_CreateObject());
      Add(item, "name", JsonString(property.name));
      Add(item, "type", JsonString(property.type));
      Add(item, "unit", JsonString(property.unit));
      // Written in decimal, where the text form uses hexadecimal: 16 here is 0x10 there.
      Add(item, "flags", JsonNumber(property.flags));
      cJSON* values = Add(item, "values", cJSON_CreateArray());
      for (const ValueDescription& value : property.values) Add(values, nullptr, JsonValue(value));
      cJSON* connections = Add(item, "connections", cJSON_CreateArray());
      for (const std::string& target : property.connections) {
        Add(connections, nullptr, target.empty() ? cJSON_CreateNull() : JsonString(target));
      }
    }
    cJSON* files = Add(entry, "files", cJSON_CreateArray());
    for (const FileDescription& file : asset.files) {
      cJSON* item = Add(files, nullptr, cJSON_CreateObject());
      Add(item, "uri", JsonString(file.uri));
      // Written from the integer itself, because a double cannot hold every size above 2^53:
      // 9007199254740993 would become 9007199254740992.
      Add(item, "size", file.size ? cJSON_CreateRaw(std::to_string(*file.size).c_str()) : cJSON_CreateNull());
    }
  }
  // cJSON_Print allocates this buffer apart from the tree, so it needs its own cJSON_free.
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(root.get()), &cJSON_free);
  if (!text) throw std::bad_alloc();
  out << JsonPrintable(text.get()) << "\n";
}

}  // namespace velmar
