// Asset definitions of the host asset model: identity, keywords, categories
// and the default properties that new instances copy.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <typeinfo>
#include <unordered_map>
#include <utility>

#include "PositionIndex.h"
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

// Room for `extra` more elements, grown as push_back grows it, so that
// adding one at a time stays linear. Made first, it lets a failure to
// allocate leave everything as it was.
template <typename Vector>
void MakeRoom(Vector& vector, std::size_t extra) {
  const std::size_t needed = vector.size() + extra;
  if (needed > vector.capacity()) vector.reserve(std::max(needed, 2 * vector.capacity()));
}

bool GetLocalized(const TextList& texts, unsigned int index, IString& out, const IString& locale) {
  if (index >= texts.size()) return false;
  AssignUtf8(out, TextFor(texts[index], locale));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Property definitions, each kept once.

namespace {

bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool SameRange(const ScalarRange* a, const ScalarRange* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  // Bit for bit, so that -0 and 0 stay apart.
  return a->hasMinimum() == b->hasMinimum() && a->hasMaximum() == b->hasMaximum() &&
         SameNumber(a->getMinimum(), b->getMinimum()) && SameNumber(a->getMaximum(), b->getMaximum());
}

bool SameList(const ChoiceList* a, const ChoiceList* b) {
  if (a == b) return true;
  if (a == nullptr || b == nullptr) return false;
  return a->entryNames() == b->entryNames();
}

bool Alike(const PropertyDefinition& a, const PropertyDefinition& b) {
  return a.name == b.name && a.type == b.type && a.flags == b.flags && a.connectedFlag == b.connectedFlag &&
         a.valueClass == b.valueClass && a.unit == b.unit && SameRange(a.range.get(), b.range.get()) &&
         SameList(a.list.get(), b.list.get());
}

// Alike definitions hash alike: ranges and lists only count by whether
// there is one.
std::size_t HashOf(const PropertyDefinition& definition) {
  std::size_t hash = std::hash<std::string>()(definition.name);
  const std::size_t parts[] = {static_cast<std::size_t>(definition.type), definition.flags,
                               static_cast<std::size_t>(definition.connectedFlag),
                               static_cast<std::size_t>(definition.valueClass), static_cast<std::size_t>(definition.unit),
                               definition.range ? 1u : 0u, definition.list ? 1u : 0u};
  for (std::size_t part : parts) hash = hash * 31 + part;
  return hash;
}

std::size_t HashOf(const LocalizedText& text) {
  const std::hash<std::string> hash;
  std::size_t combined = hash(text.text);
  for (const auto& translation : text.translations) {
    combined = (combined * 31 + hash(translation.first)) * 31 + hash(translation.second);
  }
  return combined;
}

bool Alike(const LocalizedText& a, const LocalizedText& b) {
  return a.text == b.text && a.translations == b.translations;
}

}  // namespace

struct PropertyDefinitionTable::Rep {
  std::deque<PropertyDefinition> definitions;  // never moved once added
  hostindex::PositionIndex index;              // positions in `definitions` by HashOf
  std::deque<LocalizedText> texts;
  hostindex::PositionIndex textIndex;

  // The element of `elements` alike to `element`, added when there is none.
  template <typename Element>
  const Element* intern(std::deque<Element>& elements, hostindex::PositionIndex& positions, Element element) {
    const std::size_t hash = HashOf(element);
    const std::size_t known = positions.Find(
        hash, [&elements, &element](std::size_t position) { return Alike(elements[position], element); });
    if (known != hostindex::PositionIndex::kNone) return &elements[known];
    // Room in the index first, so that running out of memory leaves the two alike.
    positions.Reserve(elements.size() + 1);
    elements.push_back(std::move(element));
    positions.Add(hash, elements.size() - 1);
    return &elements.back();
  }
};

PropertyDefinitionTable::PropertyDefinitionTable() : rep_(std::make_unique<Rep>()) {}
PropertyDefinitionTable::~PropertyDefinitionTable() = default;

const PropertyDefinition* PropertyDefinitionTable::intern(PropertyDefinition definition) {
  return rep_->intern(rep_->definitions, rep_->index, std::move(definition));
}

std::size_t PropertyDefinitionTable::size() const { return rep_->definitions.size(); }

const LocalizedText* PropertyDefinitionTable::intern(LocalizedText text) {
  return rep_->intern(rep_->texts, rep_->textIndex, std::move(text));
}

std::size_t PropertyDefinitionTable::textCount() const { return rep_->texts.size(); }

// ---------------------------------------------------------------------------

AssetDefinition* AssetDefinition::Create(std::string id, std::string libraryId,
                                         std::shared_ptr<const SchemaDefinition> schema,
                                         std::shared_ptr<PropertyDefinitionTable> table) {
  return new AssetDefinition(std::move(id), std::move(libraryId), std::move(schema), std::move(table));
}

AssetDefinition::AssetDefinition(std::string id, std::string libraryId,
                                 std::shared_ptr<const SchemaDefinition> schema,
                                 std::shared_ptr<PropertyDefinitionTable> table)
    : id_(std::move(id)),
      libraryId_(std::move(libraryId)),
      schema_(std::move(schema)),
      table_(std::move(table)),
      sharesTexts_(table_ != nullptr) {}

AssetDefinition::~AssetDefinition() = default;

bool AssetDefinition::getId(IString& id) const {
  AssignUtf8(id, id_);
  return true;
}

bool AssetDefinition::getLibraryId(IString& libraryId) const {
  AssignUtf8(libraryId, libraryId_);
  return true;
}

unsigned int AssetDefinition::getKeywordCount() const { return static_cast<unsigned int>(keywordCount_); }

bool AssetDefinition::getKeyword(unsigned int index, IString& keyword, const IString& locale) const {
  return GetLocalized(keywords(), index, keyword, locale);
}

unsigned int AssetDefinition::getCategoryCount() const {
  return static_cast<unsigned int>((sharesTexts_ ? sharedLabels_.size() : ownLabels_.size()) - keywordCount_);
}

TextList AssetDefinition::keywords() const {
  if (sharesTexts_) return TextList(sharedLabels_.data(), keywordCount_);
  return TextList(ownLabels_.data(), keywordCount_);
}

TextList AssetDefinition::categories() const {
  if (sharesTexts_) return TextList(sharedLabels_.data() + keywordCount_, sharedLabels_.size() - keywordCount_);
  return TextList(ownLabels_.data() + keywordCount_, ownLabels_.size() - keywordCount_);
}

bool AssetDefinition::getCategory(unsigned int index, IString& category, const IString& locale) const {
  return GetLocalized(categories(), index, category, locale);
}

void AssetDefinition::addReference() const { references_.fetch_add(1, std::memory_order_relaxed); }

void AssetDefinition::release() const {
  // The last release must see every change made through other references
  // before it ends the object.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

void AssetDefinition::addKeyword(const std::string& keyword) { addKeyword(LocalizedText{keyword, {}}); }

void AssetDefinition::addKeyword(const LocalizedText& keyword) {
  // Keywords come before categories: readers add them first, so this
  // inserts at the end.
  const auto at = static_cast<std::ptrdiff_t>(keywordCount_);
  if (sharesTexts_) {
    // Room first, so that running out of memory leaves the texts as they were.
    MakeRoom(sharedLabels_, 1);
    sharedLabels_.insert(sharedLabels_.begin() + at, table_->intern(keyword));
  } else {
    ownLabels_.insert(ownLabels_.begin() + at, keyword);
  }
  ++keywordCount_;
}

void AssetDefinition::addCategory(const std::string& category) { addCategory(LocalizedText{category, {}}); }

void AssetDefinition::addCategory(const LocalizedText& category) {
  if (sharesTexts_) {
    MakeRoom(sharedLabels_, 1);
    sharedLabels_.push_back(table_->intern(category));
  } else {
    ownLabels_.push_back(category);
  }
}

namespace {

// The class of `value`; false for a value object of a class of its own,
// which is kept whole.
bool ClassOf(const Value* value, ValueClass& valueClass) {
  if (value == nullptr) {
    valueClass = ValueClass::kNone;
    return true;
  }
  const std::type_info& type = typeid(*value);
  if (type == typeid(TextValue)) {
    valueClass = ValueClass::kText;
  } else if (type == typeid(UriValue)) {
    valueClass = ValueClass::kUri;
  } else if (type == typeid(UuidValue)) {
    valueClass = ValueClass::kUuid;
  } else if (type == typeid(BooleanValue)) {
    valueClass = ValueClass::kBoolean;
  } else if (type == typeid(IntegerValue)) {
    valueClass = ValueClass::kInteger;
  } else if (type == typeid(ScalarValue)) {
    valueClass = ValueClass::kScalar;
  } else if (type == typeid(ColorValue)) {
    valueClass = ValueClass::kColor;
  } else if (type == typeid(ChoiceListValue)) {
    valueClass = ValueClass::kChoiceList;
  } else {
    return false;
  }
  return true;
}

// How many numbers and texts the values of `value` take.
void CountValues(ValueClass valueClass, const Value* value, std::size_t& numbers, std::size_t& texts) {
  switch (valueClass) {
    case ValueClass::kNone: break;
    case ValueClass::kText: texts += static_cast<const TextValue*>(value)->values().size(); break;
    case ValueClass::kUri: texts += static_cast<const UriValue*>(value)->values().size(); break;
    case ValueClass::kUuid: texts += static_cast<const UuidValue*>(value)->values().size(); break;
    case ValueClass::kBoolean: numbers += static_cast<const BooleanValue*>(value)->values().size(); break;
    case ValueClass::kInteger: numbers += static_cast<const IntegerValue*>(value)->values().size(); break;
    case ValueClass::kScalar: numbers += static_cast<const ScalarValue*>(value)->values().size(); break;
    case ValueClass::kColor: numbers += 4 * static_cast<const ColorValue*>(value)->values().size(); break;
    case ValueClass::kChoiceList: numbers += static_cast<const ChoiceListValue*>(value)->selections().size(); break;
  }
}

template <typename Number>
std::uint32_t AppendNumbers(std::vector<double>& numbers, const std::vector<Number>& values) {
  numbers.insert(numbers.end(), values.begin(), values.end());
  return static_cast<std::uint32_t>(values.size());
}

std::uint32_t AppendTexts(std::vector<std::string>& texts, std::vector<std::string>& values) {
  texts.insert(texts.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
  return static_cast<std::uint32_t>(values.size());
}

template <typename Number>
std::vector<Number> NumbersOf(const std::vector<double>& numbers, std::size_t first, std::size_t count) {
  std::vector<Number> values;
  values.reserve(count);
  for (std::size_t i = first; i < first + count; ++i) values.push_back(static_cast<Number>(numbers[i]));
  return values;
}

std::vector<std::string> TextsOf(const std::vector<std::string>& texts, std::size_t first, std::size_t count) {
  return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(first),
                                  texts.begin() + static_cast<std::ptrdiff_t>(first + count));
}

}  // namespace

void AssetDefinition::reserveDefaults(const std::vector<std::unique_ptr<Property>>& properties) {
  std::size_t numbers = numbers_.size();
  std::size_t texts = texts_.size();
  for (const auto& property : properties) {
    ValueClass valueClass = ValueClass::kNone;
    if (property && property->connections().empty() && ClassOf(property->value(), valueClass)) {
      CountValues(valueClass, property->value(), numbers, texts);
    }
  }
  MakeRoom(defaults_, properties.size());
  MakeRoom(numbers_, numbers - numbers_.size());
  MakeRoom(texts_, texts - texts_.size());
}

void AssetDefinition::addDefaultProperty(std::unique_ptr<Property> property) {
  if (!property) return;
  // Positions are kept in 32 bits; past that (never in a file of 1 GiB) the
  // rest is kept whole.
  constexpr std::uint64_t kMostValues = 0xFFFFFFFFu;
  ValueClass valueClass = ValueClass::kNone;
  std::size_t numbers = 0;
  std::size_t texts = 0;
  const bool lean = property->connections().empty() && ClassOf(property->value(), valueClass);
  if (lean) CountValues(valueClass, property->value(), numbers, texts);
  const auto sum = [](std::size_t a, std::size_t b) { return std::uint64_t{a} + b; };
  if (!lean || sum(numbers_.size(), numbers) > kMostValues || sum(texts_.size(), texts) > kMostValues ||
      (wholeDefaults_ && sum(wholeDefaults_->size(), 1) > kMostValues)) {
    if (!wholeDefaults_) wholeDefaults_ = std::make_unique<std::vector<std::unique_ptr<Property>>>();
    MakeRoom(defaults_, 1);
    wholeDefaults_->push_back(std::move(property));
    defaults_.push_back(DefaultSlot{nullptr, static_cast<std::uint32_t>(wholeDefaults_->size() - 1), 0});
    return;
  }

  PropertyDefinition definition;
  definition.name = property->name();
  definition.type = property->type();
  definition.flags = property->flags();
  definition.connectedFlag = property->connectedFlag();
  definition.valueClass = valueClass;
  Value* value = property->value();
  if (valueClass == ValueClass::kScalar) {
    const auto* scalar = static_cast<const ScalarValue*>(value);
    definition.unit = scalar->getUnit();
    definition.range = scalar->range();
  } else if (valueClass == ValueClass::kChoiceList) {
    definition.list = static_cast<const ChoiceListValue*>(value)->list();
  }
  // Room first, so that running out of memory leaves the defaults as they were.
  MakeRoom(defaults_, 1);
  MakeRoom(numbers_, numbers);
  MakeRoom(texts_, texts);
  // A definition made without a table makes one with its first default.
  if (!table_) table_ = std::make_shared<PropertyDefinitionTable>();
  const PropertyDefinition* shared = table_->intern(std::move(definition));

  DefaultSlot slot{shared, 0, 0};
  switch (valueClass) {
    case ValueClass::kNone:
      break;
    case ValueClass::kText:
    case ValueClass::kUri:
    case ValueClass::kUuid: {
      slot.first = static_cast<std::uint32_t>(texts_.size());
      std::vector<std::string> values = valueClass == ValueClass::kText  ? static_cast<TextValue*>(value)->values()
                                        : valueClass == ValueClass::kUri ? static_cast<UriValue*>(value)->values()
                                                                         : static_cast<UuidValue*>(value)->values();
      slot.count = AppendTexts(texts_, values);
      break;
    }
    case ValueClass::kBoolean:
      slot.first = static_cast<std::uint32_t>(numbers_.size());
      slot.count = AppendNumbers(numbers_, static_cast<const BooleanValue*>(value)->values());
      break;
    case ValueClass::kInteger:
      slot.first = static_cast<std::uint32_t>(numbers_.size());
      slot.count = AppendNumbers(numbers_, static_cast<const IntegerValue*>(value)->values());
      break;
    case ValueClass::kScalar:
      slot.first = static_cast<std::uint32_t>(numbers_.size());
      slot.count = AppendNumbers(numbers_, static_cast<const ScalarValue*>(value)->values());
      break;
    case ValueClass::kChoiceList:
      slot.first = static_cast<std::uint32_t>(numbers_.size());
      slot.count = AppendNumbers(numbers_, static_cast<const ChoiceListValue*>(value)->selections());
      break;
    case ValueClass::kColor: {
      slot.first = static_cast<std::uint32_t>(numbers_.size());
      const std::vector<Rgba>& colors = static_cast<const ColorValue*>(value)->values();
      for (const Rgba& color : colors) numbers_.insert(numbers_.end(), color.begin(), color.end());
      slot.count = static_cast<std::uint32_t>(colors.size());
      break;
    }
  }
  defaults_.push_back(slot);
}

void AssetDefinition::addDefaultProperties(std::vector<std::unique_ptr<Property>> properties) {
  reserveDefaults(properties);
  for (auto& property : properties) addDefaultProperty(std::move(property));
}

const std::string& AssetDefinition::defaultName(std::size_t position) const {
  const DefaultSlot& slot = defaults_[position];
  return slot.definition != nullptr ? slot.definition->name : (*wholeDefaults_)[slot.first]->name();
}

std::unique_ptr<Property> AssetDefinition::copyDefaultProperty(std::size_t position) const {
  const DefaultSlot& slot = defaults_[position];
  if (slot.definition == nullptr) return (*wholeDefaults_)[slot.first]->clone();
  const PropertyDefinition& definition = *slot.definition;
  std::unique_ptr<Value> value;
  switch (definition.valueClass) {
    case ValueClass::kNone:
      break;
    case ValueClass::kText:
      value = std::make_unique<TextValue>(TextsOf(texts_, slot.first, slot.count));
      break;
    case ValueClass::kUri:
      value = std::make_unique<UriValue>(TextsOf(texts_, slot.first, slot.count));
      break;
    case ValueClass::kUuid:
      value = std::make_unique<UuidValue>(TextsOf(texts_, slot.first, slot.count));
      break;
    case ValueClass::kBoolean: {
      std::vector<bool> values;
      values.reserve(slot.count);
      for (std::size_t i = slot.first; i < slot.first + slot.count; ++i) values.push_back(numbers_[i] != 0.0);
      value = std::make_unique<BooleanValue>(std::move(values));
      break;
    }
    case ValueClass::kInteger:
      value = std::make_unique<IntegerValue>(NumbersOf<std::int32_t>(numbers_, slot.first, slot.count));
      break;
    case ValueClass::kScalar:
      value = std::make_unique<ScalarValue>(NumbersOf<double>(numbers_, slot.first, slot.count), definition.unit,
                                            definition.range);
      break;
    case ValueClass::kChoiceList:
      value = std::make_unique<ChoiceListValue>(NumbersOf<std::int32_t>(numbers_, slot.first, slot.count),
                                                definition.list);
      break;
    case ValueClass::kColor: {
      std::vector<Rgba> colors;
      colors.reserve(slot.count);
      for (std::size_t i = 0; i < slot.count; ++i) {
        const double* color = numbers_.data() + slot.first + 4 * i;
        colors.push_back(Rgba{color[0], color[1], color[2], color[3]});
      }
      value = std::make_unique<ColorValue>(std::move(colors));
      break;
    }
  }
  auto property = std::make_unique<Property>(definition.name, definition.type, definition.flags, std::move(value));
  property->setConnectedFlag(definition.connectedFlag);
  return property;
}

std::vector<std::unique_ptr<Property>> AssetDefinition::copyDefaultProperties() const {
  std::vector<std::unique_ptr<Property>> copies;
  copies.reserve(defaults_.size());
  for (std::size_t i = 0; i < defaults_.size(); ++i) copies.push_back(copyDefaultProperty(i));
  return copies;
}

void AssetDefinition::addDefaultConnection(const std::string& name, const AssetDefinition* asset) {
  for (std::size_t i = 0; i < defaults_.size(); ++i) {
    if (defaultName(i) == name) {
      addDefaultConnection(i, asset);
      return;
    }
  }
}

void AssetDefinition::addDefaultConnection(std::size_t position, const AssetDefinition* asset) {
  if (asset == nullptr || position >= defaults_.size()) return;
  MakeRoom(connections_, 1);
  asset->addReference();
  connections_.push_back(DefaultConnection{position, DefinitionReference(const_cast<AssetDefinition*>(asset))});
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Where the hexadecimal digits of the 8-4-4-4-12 form stand, and its dashes.
constexpr std::size_t kGuidLength = 36;
bool IsDashPlace(std::size_t at) { return at == 8 || at == 13 || at == 18 || at == 23; }

}  // namespace

void AssetDefinition::setInstanceVersion(const std::string& guid) {
  std::array<std::uint8_t, 16> bytes{};
  bool canonical = guid.size() == kGuidLength;
  std::size_t digit = 0;
  for (std::size_t at = 0; canonical && at < guid.size(); ++at) {
    if (IsDashPlace(at)) {
      canonical = guid[at] == '-';
      continue;
    }
    const int value = HexValue(guid[at]);
    canonical = value >= 0;
    if (canonical) bytes[digit / 2] = static_cast<std::uint8_t>(bytes[digit / 2] * 16 + value);
    ++digit;
  }
  if (canonical) {
    versionBytes_ = bytes;
    hasVersionBytes_ = true;
    versionText_.reset();
  } else {
    versionText_ = guid.empty() ? nullptr : std::make_unique<std::string>(guid);
    hasVersionBytes_ = false;
  }
}

std::string AssetDefinition::instanceVersion() const {
  if (!hasVersionBytes_) return versionText_ ? *versionText_ : std::string();
  // Every instance of a library asset takes one: written in place, not
  // appended character by character.
  static const char kDigits[] = "0123456789abcdef";
  std::string text(kGuidLength, '-');
  std::size_t at = 0;
  for (std::size_t i = 0; i < versionBytes_.size(); ++i) {
    if (IsDashPlace(at)) ++at;
    text[at++] = kDigits[versionBytes_[i] >> 4];
    text[at++] = kDigits[versionBytes_[i] & 0xF];
  }
  return text;
}

const std::string& AssetDefinition::defaultConnectionName(std::size_t index) const {
  return defaultName(connections_[index].position);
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
  std::string version = definition.instanceVersion();
  if (!version.empty()) instance->setVersionGuid(version);
  instance->reserveProperties(definition.defaultPropertyCount());
  for (std::size_t i = 0; i < definition.defaultPropertyCount(); ++i) {
    instance->addProperty(definition.copyDefaultProperty(i));
  }
  // Library files are checked to connect acyclically and a few levels deep,
  // so this recursion ends and stays shallow.
  for (std::size_t i = 0; i < definition.defaultConnectionCount(); ++i) {
    Property* property = instance->property(definition.defaultConnectionName(i));
    if (property == nullptr) continue;
    property->addConnection(InstantiateSharing(*definition.defaultConnectionAsset(i), made));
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
