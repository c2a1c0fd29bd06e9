// Schema definitions, ranges, choice lists and the value objects of the host
// asset model.
#include <cmath>
#include <utility>

#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// The length is passed along, so it does not depend on a terminating zero.
void AssignUtf8(IString& target, const std::string& text) { target.assignUtf8(text.data(), text.size()); }

// ---------------------------------------------------------------------------

SchemaDefinition::SchemaDefinition(std::string schemaName, std::string assetType)
    : schemaName_(std::move(schemaName)), assetType_(std::move(assetType)) {}
SchemaDefinition::~SchemaDefinition() = default;

bool SchemaDefinition::getSchemaName(IString& name) const {
  AssignUtf8(name, schemaName_);
  return true;
}

bool SchemaDefinition::getAssetType(IString& type) const {
  AssignUtf8(type, assetType_);
  return true;
}

// ---------------------------------------------------------------------------

ScalarRange::ScalarRange(bool hasMinimum, double minimum, bool hasMaximum, double maximum)
    : hasMinimum_(hasMinimum), minimum_(minimum), hasMaximum_(hasMaximum), maximum_(maximum) {}
ScalarRange::~ScalarRange() = default;

// Both limits are inclusive: Between(0, 1) contains 0 and 1. Nothing swaps limits given in the
// wrong order, so Between(1, 0) contains no value at all.
std::shared_ptr<const ScalarRange> ScalarRange::Between(double minimum, double maximum) {
  return std::make_shared<ScalarRange>(true, minimum, true, maximum);
}
// The 0.0 merely fills the unused maximum; contains() skips it because its flag is false.
std::shared_ptr<const ScalarRange> ScalarRange::AtLeast(double minimum) {
  return std::make_shared<ScalarRange>(true, minimum, false, 0.0);
}
std::shared_ptr<const ScalarRange> ScalarRange::AtMost(double maximum) {
  return std::make_shared<ScalarRange>(false, 0.0, true, maximum);
}

bool ScalarRange::contains(double value) const {
  // Written so that NaN fails every comparison and is never accepted.
  if (std::isnan(value)) return false;
  // Each limit counts only when its flag is set. AtLeast(0) therefore accepts positive infinity,
  // and a range with neither flag accepts anything but NaN.
  if (hasMinimum_ && !(value >= minimum_)) return false;
  if (hasMaximum_ && !(value <= maximum_)) return false;
  return true;
}

// ---------------------------------------------------------------------------

ChoiceEntry::ChoiceEntry(std::string name) : name_(std::move(name)) {}
ChoiceEntry::~ChoiceEntry() = default;

bool ChoiceEntry::getName(IString& name) const {
  AssignUtf8(name, name_);
  return true;
}

// The order of the names fixes the index of each entry, which is what a ChoiceListValue stores.
// Reordering them would change the meaning of stored selections. Duplicate names are kept.
ChoiceList::ChoiceList(const std::vector<std::string>& entryNames) {
  entries_.reserve(entryNames.size());
  for (const std::string& name : entryNames) entries_.emplace_back(name);
}
ChoiceList::~ChoiceList() = default;

int ChoiceList::getEntryCount() const { return static_cast<int>(entries_.size()); }

// The pointer leads into the list's own storage: it is valid as long as the list lives and must
// not be deleted by the caller. An index outside the list, negative ones included, gives null.
const IChoiceEntry* ChoiceList::getEntry(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(index)];
}

// Compares exactly, case included, and gives the first match when a name occurs twice. Check for
// -1 before passing the result to setSelection(), which accepts -1 as "nothing selected".
int ChoiceList::indexOf(const std::string& entryName) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name() == entryName) return static_cast<int>(i);
  }
  return -1;
}

// Copies in index order, so position i here matches getEntry(i).
std::vector<std::string> ChoiceList::entryNames() const {
  std::vector<std::string> names;
  names.reserve(entries_.size());
  for (const ChoiceEntry& entry : entries_) names.push_back(entry.name());
  return names;
}

// ---------------------------------------------------------------------------
// Values. Every accessor checks its index against the stored entries first;
// values never grow through the API.

namespace {

// The index is unsigned, so a negative number passed by a caller arrives as a very large one and
// is refused. An empty list refuses index 0 as well.
template <typename T>
bool InRange(const std::vector<T>& values, unsigned int index) {
  return index < values.size();
}

// On a bad index the target text is left untouched, so callers must look at the result before
// using it.
bool GetText(const std::vector<std::string>& values, IString& text, unsigned int index) {
  if (!InRange(values, index)) return false;
  AssignUtf8(text, values[index]);
  return true;
}

// Overwrites an existing entry and never appends. The text is stored without any check of its
// form, and this holds for URIs and UUIDs too, which share this helper.
bool SetText(std::vector<std::string>& values, const IString& text, unsigned int index) {
  if (!InRange(values, index)) return false;
  values[index] = text.toUtf8();
  return true;
}

}  // namespace

Value::~Value() = default;

TextValue::TextValue(std::vector<std::string> values) : values_(std::move(values)) {}
TextValue::~TextValue() = default;
unsigned int TextValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
bool TextValue::getString(IString& text, unsigned int index) const { return GetText(values_, text, index); }
bool TextValue::setString(const IString& text, unsigned int index) { return SetText(values_, text, index); }
// The copy gets its own strings, so a later setString() on one does not show in the other.
std::unique_ptr<Value> TextValue::clone() const { return std::make_unique<TextValue>(values_); }

UriValue::UriValue(std::vector<std::string> values) : values_(std::move(values)) {}
UriValue::~UriValue() = default;
unsigned int UriValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
// The URI accessors and the string accessors read and write the same entries; a value set through
// one pair is seen through the other.
bool UriValue::getUri(IString& uri, unsigned int index) const { return GetText(values_, uri, index); }
bool UriValue::setUri(const IString& uri, unsigned int index) { return SetText(values_, uri, index); }
bool UriValue::getString(IString& text, unsigned int index) const { return GetText(values_, text, index); }
bool UriValue::setString(const IString& text, unsigned int index) { return SetText(values_, text, index); }
std::unique_ptr<Value> UriValue::clone() const { return std::make_unique<UriValue>(values_); }

UuidValue::UuidValue(std::vector<std::string> values) : values_(std::move(values)) {}
UuidValue::~UuidValue() = default;
unsigned int UuidValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
bool UuidValue::getUuid(IString& uuid, unsigned int index) const { return GetText(values_, uuid, index); }
bool UuidValue::getString(IString& text, unsigned int index) const { return GetText(values_, text, index); }
// Stores whatever text it is given; whether it has the form of a UUID is for the caller to make
// sure.
bool UuidValue::setString(const IString& text, unsigned int index) { return SetText(values_, text, index); }
std::unique_ptr<Value> UuidValue::clone() const { return std::make_unique<UuidValue>(values_); }

BooleanValue::BooleanValue(std::vector<bool> values) : values_(std::move(values)) {}
BooleanValue::~BooleanValue() = default;
unsigned int BooleanValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
// An index past the end reads as false, just like a stored false. With one entry holding true,
// index 0 gives true and index 1 gives false; getCount() tells the cases apart.
bool BooleanValue::getBoolean(unsigned int index) const { return InRange(values_, index) && values_[index]; }
bool BooleanValue::setBoolean(bool value, unsigned int index) {
  if (!InRange(values_, index)) return false;
  values_[index] = value;
  return true;
}
std::unique_ptr<Value> BooleanValue::clone() const { return std::make_unique<BooleanValue>(values_); }

IntegerValue::IntegerValue(std::vector<std::int32_t> values) : values_(std::move(values)) {}
IntegerValue::~IntegerValue() = default;
unsigned int IntegerValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
// Zero stands for a bad index as well as for a stored 0, so compare with getCount() where the
// difference matters.
std::int32_t IntegerValue::getInteger(unsigned int index) const {
  return InRange(values_, index) ? values_[index] : 0;
}
bool IntegerValue::setInteger(std::int32_t value, unsigned int index) {
  if (!InRange(values_, index)) return false;
  values_[index] = value;
  return true;
}
std::unique_ptr<Value> IntegerValue::clone() const { return std::make_unique<IntegerValue>(values_); }

// The range may be null. It limits later changes through setScalar(), not the values passed in
// here.
ScalarValue::ScalarValue(std::vector<double> values, int unit, std::shared_ptr<const ScalarRange> range)
    : values_(std::move(values)), unit_(unit), range_(std::move(range)) {}
ScalarValue::~ScalarValue() = default;
unsigned int ScalarValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
// The 0.0 for a bad index is not checked against the range and may lie outside it.
double ScalarValue::getScalar(unsigned int index) const { return InRange(values_, index) ? values_[index] : 0.0; }
bool ScalarValue::setScalar(double value, unsigned int index) {
  if (!InRange(values_, index)) return false;
  // With a range of 0 to 1, setting 1.5 returns false and the old value stays. NaN is refused by
  // any range, but is stored when there is none.
  if (range_ && !range_->contains(value)) return false;
  values_[index] = value;
  return true;
}
// The numbers are copied while the range is shared, which works because it is held as const.
std::unique_ptr<Value> ScalarValue::clone() const { return std::make_unique<ScalarValue>(values_, unit_, range_); }

ColorValue::ColorValue(std::vector<Rgba> values) : values_(std::move(values)) {}
ColorValue::~ColorValue() = default;
unsigned int ColorValue::getCount() const { return static_cast<unsigned int>(values_.size()); }
// Either all four channels are written or, on a bad index, none of them.
bool ColorValue::getColor(double& red, double& green, double& blue, double& alpha, unsigned int index) const {
  if (!InRange(values_, index)) return false;
  const Rgba& color = values_[index];
  red = color[0];
  green = color[1];
  blue = color[2];
  alpha = color[3];
  return true;
}
// Replaces the four channels together, in the order getColor() reads them. They are stored as
// given, without clamping.
bool ColorValue::setColor(double red, double green, double blue, double alpha, unsigned int index) {
  if (!InRange(values_, index)) return false;
  values_[index] = Rgba{red, green, blue, alpha};
  return true;
}
std::unique_ptr<Value> ColorValue::clone() const { return std::make_unique<ColorValue>(values_); }

ChoiceListValue::ChoiceListValue(std::vector<std::int32_t> selections, std::shared_ptr<const ChoiceList> list)
    : selections_(std::move(selections)), list_(std::move(list)) {}
ChoiceListValue::~ChoiceListValue() = default;
unsigned int ChoiceListValue::getCount() const { return static_cast<unsigned int>(selections_.size()); }
// A bad index gives -1, the same answer as an entry with nothing selected.
std::int32_t ChoiceListValue::getSelection(unsigned int index) const {
  return InRange(selections_, index) ? selections_[index] : -1;
}
bool ChoiceListValue::setSelection(std::int32_t entry, unsigned int index) {
  if (!InRange(selections_, index)) return false;
  // -1 is let through since it means no selection. For a list of three entries, -1 to 2 are
  // accepted, and -2 and 3 are refused.
  if (entry < -1) return false;
  // Without a list there is no upper limit, and any index from -1 up is stored.
  if (list_ && entry >= list_->getEntryCount()) return false;
  selections_[index] = entry;
  return true;
}
// Selections are copied and the list is shared, so the indices in both values keep referring to
// the same entries.
std::unique_ptr<Value> ChoiceListValue::clone() const {
  return std::make_unique<ChoiceListValue>(selections_, list_);
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
