// Properties of the host asset model, their connections and the factories of
// each kind.
#include <utility>

#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// A null value is allowed: the texture, reference and untyped factories below pass one, and
// clone() copes with it.
Property::Property(std::string name, int type, unsigned int flags, std::unique_ptr<Value> value)
    : name_(std::move(name)), type_(type), flags_(flags), value_(std::move(value)) {}

Property::~Property() { dropConnections(); }

// The value is copied deeply, but connected instances are shared: both properties then point at
// the same ones, each holding a reference of its own. Which instance owns the original is not
// copied here.
std::unique_ptr<Property> Property::clone() const {
  auto copy = std::make_unique<Property>(name_, type_, flags_, value_ ? value_->clone() : nullptr);
  copy->connectedFlag_ = connectedFlag_;
  copy->connections_.reserve(connections_.size());
  for (const Connection& connection : connections_) {
    // One reference for each copied entry, because the copy's destructor releases each entry
    // again. Without it the second of the two properties to go would release an instance once too
    // often. Entries without an instance are copied as they are.
    if (connection.instance) connection.instance->addReference();
    copy->connections_.push_back(connection);
  }
  return copy;
}

bool Property::getName(IString& name) const {
  AssignUtf8(name, name_);
  return true;
}

// Null and the owner are refused with the list unchanged. Duplicates are accepted: connecting the
// same instance twice makes two entries holding two references.
bool Property::connectAsset(IAssetInstance* instance) {
  // An instance holding itself would never be released.
  if (!instance || instance == owner_) return false;
  addConnection(instance);
  return true;
}

// Entries without an instance count too, so a caller walking the indices must expect null from
// getConnectedInstance() below this count.
unsigned int Property::getConnectedInstanceCount() const { return static_cast<unsigned int>(connections_.size()); }

IAssetInstance* Property::getConnectedInstance(unsigned int index) const {
  if (index >= connections_.size()) return nullptr;
  IAssetInstance* instance = connections_[index].instance;
  // The caller gets a reference of its own and must release it. That keeps the instance usable
  // even if the connection is cleared in the meantime.
  if (instance) instance->addReference();
  return instance;
}

void Property::addConnection(IAssetInstance* instance) {
  Instance::NoteConnectionAdded(owner_);
  Connection connection;
  connection.instance = instance;
  connections_.push_back(connection);
  if (instance) instance->addReference();
}

void Property::addUnresolvedConnection(const UnresolvedReference& reference) {
  Instance::NoteConnectionAdded(owner_);
  Connection connection;
  connection.unresolved = true;
  connection.reference = reference;
  connections_.push_back(std::move(connection));
}

void Property::resolveConnection(std::size_t index, IAssetInstance* instance) {
  if (index >= connections_.size() || !instance) return;
  Instance::NoteConnectionAdded(owner_);
  Connection& connection = connections_[index];
  // Take the new reference before dropping the old one: they may be the same
  // instance.
  instance->addReference();
  IAssetInstance* previous = connection.instance;
  connection.instance = instance;
  connection.unresolved = false;
  connection.reference = UnresolvedReference();
  if (previous) previous->release();
}

void Property::clearConnections() {
  if (!connections_.empty()) Instance::NoteConnectionAdded(owner_);
  dropConnections();
}

void Property::dropConnections() {
  // Releasing may end instances whose own properties release further ones;
  // the list is emptied first so that nothing below sees it half cleared.
  std::vector<Connection> dropped;
  dropped.swap(connections_);
  for (const Connection& connection : dropped) {
    if (connection.instance) connection.instance->release();
  }
}

// ---------------------------------------------------------------------------

namespace {

std::unique_ptr<Property> Make(const std::string& name, int type, unsigned int flags, std::unique_ptr<Value> value) {
  return std::make_unique<Property>(name, type, flags, std::move(value));
}

}  // namespace

// The factories pair a type code with the value class that goes with it. The number of values
// given here is final, as the setters replace entries but add none.
std::unique_ptr<Property> MakeTextProperty(const std::string& name, std::vector<std::string> values,
                                           unsigned int flags) {
  return Make(name, kPropertyText, flags, std::make_unique<TextValue>(std::move(values)));
}

// Held exactly like plain text; just the type code differs. The table in PropertyTypes.cpp stores
// pointers to the string factories, so their parameter lists must stay alike.
std::unique_ptr<Property> MakeFurtherTextProperty(const std::string& name, std::vector<std::string> values,
                                                  unsigned int flags) {
  return Make(name, kPropertyTextFurther, flags, std::make_unique<TextValue>(std::move(values)));
}

std::unique_ptr<Property> MakeUriProperty(const std::string& name, std::vector<std::string> values,
                                          unsigned int flags) {
  return Make(name, kPropertyUri, flags, std::make_unique<UriValue>(std::move(values)));
}

std::unique_ptr<Property> MakeBooleanProperty(const std::string& name, std::vector<bool> values,
                                              unsigned int flags) {
  return Make(name, kPropertyBoolean, flags, std::make_unique<BooleanValue>(std::move(values)));
}

std::unique_ptr<Property> MakeIntegerProperty(const std::string& name, std::vector<std::int32_t> values,
                                              unsigned int flags) {
  return Make(name, kPropertyInteger, flags, std::make_unique<IntegerValue>(std::move(values)));
}

// A null range means no limits. The initial values are not checked against the range: with 0 to 1,
// an initial 2.0 is kept, while a later setScalar(2.0) is refused.
std::unique_ptr<Property> MakeScalarProperty(const std::string& name, std::vector<double> values, int unit,
                                             std::shared_ptr<const ScalarRange> range, unsigned int flags) {
  return Make(name, kPropertyScalar, flags, std::make_unique<ScalarValue>(std::move(values), unit, std::move(range)));
}

std::unique_ptr<Property> MakeColorProperty(const std::string& name, std::vector<Rgba> values, unsigned int flags) {
  return Make(name, kPropertyColor, flags, std::make_unique<ColorValue>(std::move(values)));
}

// No value object, so callers must check the value for null; what a texture refers to is held in
// its connections.
std::unique_ptr<Property> MakeTextureProperty(const std::string& name, unsigned int flags) {
  return Make(name, kPropertyTexture, flags, nullptr);
}

std::unique_ptr<Property> MakeReferenceProperty(const std::string& name, unsigned int flags) {
  return Make(name, kPropertyReference, flags, nullptr);
}

// Selections are zero-based indices into the list, with -1 for none. The list is shared with the
// caller, not copied.
std::unique_ptr<Property> MakeChoiceListProperty(const std::string& name, std::shared_ptr<const ChoiceList> list,
                                                 std::vector<std::int32_t> selections, unsigned int flags) {
  return Make(name, kPropertyChoiceList, flags,
              std::make_unique<ChoiceListValue>(std::move(selections), std::move(list)));
}

std::unique_ptr<Property> MakeUuidProperty(const std::string& name, std::vector<std::string> values,
                                           unsigned int flags) {
  return Make(name, kPropertyUuid, flags, std::make_unique<UuidValue>(std::move(values)));
}

// The code is stored as given and the value stays null, even for a code that another factory here
// would pair with a value.
std::unique_ptr<Property> MakeUntypedProperty(const std::string& name, int typeCode, unsigned int flags) {
  return Make(name, typeCode, flags, nullptr);
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
