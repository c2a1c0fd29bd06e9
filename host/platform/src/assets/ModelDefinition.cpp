// Asset definitions of the host asset model: identity, keywords, categories
// and the default properties that new instances copy.
#include <unordered_map>
#include <utility>

#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

// The translation for `locale`, or the default text when there is none.
const std::string& TextFor(const LocalizedText& text, const IString& locale) {
  if (locale.isEmpty()) return text.text;
  const std::string wanted = locale.toUtf8();
  for (const auto& translation : text.translations) {
    if (translation.first == wanted) return translation.second;
  }
  return text.text;
}

bool GetLocalized(const std::vector<LocalizedText>& texts, unsigned int index, IString& out, const IString& locale) {
  if (index >= texts.size()) return false;
  AssignUtf8(out, TextFor(texts[index], locale));
  return true;
}

}  // namespace

AssetDefinition* AssetDefinition::Create(std::string id, std::string libraryId,
                                         std::shared_ptr<const SchemaDefinition> schema) {
  return new AssetDefinition(std::move(id), std::move(libraryId), std::move(schema));
}

AssetDefinition::AssetDefinition(std::string id, std::string libraryId,
                                 std::shared_ptr<const SchemaDefinition> schema)
    : id_(std::move(id)), libraryId_(std::move(libraryId)), schema_(std::move(schema)) {}

AssetDefinition::~AssetDefinition() = default;

bool AssetDefinition::getId(IString& id) const {
  AssignUtf8(id, id_);
  return true;
}

bool AssetDefinition::getLibraryId(IString& libraryId) const {
  AssignUtf8(libraryId, libraryId_);
  return true;
}

unsigned int AssetDefinition::getKeywordCount() const { return static_cast<unsigned int>(keywords_.size()); }

bool AssetDefinition::getKeyword(unsigned int index, IString& keyword, const IString& locale) const {
  return GetLocalized(keywords_, index, keyword, locale);
}

unsigned int AssetDefinition::getCategoryCount() const { return static_cast<unsigned int>(categories_.size()); }

bool AssetDefinition::getCategory(unsigned int index, IString& category, const IString& locale) const {
  return GetLocalized(categories_, index, category, locale);
}

void AssetDefinition::addReference() const { references_.fetch_add(1, std::memory_order_relaxed); }

void AssetDefinition::release() const {
  // The last release must see every change made through other references
  // before it ends the object.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void AssetDefinition::addKeyword(const std::string& keyword) { keywords_.push_back(LocalizedText{keyword, {}}); }
void AssetDefinition::addKeyword(const LocalizedText& keyword) { keywords_.push_back(keyword); }
void AssetDefinition::addCategory(const std::string& category) { categories_.push_back(LocalizedText{category, {}}); }
void AssetDefinition::addCategory(const LocalizedText& category) { categories_.push_back(category); }

void AssetDefinition::addDefaultProperty(std::unique_ptr<Property> property) {
  if (property) defaults_.push_back(std::move(property));
}

void AssetDefinition::addDefaultConnection(const std::string& name, const AssetDefinition* asset) {
  if (asset == nullptr) return;
  asset->addReference();
  connections_.emplace_back(name, DefinitionReference(const_cast<AssetDefinition*>(asset)));
}

namespace {

// The instances made so far by one instantiate() call, one per definition,
// each held once until the call ends.
using MadeInstances = std::unordered_map<const AssetDefinition*, InstanceReference>;

Instance* InstantiateSharing(const AssetDefinition& definition, MadeInstances& made) {
  InstanceReference& held = made[&definition];  // stays in place while the map grows
  if (held) return held.get();
  held.reset(Instance::Create(definition.schema(), &definition));
  Instance* const instance = held.get();
  if (!definition.instanceVersion().empty()) instance->setVersionGuid(definition.instanceVersion());
  instance->reserveProperties(definition.defaultProperties().size());
  for (const auto& property : definition.defaultProperties()) instance->addProperty(property->clone());
  // Library files are checked to connect acyclically and a few levels deep,
  // so this recursion ends and stays shallow.
  for (const auto& connection : definition.defaultConnections()) {
    Property* property = instance->property(connection.first);
    if (property == nullptr) continue;
    property->addConnection(InstantiateSharing(*connection.second, made));
    property->setConnectedFlag(1);
  }
  return instance;
}

}  // namespace

Instance* AssetDefinition::instantiate() const {
  MadeInstances made;
  Instance* instance = InstantiateSharing(*this, made);
  // The connections hold the others; the caller gets the one reference left.
  made[this].release();
  return instance;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
