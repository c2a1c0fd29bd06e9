#include "jsonexport/MaterialJsonExporter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>

#include "assetapi/Units.h"

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

// "GenericSchema" names the kind "Generic"; a name without "Schema" before
// its end, or starting with it, names none. The sky schema is known to users
// by another name.
// The answer views schemaName.
std::string_view DefinitionFromSchemaName(const std::string& schemaName) {
  if (schemaName == "HemisphericalSchema") return "Clouds";
  std::size_t position = schemaName.find("Schema");
  if (position == std::string::npos || position == 0) return {};
  return std::string_view(schemaName).substr(0, position);
}

PlatformUTF8String MaterialIdText(std::int32_t number) {
  char text[16];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, number);
  return PlatformUTF8String(text, static_cast<std::size_t>(result.ptr - text));
}

// Hands visit the numbers below count in ascending order of their decimal
// text ("0", "1", "10", "100", ..., "11", ..., "2", ...): each number, then
// those that extend its digits.
template <class Visit>
void VisitInTextOrder(std::int64_t number, std::int64_t count, Visit& visit) {
  visit(number);
  for (std::int64_t next = number * 10; next < number * 10 + 10 && next < count; ++next) {
    VisitInTextOrder(next, count, visit);
  }
}

template <class Visit>
void ForEachNumberInTextOrder(std::int64_t count, Visit visit) {
  // "0" has no longer ids after it: no id starts with a zero.
  if (count > 0) visit(0);
  for (std::int64_t first = 1; first < 10 && first < count; ++first) VisitInTextOrder(first, count, visit);
}

// The string emptied (keeping its room) for a getter to fill: a getter that
// fails must leave it empty, not holding the text read before.
PlatformUTF8String& Emptied(PlatformUTF8String& text) {
  text.assignUtf8("", 0);
  return text;
}

// The sections' names, their lengths counted once, at compile time.
constexpr std::array<std::string_view, kPropertyTypeCount> MakeSectionNames() {
  std::array<std::string_view, kPropertyTypeCount> names{};
  for (std::size_t row = 0; row < kPropertyTypeCount; ++row) {
    if (kPropertyTypes[row].listName != nullptr) names[row] = kPropertyTypes[row].listName;
  }
  return names;
}
constexpr std::array<std::string_view, kPropertyTypeCount> kSectionNames = MakeSectionNames();

// Exported properties: more than most materials have.
constexpr std::size_t kTypicalPropertyCount = 64;

// The buffer of this depth of the walk, made on first use with room for
// `room` elements rather than growing to them; the depth counts one further
// down while the guard lives.
template <class Buffers>
class DepthBuffer {
 public:
  DepthBuffer(Buffers& buffers, std::size_t& depth, std::size_t room) : depth_(depth) {
    if (depth_ == buffers.size()) {
      buffers.emplace_back();
      buffers.back().reserve(room);
    }
    buffer_ = &buffers[depth_];
    ++depth_;
  }
  ~DepthBuffer() { --depth_; }
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;
  typename Buffers::value_type& get() const { return *buffer_; }

 private:
  std::size_t& depth_;
  typename Buffers::value_type* buffer_;
};

// Material `number` is being written in texts while the guard lives.
class MaterialInTexts {
 public:
  MaterialInTexts(MaterialTexts& texts, std::size_t number) : texts_(texts) { texts_.BeginMaterial(number); }
  ~MaterialInTexts() { texts_.EndMaterial(); }
  MaterialInTexts(const MaterialInTexts&) = delete;
  MaterialInTexts& operator=(const MaterialInTexts&) = delete;

 private:
  MaterialTexts& texts_;
};

template <class View>
const View* ViewOf(assets::IProperty& property) {
  return dynamic_cast<const View*>(property.getValueForEdit());
}

// Hands each entry of the view to write, in order, until write answers
// false. Nothing for a null view (a value without the view of its type).
template <class View, class Write>
void ForEachEntry(const View* view, Write write) {
  if (view == nullptr) return;
  for (unsigned int index = 0, count = view->getCount(); index < count; ++index) {
    if (!write(*view, index)) return;
  }
}

}  // namespace

MaterialJsonExporter::MaterialJsonExporter() = default;
MaterialJsonExporter::~MaterialJsonExporter() = default;

PlatformUTF8String MaterialJsonExporter::AddUserAsset(const IAssetInstance* instance) {
  PlatformUTF8String id = WriteAsset(instance);
  userAssets.push_back(id);
  return id;
}

PlatformUTF8String MaterialJsonExporter::WriteAsset(const IAssetInstance* instance) {
  if (instance == nullptr) return PlatformUTF8String();
  auto known = materialIds.find(instance);
  if (known != materialIds.end()) return MaterialIdText(known->second);

  const std::int32_t number = nextMaterialId++;
  // Entered before the material is written: a connection leading back to the
  // instance while it is being written names this id instead of starting the
  // instance over, which would never end.
  auto entered = materialIds.emplace(instance, number).first;

  // The material's bytes follow whatever was written last; the material
  // that this one interrupts goes on after it.
  bool written = false;
  {
    MaterialInTexts open(texts, static_cast<std::size_t>(number));
    // Materials sit at level 2 of the document: root, "materials", material.
    MaterialTextWriter material(texts, 2);
    written = WriteMaterial(instance, material);
  }
  if (!written) {
    // Only the early checks fail, before anything was written or any
    // connection followed, so no other material can have taken this id.
    texts.DropMaterial(static_cast<std::size_t>(number));
    materialIds.erase(entered);
    return PlatformUTF8String();
  }
  return MaterialIdText(number);
}

bool MaterialJsonExporter::WriteMaterial(const IAssetInstance* instance, MaterialTextWriter& material) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  if (manager == nullptr) return false;
  AssetDefinitionPtr definition(instance->getAssetDefinition());
  if (!definition) return false;
  definition->getLibraryId(Emptied(scratch));
  if (manager->findLibrary(scratch) == nullptr) return false;

  material.BeginObject();
  definition->getId(Emptied(scratch));
  material.Key("tag");
  material.String(scratch.string());
  Emptied(schemaScratch);
  if (const assets::ISchemaDefinition* schema = definition->getSchemaDefinition()) schema->getSchemaName(schemaScratch);
  material.Key("definition");
  material.String(DefinitionFromSchemaName(schemaScratch.string()));
  // IsMaterialAppearance and IsTransparentMaterial, reading the instance's
  // schema definition once for both.
  if (const assets::ISchemaDefinition* schema = instance->getDefinition()) {
    schema->getAssetType(Emptied(schemaScratch));
    if (schemaScratch.string() == "materialappearance") {
      schema->getSchemaName(Emptied(schemaScratch));
      material.Key("transparent");
      material.Bool(IsTransparentOfSchema(instance, schemaScratch.string()));
    }
  }

  // The default text of each keyword and category: no locale is asked for.
  const PlatformUTF8String defaultLocale;
  material.Key("keywords");
  material.BeginArray();
  for (unsigned int index = 0; index < definition->getKeywordCount(); ++index) {
    definition->getKeyword(index, Emptied(scratch), defaultLocale);
    material.String(scratch.string());
  }
  material.EndArray();
  material.Key("categories");
  material.BeginArray();
  for (unsigned int index = 0; index < definition->getCategoryCount(); ++index) {
    definition->getCategory(index, Emptied(scratch), defaultLocale);
    material.String(scratch.string());
  }
  material.EndArray();
  definition.reset();

  material.Key("properties");
  WriteProperties(instance, material);
  material.EndObject();
  return true;
}

void MaterialJsonExporter::WriteProperties(const IAssetInstance* instance, MaterialTextWriter& properties) {
  DepthBuffer<std::deque<SectionLists>> buffer(openSections, sectionDepth, kTypicalPropertyCount);
  SectionLists& exported = buffer.get();
  exported.clear();
  IteratorPtr iterator = MakePropertyIterator(instance, 0);
  if (iterator) {
    for (; iterator->isValid(); iterator->next()) {
      IProperty* property = iterator->current();
      if (property == nullptr || (property->getFlags() & assets::kFlagHidden) != 0) continue;
      const std::size_t row = PropertyTypeIndex(property->getType());
      if (row < kPropertyTypeCount) exported.push_back(SectionEntry{row, property});
    }
  }

  // The properties stay borrowed from the instance through the iterator,
  // which is held until every section is written. A type without a list
  // name has no section.
  properties.BeginObject();
  for (std::size_t row = 0; row < kPropertyTypeCount; ++row) {
    const PropertyTypeInfo& type = kPropertyTypes[row];
    if (type.listName == nullptr) continue;
    properties.Key(kSectionNames[row]);
    properties.BeginObject();
    // One list for all sections, read once per section: a material has a
    // few dozen properties, and one list is one allocation, not ten.
    for (const SectionEntry& entry : exported) {
      if (entry.row != row) continue;
      IProperty* property = entry.property;
      property->getName(Emptied(scratch));
      properties.Key(scratch.string());
      properties.BeginObject();
      if (property->isConnected()) WriteConnections(*property, properties);
      if (type.holdsValues) WriteValues(*property, type.code, properties);
      properties.EndObject();
    }
    properties.EndObject();
  }
  properties.EndObject();
}

void MaterialJsonExporter::WriteValues(IProperty& property, int typeCode, MaterialTextWriter& entry) {
  // Asked once: the scalar's view gives both the unit and the values.
  const assets::IScalarValue* scalars = nullptr;
  if (typeCode == assets::kPropertyScalar) {
    scalars = ViewOf<assets::IScalarValue>(property);
    entry.Key("units");
    entry.String(scalars != nullptr ? UnitOfCode(scalars->getUnit()).symbol : "");
  }
  entry.Key("values");
  entry.BeginArray();
  switch (typeCode) {
    case assets::kPropertyText:
      ForEachEntry(ViewOf<assets::IStringValue>(property), [&](const auto& strings, unsigned int index) {
        strings.getString(Emptied(scratch), index);
        if (!scratch.isEmpty()) entry.String(scratch.string());
        return true;
      });
      break;
    case assets::kPropertyUri:
      // The first URI that is not empty stands for the property.
      ForEachEntry(ViewOf<assets::IUriValue>(property), [&](const auto& uris, unsigned int index) {
        uris.getUri(Emptied(scratch), index);
        if (scratch.isEmpty()) return true;
        entry.String(scratch.string());
        if ((property.getFlags() & (assets::kFlagFilePath | assets::kFlagFilePathAlternate)) != 0) {
          fileRecords.AddFileRecord(scratch);
        }
        return false;
      });
      break;
    case assets::kPropertyBoolean:
      ForEachEntry(ViewOf<assets::IBooleanValue>(property), [&](const auto& booleans, unsigned int index) {
        entry.Bool(booleans.getBoolean(index));
        return true;
      });
      break;
    case assets::kPropertyInteger:
      ForEachEntry(ViewOf<assets::IIntegerValue>(property), [&](const auto& integers, unsigned int index) {
        entry.Number(integers.getInteger(index));
        return true;
      });
      break;
    case assets::kPropertyScalar:
      ForEachEntry(scalars, [&](const auto& values, unsigned int index) {
        entry.Number(values.getScalar(index));
        return true;
      });
      break;
    case assets::kPropertyColor:
      ForEachEntry(ViewOf<assets::IColorValue>(property), [&](const auto& colors, unsigned int index) {
        double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
        colors.getColor(red, green, blue, alpha, index);
        entry.BeginObject();
        entry.Key("r");
        entry.Number(red);
        entry.Key("g");
        entry.Number(green);
        entry.Key("b");
        entry.Number(blue);
        entry.Key("a");
        entry.Number(alpha);
        entry.EndObject();
        return true;
      });
      break;
    case assets::kPropertyChoiceList:
      ForEachEntry(ViewOf<assets::IChoiceListValue>(property), [&](const auto& choices, unsigned int index) {
        entry.Number(choices.getSelection(index));
        return true;
      });
      break;
    case assets::kPropertyUuid:
      ForEachEntry(ViewOf<assets::IUuidValue>(property), [&](const auto& uuids, unsigned int index) {
        uuids.getUuid(Emptied(scratch), index);
        entry.String(scratch.string());
        return true;
      });
      break;
    default:
      break;
  }
  entry.EndArray();
}

void MaterialJsonExporter::WriteConnections(const IProperty& property, MaterialTextWriter& entry) {
  unsigned int count = property.getConnectedInstanceCount();
  if (count == 0) return;
  entry.Key("connections");
  entry.BeginArray();
  for (unsigned int index = 0; index < count; ++index) {
    // A new reference each time; kept until the export ends (see the header).
    ConstInstancePtr connected(property.getConnectedInstance(index));
    const IAssetInstance* instance = connected.get();
    if (connected) connectedInstances.push_back(std::move(connected));
    // Written in between: its text interrupts this one's.
    entry.String(WriteAsset(instance).string());
  }
  entry.EndArray();
}

MaterialJsonExporter::Document MaterialJsonExporter::BuildDocument() {
  Document document;
  std::string& text = document.text;
  // Room for everything at once: the materials, their names and what
  // surrounds them.
  const auto count = static_cast<std::size_t>(nextMaterialId);
  std::size_t size = 64 + 16 * count + texts.Size();
  for (const PlatformUTF8String& id : userAssets) size += id.length() + 4;
  text.reserve(size);

  JsonTextWriter root(text);
  root.BeginObject();
  root.Key("version");
  root.Number(2);
  root.Key("userassets");
  root.BeginArray();
  for (const PlatformUTF8String& id : userAssets) root.String(id.string());
  root.EndArray();
  root.Key("materials");
  root.BeginObject();
  // Ordered by the ids as strings, so "10" comes before "2".
  ForEachNumberInTextOrder(static_cast<std::int64_t>(count), [&](std::int64_t number) {
    if (!texts.HasText(static_cast<std::size_t>(number))) return;
    char id[16];
    std::to_chars_result result = std::to_chars(id, id + sizeof id, number);
    root.Key(std::string_view(id, static_cast<std::size_t>(result.ptr - id)));
    bool first = true;
    texts.ForEachPiece(static_cast<std::size_t>(number), [&](std::string_view piece) {
      if (first) {
        root.Raw(piece);
        first = false;
      } else {
        root.RawContinued(piece);
      }
    });
  });
  root.EndObject();
  root.EndObject();

  texts.Clear();
  materialIds.clear();
  document.files = fileRecords.TakeSortedRecords();
  return document;
}

}  // namespace Norva
