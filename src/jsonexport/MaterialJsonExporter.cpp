#include "jsonexport/MaterialJsonExporter.h"

#include <array>
#include <charconv>
#include <utility>

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

// The sections of "properties", in the order in which they are written.
struct Section {
  int typeCode;
  const char* name;
};
constexpr Section kSections[] = {
    {assets::kPropertyText, "strings"},        {assets::kPropertyUri, "uris"},
    {assets::kPropertyBoolean, "booleans"},    {assets::kPropertyInteger, "integers"},
    {assets::kPropertyScalar, "scalars"},      {assets::kPropertyColor, "colors"},
    {assets::kPropertyTexture, "textures"},    {assets::kPropertyChoiceList, "choicelists"},
    {assets::kPropertyUuid, "uuids"},          {assets::kPropertyReference, "references"},
};
constexpr int kTypeCodeCount = 13;

const char* UnitName(int unitCode) {
  switch (unitCode) {
    case assets::kUnitCodeMeter: return "m";
    case assets::kUnitCodeKilometer: return "km";
    case assets::kUnitCodeCentimeter: return "cm";
    case assets::kUnitCodeMillimeter: return "mm";
    case assets::kUnitCodeInch: return "in";
    case assets::kUnitCodeFoot: return "ft";
    case assets::kUnitCodeYard: return "yard";
    case assets::kUnitCodeMile: return "mi";
    default: return "";
  }
}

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
  std::array<std::vector<IProperty*>, kTypeCodeCount> byType;
  if (iterator) {
    for (; iterator->isValid(); iterator->next()) {
      IProperty* property = iterator->current();
      if (property == nullptr || (property->getFlags() & assets::kFlagHidden) != 0) continue;
      int typeCode = property->getType();
      if (typeCode >= 0 && typeCode < kTypeCodeCount) byType[static_cast<std::size_t>(typeCode)].push_back(property);
    }
  }

  // The properties stay borrowed from the instance through the iterator,
  // which is held until every section is written.
  for (const Section& section : kSections) {
    cJSON* sectionObject = AddJsonFixedMember(properties, section.name, NewJsonObject());
    for (IProperty* property : byType[static_cast<std::size_t>(section.typeCode)]) {
      PlatformUTF8String name;
      property->getName(name);
      cJSON* entry = AddJsonMember(sectionObject, name.value(), NewJsonObject());
      if (property->isConnected()) WriteConnections(*property, entry);
      WriteValues(*property, section.typeCode, entry);
    }
  }
}

void MaterialJsonExporter::WriteValues(IProperty& property, int typeCode, cJSON* entry) {
  if (typeCode == assets::kPropertyTexture || typeCode == assets::kPropertyReference) return;

  if (typeCode == assets::kPropertyScalar) {
    const auto* scalars = ViewOf<assets::IScalarValue>(property);
    AddJsonFixedMember(entry, "units", NewJsonString(scalars != nullptr ? UnitName(scalars->getUnit()) : ""));
    cJSON* values = AddJsonFixedMember(entry, "values", NewJsonArray());
    if (scalars == nullptr) return;
    for (unsigned int index = 0, count = scalars->getCount(); index < count; ++index) {
      AddJsonElement(values, NewJsonNumber(scalars->getScalar(index)));
    }
    return;
  }

  cJSON* values = AddJsonFixedMember(entry, "values", NewJsonArray());
  switch (typeCode) {
    case assets::kPropertyText:
      if (const auto* strings = ViewOf<assets::IStringValue>(property)) {
        for (unsigned int index = 0, count = strings->getCount(); index < count; ++index) {
          PlatformUTF8String text;
          strings->getString(text, index);
          if (!text.isEmpty()) AddJsonElement(values, NewJsonString(text.value()));
        }
      }
      break;
    case assets::kPropertyUri:
      if (const auto* uris = ViewOf<assets::IUriValue>(property)) {
        for (unsigned int index = 0, count = uris->getCount(); index < count; ++index) {
          PlatformUTF8String uri;
          uris->getUri(uri, index);
          if (uri.isEmpty()) continue;
          AddJsonElement(values, NewJsonString(uri.value()));
          if ((property.getFlags() & (assets::kFlagFilePath | assets::kFlagFilePathAlternate)) != 0) {
            fileRecords.AddFileRecord(uri);
          }
          break;
        }
      }
      break;
    case assets::kPropertyBoolean:
      if (const auto* booleans = ViewOf<assets::IBooleanValue>(property)) {
        for (unsigned int index = 0, count = booleans->getCount(); index < count; ++index) {
          AddJsonElement(values, NewJsonBool(booleans->getBoolean(index)));
        }
      }
      break;
    case assets::kPropertyInteger:
      if (const auto* integers = ViewOf<assets::IIntegerValue>(property)) {
        for (unsigned int index = 0, count = integers->getCount(); index < count; ++index) {
          AddJsonElement(values, NewJsonNumber(integers->getInteger(index)));
        }
      }
      break;
    case assets::kPropertyColor:
      if (const auto* colors = ViewOf<assets::IColorValue>(property)) {
        for (unsigned int index = 0, count = colors->getCount(); index < count; ++index) {
          double red = 0.0, green = 0.0, blue = 0.0, alpha = 0.0;
          colors->getColor(red, green, blue, alpha, index);
          cJSON* color = AddJsonElement(values, NewJsonObject());
          AddJsonFixedMember(color, "r", NewJsonNumber(red));
          AddJsonFixedMember(color, "g", NewJsonNumber(green));
          AddJsonFixedMember(color, "b", NewJsonNumber(blue));
          AddJsonFixedMember(color, "a", NewJsonNumber(alpha));
        }
      }
      break;
    case assets::kPropertyChoiceList:
      if (const auto* choices = ViewOf<assets::IChoiceListValue>(property)) {
        for (unsigned int index = 0, count = choices->getCount(); index < count; ++index) {
          AddJsonElement(values, NewJsonNumber(choices->getSelection(index)));
        }
      }
      break;
    case assets::kPropertyUuid:
      if (const auto* uuids = ViewOf<assets::IUuidValue>(property)) {
        for (unsigned int index = 0, count = uuids->getCount(); index < count; ++index) {
          PlatformUTF8String uuid;
          uuids->getUuid(uuid, index);
          AddJsonElement(values, NewJsonString(uuid.value()));
        }
      }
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
