#include "jsonexport/MaterialJsonExporter.h"

#include <charconv>
#include <utility>

#include "assetapi/PropertyTypes.h"
#include "assetapi/Units.h"

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

// "GenericSchema" names the kind "Generic"; a name without "Schema" before
// its end, or starting with it, names none. The sky schema is known to users
// by another name.
PlatformUTF8String DefinitionFromSchemaName(const PlatformUTF8String& schemaName) {
  if (schemaName.string() == "HemisphericalSchema") return PlatformUTF8String("Clouds");
  PlatformUTF8String definition;
  if (schemaName.isEmpty()) return definition;
  std::size_t position = schemaName.find(PlatformUTF8String("Schema"));
  if (position != PlatformUTF8String::npos && position > 0) definition = schemaName.substr(0, position);
  return definition;
}

PlatformUTF8String MaterialIdText(std::int32_t number) {
  char text[16];
  std::to_chars_result result = std::to_chars(text, text + sizeof text, number);
  return PlatformUTF8String(text, static_cast<std::size_t>(result.ptr - text));
}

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
  if (known != materialIds.end()) return known->second;

  PlatformUTF8String id = MaterialIdText(nextMaterialId++);
  // Entered before the material is written: a connection leading back to the
  // instance while it is being written names this id instead of starting the
  // instance over, which would never end.
  auto entered = materialIds.emplace(instance, id).first;
  JsonPtr object = NewJsonObject();
  if (!WriteMaterial(instance, object.get())) {
    // Only the early checks fail, before any connection was followed, so no
    // other material can have taken this id.
    materialIds.erase(entered);
    return PlatformUTF8String();
  }
  materialObjects.emplace(id, std::move(object));
  return id;
}

bool MaterialJsonExporter::WriteMaterial(const IAssetInstance* instance, cJSON* object) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  if (manager == nullptr) return false;
  AssetDefinitionPtr definition(instance->getAssetDefinition());
  if (!definition) return false;
  PlatformUTF8String libraryId;
  definition->getLibraryId(libraryId);
  if (manager->findLibrary(libraryId) == nullptr) return false;

  PlatformUTF8String tag;
  definition->getId(tag);
  PlatformUTF8String schemaName;
  if (const assets::ISchemaDefinition* schema = definition->getSchemaDefinition()) schema->getSchemaName(schemaName);
  AddJsonFixedMember(object, "tag", NewJsonString(tag.value()));
  AddJsonFixedMember(object, "definition", NewJsonString(DefinitionFromSchemaName(schemaName).value()));
  if (IsMaterialAppearance(instance)) {
    AddJsonFixedMember(object, "transparent", NewJsonBool(IsTransparentMaterial(instance)));
  }

  // The default text of each keyword and category: no locale is asked for.
  const PlatformUTF8String defaultLocale;
  cJSON* keywords = AddJsonFixedMember(object, "keywords", NewJsonArray());
  for (unsigned int index = 0; index < definition->getKeywordCount(); ++index) {
    PlatformUTF8String keyword;
    definition->getKeyword(index, keyword, defaultLocale);
    AddJsonElement(keywords, NewJsonString(keyword.value()));
  }
  cJSON* categories = AddJsonFixedMember(object, "categories", NewJsonArray());
  for (unsigned int index = 0; index < definition->getCategoryCount(); ++index) {
    PlatformUTF8String category;
    definition->getCategory(index, category, defaultLocale);
    AddJsonElement(categories, NewJsonString(category.value()));
  }
  definition.reset();

  WriteProperties(instance, AddJsonFixedMember(object, "properties", NewJsonObject()));
  return true;
}

void MaterialJsonExporter::WriteProperties(const IAssetInstance* instance, cJSON* properties) {
  IteratorPtr iterator = MakePropertyIterator(instance, 0);
  std::vector<IProperty*> byType[kPropertyTypeCount];
  if (iterator) {
    for (; iterator->isValid(); iterator->next()) {
      IProperty* property = iterator->current();
      if (property == nullptr || (property->getFlags() & assets::kFlagHidden) != 0) continue;
      const std::size_t row = PropertyTypeIndex(property->getType());
      if (row < kPropertyTypeCount) byType[row].push_back(property);
    }
  }

  // The properties stay borrowed from the instance through the iterator,
  // which is held until every section is written. A type without a list
  // name has no section.
  for (std::size_t row = 0; row < kPropertyTypeCount; ++row) {
    const PropertyTypeInfo& type = kPropertyTypes[row];
    if (type.listName == nullptr) continue;
    cJSON* sectionObject = AddJsonFixedMember(properties, type.listName, NewJsonObject());
    for (IProperty* property : byType[row]) {
      PlatformUTF8String name;
      property->getName(name);
      cJSON* entry = AddJsonMember(sectionObject, name.value(), NewJsonObject());
      if (property->isConnected()) WriteConnections(*property, entry);
      if (type.holdsValues) WriteValues(*property, type.code, entry);
    }
  }
}

void MaterialJsonExporter::WriteValues(IProperty& property, int typeCode, cJSON* entry) {
  // Asked once: the scalar's view gives both the unit and the values.
  const assets::IScalarValue* scalars = nullptr;
  if (typeCode == assets::kPropertyScalar) {
    scalars = ViewOf<assets::IScalarValue>(property);
    const char* symbol = scalars != nullptr ? UnitOfCode(scalars->getUnit()).symbol : "";
    AddJsonFixedMember(entry, "units", NewJsonString(symbol));
  }
  cJSON* values = AddJsonFixedMember(entry, "values", NewJsonArray());
  switch (typeCode) {
    case assets::kPropertyText:
      ForEachEntry(ViewOf<assets::IStringValue>(property), [values](const auto& strings, unsigned int index) {
        PlatformUTF8String text;
        strings.getString(text, index);
        if (!text.isEmpty()) AddJsonElement(values, NewJsonString(text.value()));
        return true;
      });
      break;
    case assets::kPropertyUri:
      // The first URI that is not empty stands for the property.
      ForEachEntry(ViewOf<assets::IUriValue>(property), [&](const auto& uris, unsigned int index) {
        PlatformUTF8String uri;
        uris.getUri(uri, index);
        if (uri.isEmpty()) return true;
        AddJsonElement(values, NewJsonString(uri.value()));
        if ((property.getFlags() & (assets::kFlagFilePath | assets::kFlagFilePathAlternate)) != 0) {
          fileRecords.AddFileRecord(uri);
        }
        return false;
      });
      break;
    case assets::kPropertyBoolean:
      ForEachEntry(ViewOf<assets::IBooleanValue>(property), [values](const auto& booleans, unsigned int index) {
        AddJsonElement(values, NewJsonBool(booleans.getBoolean(index)));
        return true;
      });
      break;
    case assets::kPropertyInteger:
      ForEachEntry(ViewOf<assets::IIntegerValue>(property), [values](const auto& integers, unsigned int index) {
        AddJsonElement(values, NewJsonNumber(integers.getInteger(index)));
        return true;
      });
      break;
    case assets::kPropertyScalar:
      ForEachEntry(scalars, [values](const auto& scalars, unsigned int index) {
        AddJsonElement(values, NewJsonNumber(scalars.getScalar(index)));
        return true;
      });
      break;
    case assets::kPropertyColor:
      ForEachEntry(ViewOf<assets::IColorValue>(property), [values](const auto& colors, unsigned int index) {
        double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
        colors.getColor(red, green, blue, alpha, index);
        cJSON* color = AddJsonElement(values, NewJsonObject());
        AddJsonFixedMember(color, "r", NewJsonNumber(red));
        AddJsonFixedMember(color, "g", NewJsonNumber(green));
        AddJsonFixedMember(color, "b", NewJsonNumber(blue));
        AddJsonFixedMember(color, "a", NewJsonNumber(alpha));
        return true;
      });
      break;
    case assets::kPropertyChoiceList:
      ForEachEntry(ViewOf<assets::IChoiceListValue>(property), [values](const auto& choices, unsigned int index) {
        AddJsonElement(values, NewJsonNumber(choices.getSelection(index)));
        return true;
      });
      break;
    case assets::kPropertyUuid:
      ForEachEntry(ViewOf<assets::IUuidValue>(property), [values](const auto& uuids, unsigned int index) {
        PlatformUTF8String uuid;
        uuids.getUuid(uuid, index);
        AddJsonElement(values, NewJsonString(uuid.value()));
        return true;
      });
      break;
    default:
      break;
  }
}

void MaterialJsonExporter::WriteConnections(const IProperty& property, cJSON* entry) {
  unsigned int count = property.getConnectedInstanceCount();
  if (count == 0) return;
  JsonPtr connections = NewJsonArray();
  for (unsigned int index = 0; index < count; ++index) {
    // A new reference each time; kept until the export ends (see the header).
    ConstInstancePtr connected(property.getConnectedInstance(index));
    const IAssetInstance* instance = connected.get();
    if (connected) connectedInstances.push_back(std::move(connected));
    AddJsonElement(connections.get(), NewJsonString(WriteAsset(instance).value()));
  }
  AddJsonFixedMember(entry, "connections", std::move(connections));
}

JsonPtr MaterialJsonExporter::BuildDocumentTree() {
  JsonPtr root = NewJsonObject();
  AddJsonFixedMember(root.get(), "version", NewJsonNumber(2));
  cJSON* userAssetArray = AddJsonFixedMember(root.get(), "userassets", NewJsonArray());
  for (const PlatformUTF8String& id : userAssets) AddJsonElement(userAssetArray, NewJsonString(id.value()));
  cJSON* materials = AddJsonFixedMember(root.get(), "materials", NewJsonObject());
  // The map orders ids as strings, so "10" comes before "2".
  for (auto& material : materialObjects) AddJsonMember(materials, material.first.value(), std::move(material.second));
  materialObjects.clear();
  materialIds.clear();
  return root;
}

MaterialJsonExporter::Document MaterialJsonExporter::BuildDocument() {
  Document document;
  JsonPtr root = BuildDocumentTree();
  document.text = PrintJsonDocument(root.get());
  root.reset();
  document.files = fileRecords.SortedRecords();
  return document;
}

}  // namespace Norva
