// Asset definitions of the host asset model: identity, keywords, categories
// and the default properties that new instances copy.
#include <memory>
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

void AssetDefinition::addReference() const { ++references_; }

void AssetDefinition::release() const {
  if (--references_ == 0) delete this;
}

void AssetDefinition::addKeyword(const std::string& keyword) { keywords_.push_back(LocalizedText{keyword, {}}); }
void AssetDefinition::addKeyword(const LocalizedText& keyword) { keywords_.push_back(keyword); }
void AssetDefinition::addCategory(const std::string& category) { categories_.push_back(LocalizedText{category, {}}); }
void AssetDefinition::addCategory(const LocalizedText& category) { categories_.push_back(category); }

void AssetDefinition::addDefaultProperty(std::unique_ptr<Property> property) {
  if (property) defaults_.push_back(std::move(property));
}

Instance* AssetDefinition::instantiate() const {
  // Owned while the defaults are copied in: a copy that runs out of memory
  // must not leave the half-made instance behind.
  std::unique_ptr<Instance, Releaser> instance(Instance::Create(schema_, this));
  for (const auto& property : defaults_) instance->addProperty(property->clone());
  return instance.release();
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
