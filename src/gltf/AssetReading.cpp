/*
 * Copies a live asset instance into plain records, so that the texts and numbers can be used
 * without asking the host again. ReadAsset starts one Reader per call; its Read recurses through
 * connected instances and leaves each visible property's values to ReadProperty. The whole
 * recursion shares the Reader's tables, held references and scratch string. The lookups at the
 * end, Selected, Find and Connected, work on the finished records alone.
 */
#include "gltf/AssetReading.h"

#include <unordered_map>
#include <unordered_set>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "assetapi/PropertyNames.h"

namespace Norva {
namespace gltf {

namespace assets = corvane::platform::assets;

namespace {

// As deep as a blob is read: a chain longer than this was refused on the
// way in, so the bound only guards against a host that does not.
constexpr int kDepthLimit = 64;
// A starting capacity, not a limit: an asset with more properties makes the vector grow.
constexpr std::size_t kTypicalPropertyCount = 32;

// Null when the property has no value or one of another class than its type code suggests;
// ReadProperty then leaves the values empty instead of failing.
template <class View>
const View* ViewOf(const assets::IProperty& property) {
  return dynamic_cast<const View*>(property.getValue());
}

// The string emptied (keeping its room) for a getter to fill: a getter that
// fails must leave it empty, not holding the text read before. One such
// string serves a whole read, where a string per text cost an allocation
// each.
PlatformUTF8String& Emptied(PlatformUTF8String& text) {
  text.assignUtf8("", 0);
  return text;
}

// Sorts values by type: texts, URIs and UUIDs go to texts; booleans, integers, scalars and choices
// to numbers; colours to colors. Other types, textures and references among them, get only name,
// type and flags here; Reader::Read adds their connections.
void ReadProperty(const assets::IProperty& property, PlatformUTF8String& scratch, PropertyRecord& record) {
  property.getName(Emptied(scratch));
  record.name = scratch.string();
  record.type = property.getType();
  record.flags = property.getFlags();
  switch (record.type) {
    case assets::kPropertyText:
    case assets::kPropertyTextFurther:
      if (const auto* strings = ViewOf<assets::IStringValue>(property)) {
        for (unsigned int index = 0; index < strings->getCount(); ++index) {
          strings->getString(Emptied(scratch), index);
          record.texts.push_back(scratch.string());
        }
      }
      break;
    case assets::kPropertyUri:
      if (const auto* uris = ViewOf<assets::IUriValue>(property)) {
        for (unsigned int index = 0; index < uris->getCount(); ++index) {
          uris->getUri(Emptied(scratch), index);
          record.texts.push_back(scratch.string());
        }
      }
      break;
    case assets::kPropertyUuid:
      if (const auto* uuids = ViewOf<assets::IUuidValue>(property)) {
        for (unsigned int index = 0; index < uuids->getCount(); ++index) {
          uuids->getUuid(Emptied(scratch), index);
          record.texts.push_back(scratch.string());
        }
      }
      break;
    case assets::kPropertyBoolean:
      if (const auto* booleans = ViewOf<assets::IBooleanValue>(property)) {
        for (unsigned int index = 0; index < booleans->getCount(); ++index) {
          record.numbers.push_back(booleans->getBoolean(index) ? 1.0 : 0.0);
        }
      }
      break;
    case assets::kPropertyInteger:
      if (const auto* integers = ViewOf<assets::IIntegerValue>(property)) {
        for (unsigned int index = 0; index < integers->getCount(); ++index) {
          record.numbers.push_back(integers->getInteger(index));
        }
      }
      break;
    case assets::kPropertyScalar:
      if (const auto* scalars = ViewOf<assets::IScalarValue>(property)) {
        for (unsigned int index = 0; index < scalars->getCount(); ++index) {
          record.numbers.push_back(scalars->getScalar(index));
        }
        record.unit = scalars->getUnit();
        if (const assets::IScalarRange* range = scalars->getRange()) {
          if (range->hasMinimum()) record.minimum = range->getMinimum();
          if (range->hasMaximum()) record.maximum = range->getMaximum();
        }
      }
      break;
    case assets::kPropertyColor:
      if (const auto* colors = ViewOf<assets::IColorValue>(property)) {
        for (unsigned int index = 0; index < colors->getCount(); ++index) {
          // Opaque black stands for whatever components getColor leaves unwritten.
          std::array<double, 4> color{0.0, 0.0, 0.0, 1.0};
          colors->getColor(color[0], color[1], color[2], color[3], index);
          record.colors.push_back(color);
        }
      }
      break;
    case assets::kPropertyChoiceList:
      if (const auto* choices = ViewOf<assets::IChoiceListValue>(property)) {
        for (unsigned int index = 0; index < choices->getCount(); ++index) {
          record.numbers.push_back(choices->getSelection(index));
        }
        if (const assets::IChoiceList* list = choices->getChoiceList()) {
          for (int entry = 0; entry < list->getEntryCount(); ++entry) {
            // A null entry is still stored, as an empty name, because numbers holds positions in
            // this list. With entries A, null, C, selection 2 must still find C.
            Emptied(scratch);
            if (const assets::IChoiceEntry* item = list->getEntry(entry)) item->getName(scratch);
            record.entries.push_back(scratch.string());
          }
        }
      }
      break;
    default:
      break;
  }
}

// An empty answer means not found, which Read turns into imageProblem. An absolute path comes back
// as written, without a check that the file exists.
std::string ResolveImagePath(const std::string& uri) {
  if (uri.empty() || IsAbsoluteAssetPath(uri)) return uri;
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  if (manager == nullptr || manager->getSettings() == nullptr) return std::string();
  PlatformUTF8String fullPath;
  manager->getSettings()->resolveFilePath(PlatformUTF8String(uri), fullPath);
  return fullPath.string();
}

// The state of one walk. Instances are known by address alone, so a Reader must not outlive the
// walk it was made for.
class Reader {
 public:
  // The root has depth 0, so depth 64 is still read and 65 answers null. That refusal is not
  // stored: an instance too deep on one path can still be read when a shorter one reaches it.
  std::shared_ptr<AssetRecord> Read(const assets::IAssetInstance* instance, int depth) {
    if (instance == nullptr || depth > kDepthLimit) return nullptr;
    auto known = records_.find(instance);
    // A cycle back to an instance still being read is not followed: records
    // own what they connect to, and a cycle of owners would never end.
    if (known != records_.end()) return open_.count(instance) != 0 ? nullptr : known->second;
    AssetDefinitionPtr definition(instance->getAssetDefinition());
    if (!definition) return nullptr;

    auto record = std::make_shared<AssetRecord>();
    // Entered in both tables before the properties are read, since the recursion may lead back
    // here. If A connects to B and B to A, B's link finds A open and is dropped; once A is closed,
    // further links to it share its record.
    records_.emplace(instance, record);
    open_.insert(instance);
    definition->getId(Emptied(scratch_));
    record->id = scratch_.string();
    if (const assets::ISchemaDefinition* schema = instance->getDefinition()) {
      schema->getSchemaName(Emptied(scratch_));
      record->schema = scratch_.string();
      schema->getAssetType(Emptied(scratch_));
      record->type = scratch_.string();
    }
    for (unsigned int index = 0; index < definition->getKeywordCount(); ++index) {
      definition->getKeyword(index, Emptied(scratch_), defaultLocale_);
      record->keywords.push_back(scratch_.string());
    }
    for (unsigned int index = 0; index < definition->getCategoryCount(); ++index) {
      definition->getCategory(index, Emptied(scratch_), defaultLocale_);
      record->categories.push_back(scratch_.string());
    }
    // Let go before the walk; otherwise every level of the recursion would keep its definition
    // until the levels below it were done.
    definition.reset();

    // A material or bitmap has a few dozen properties: one allocation, where
    // growing one by one moved every record again and again.
    record->properties.reserve(kTypicalPropertyCount);
    IteratorPtr iterator = MakePropertyIterator(instance, 0);
    for (; iterator && iterator->isValid(); iterator->next()) {
      const assets::IProperty* property = iterator->current();
      if (property == nullptr || (property->getFlags() & assets::kFlagHidden) != 0) continue;
      record->properties.emplace_back();
      // This reference survives the recursion: a nested Read appends to its own record's
      // properties, and this vector grows only in the next round.
      PropertyRecord& entry = record->properties.back();
      ReadProperty(*property, scratch_, entry);
      if ((entry.type == assets::kPropertyTexture || entry.type == assets::kPropertyReference) &&
          property->isConnected()) {
        for (unsigned int index = 0; index < property->getConnectedInstanceCount(); ++index) {
          ConstInstancePtr connected(property->getConnectedInstance(index));
          // Kept until the walk ends, so that no address is met twice for
          // two instances.
          std::shared_ptr<AssetRecord> child = Read(connected.get(), depth + 1);
          // Moved only after Read has used the pointer, and kept even when no child came back.
          if (connected) held_.push_back(std::move(connected));
          // Null children are left out, so connections can be shorter than the property's count of
          // connected instances.
          if (child) entry.connections.push_back(child);
        }
      }
    }

    // Decided by the property, not the asset's type. Exactly one of imagePath and imageProblem is
    // filled here; a record without this property, or with it hidden, gets neither.
    if (const PropertyRecord* bitmap = record->Find(propertynames::kBitmapFile)) {
      const std::string uri = bitmap->texts.empty() ? std::string() : bitmap->texts.front();
      if (uri.empty()) {
        record->imageProblem = "the bitmap names no file";
      } else {
        record->imagePath = ResolveImagePath(uri);
        if (record->imagePath.empty()) record->imageProblem = "\"" + uri + "\" is not found in the library's folders";
      }
    }
    open_.erase(instance);
    return record;
  }

 private:
  std::unordered_map<const assets::IAssetInstance*, std::shared_ptr<AssetRecord>> records_;
  // The instances whose Read is still running, each of them also in records_.
  std::unordered_set<const assets::IAssetInstance*> open_;
  std::vector<ConstInstancePtr> held_;
  // Shared by all levels: each text is copied into a record before the next getter or nested Read
  // overwrites it.
  PlatformUTF8String scratch_;
  const PlatformUTF8String defaultLocale_;
};

}  // namespace

// The name of the first selection. With three entries, 2 gives the last one; 3, a negative number
// or no selection gives an empty string.
std::string PropertyRecord::Selected() const {
  if (numbers.empty()) return std::string();
  const double selection = numbers.front();
  if (selection < 0 || selection >= static_cast<double>(entries.size())) return std::string();
  return entries[static_cast<std::size_t>(selection)];
}

// The first of several properties with one name wins. The pointer leads into properties and is
// valid only until that vector changes.
const PropertyRecord* AssetRecord::Find(const std::string& name) const {
  for (const PropertyRecord& property : properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

PropertyRecord* AssetRecord::Find(const std::string& name) {
  for (PropertyRecord& property : properties) {
    if (property.name == name) return &property;
  }
  return nullptr;
}

// Only the first connection is answered, and the record keeps owning it: the pointer must not
// outlive the record.
const AssetRecord* AssetRecord::Connected(const std::string& name) const {
  const PropertyRecord* property = Find(name);
  if (property == nullptr || property->connections.empty()) return nullptr;
  return property->connections.front().get();
}

bool IsAbsoluteAssetPath(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

// The Reader's held references end with this call, while the records live on with the caller.
std::shared_ptr<AssetRecord> ReadAsset(const assets::IAssetInstance* instance) {
  Reader reader;
  return reader.Read(instance, 0);
}

}  // namespace gltf
}  // namespace Norva
