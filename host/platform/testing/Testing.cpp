// Test seams over the host asset model: the manager override, live-object
// count, reference counts, cycle breaking and the instance builder.
#include "corvane/platform/assets/Testing.h"

#include <utility>

#include "assets/Manager.h"
#include "assets/Model.h"
#include "assets/SystemLibraryId.h"

namespace corvane {
namespace platform {
namespace assets {
namespace testing {

// Saves both fields of the current override before replacing it, so overrides can be nested as
// long as they are destroyed in reverse order. Only the pointer is stored here, so the manager
// must outlive the override.
ScopedManagerOverride::ScopedManagerOverride(IAssetLibraryManager* manager)
    : previous_(host::CurrentManagerOverride().manager), previousActive_(host::CurrentManagerOverride().active) {
  // The override is shared state reached by reference. A null manager is still stored as active,
  // which keeps it distinct from having no override.
  host::CurrentManagerOverride() = {manager, true};
}

ScopedManagerOverride::~ScopedManagerOverride() {
  // Puts back the flag along with the pointer, so leaving the outermost scope also restores an
  // inactive state.
  host::CurrentManagerOverride() = {previous_, previousActive_};
}

long LiveObjectCount() { return host::LiveObjects(); }

// An instance that is null or not of the host type gives 0, so 0 alone does not say that an object
// has no references left.
long ReferenceCount(const IAssetInstance* instance) {
  const auto* hosted = dynamic_cast<const host::Instance*>(instance);
  return hosted ? hosted->referenceCount() : 0;
}

// Clears the connections of this instance's own properties and does not walk into the connected
// instances. For two instances that refer to each other, one call is enough to open the loop. The
// caller should hold its own reference, because dropping a cycle's connections may give up the
// last other one while the loop still runs.
void DisconnectAll(IAssetInstance* instance) {
  auto* hosted = dynamic_cast<host::Instance*>(instance);
  if (!hosted) return;
  for (const auto& property : hosted->properties()) {
    property->clearConnections();
    // The flag is kept apart from the connection list, so it has to be reset with it; connect()
    // sets the two together in the same way.
    property->setConnectedFlag(0);
  }
}

// ---------------------------------------------------------------------------

struct InstanceBuilder::Rep {
  // Everything set on the builder waits here until build() turns it into host objects.
  std::string schemaName;
  std::string assetType;
  std::string assetId;
  std::string libraryId = host::kSystemLibraryId;
  std::vector<std::string> keywords;
  std::vector<std::string> categories;
  std::string versionGuid;
  bool withAssetDefinition = true;
  // Owns the properties in the order they were added. The last one is the target of connect().
  std::vector<std::unique_ptr<host::Property>> properties;

  // Rep has no link back to its builder, so the builder is passed in and returned to let the typed
  // methods chain in one line.
  InstanceBuilder& add(InstanceBuilder& builder, std::unique_ptr<host::Property> property) {
    properties.push_back(std::move(property));
    return builder;
  }
};

namespace {

// Derives an asset id by cutting a trailing "Schema": "GlossySchema" gives "Glossy". The match is
// case-sensitive, and a name that is exactly "Schema" stays whole, since cutting it would leave an
// empty id.
std::string DefaultAssetId(const std::string& schemaName) {
  static const std::string kSuffix = "Schema";
  if (schemaName.size() > kSuffix.size() &&
      schemaName.compare(schemaName.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    return schemaName.substr(0, schemaName.size() - kSuffix.size());
  }
  return schemaName;
}

}  // namespace

InstanceBuilder::InstanceBuilder(const std::string& schemaName, const std::string& assetType) : rep_(new Rep) {
  rep_->schemaName = schemaName;
  rep_->assetType = assetType;
  // A default that a later assetId() call replaces.
  rep_->assetId = DefaultAssetId(schemaName);
}

InstanceBuilder::~InstanceBuilder() = default;

InstanceBuilder& InstanceBuilder::assetId(const std::string& id) {
  rep_->assetId = id;
  return *this;
}

InstanceBuilder& InstanceBuilder::libraryId(const std::string& id) {
  rep_->libraryId = id;
  return *this;
}

InstanceBuilder& InstanceBuilder::keyword(const std::string& keyword) {
  // Keywords add up over repeated calls, and duplicates are kept here. Like categories, they reach
  // the result only when an asset definition is built.
  rep_->keywords.push_back(keyword);
  return *this;
}

InstanceBuilder& InstanceBuilder::category(const std::string& category) {
  rep_->categories.push_back(category);
  return *this;
}

InstanceBuilder& InstanceBuilder::versionGuid(const std::string& guid) {
  // An empty guid counts as not set, and build() then leaves the instance's own value alone.
  rep_->versionGuid = guid;
  return *this;
}

InstanceBuilder& InstanceBuilder::withoutAssetDefinition() {
  // With this set, build() gives the instance a null asset, and the asset id, library id, keywords
  // and categories go unused.
  rep_->withAssetDefinition = false;
  return *this;
}

InstanceBuilder& InstanceBuilder::text(const std::string& name, const std::vector<std::string>& values,
                                       unsigned int flags) {
  return rep_->add(*this, host::MakeTextProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::furtherText(const std::string& name, const std::vector<std::string>& values,
                                              unsigned int flags) {
  return rep_->add(*this, host::MakeFurtherTextProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::uri(const std::string& name, const std::vector<std::string>& values,
                                      unsigned int flags) {
  return rep_->add(*this, host::MakeUriProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::boolean(const std::string& name, const std::vector<bool>& values,
                                          unsigned int flags) {
  return rep_->add(*this, host::MakeBooleanProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::integer(const std::string& name, const std::vector<std::int32_t>& values,
                                          unsigned int flags) {
  return rep_->add(*this, host::MakeIntegerProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::scalar(const std::string& name, const std::vector<double>& values, int unit,
                                         unsigned int flags) {
  // The null argument means that no range is attached; scalarInRange() is the variant that passes
  // one.
  return rep_->add(*this, host::MakeScalarProperty(name, values, unit, nullptr, flags));
}

InstanceBuilder& InstanceBuilder::scalarInRange(const std::string& name, double value, bool hasMinimum,
                                                double minimum, bool hasMaximum, double maximum, int unit) {
  // Both limits are handed over even when their flag is false, and the value is passed on without
  // being compared with them.
  auto range = std::make_shared<host::ScalarRange>(hasMinimum, minimum, hasMaximum, maximum);
  return rep_->add(*this, host::MakeScalarProperty(name, {value}, unit, std::move(range)));
}

InstanceBuilder& InstanceBuilder::color(const std::string& name, const std::vector<std::vector<double>>& rgbaValues,
                                        unsigned int flags) {
  std::vector<host::Rgba> colors;
  colors.reserve(rgbaValues.size());
  for (const auto& components : rgbaValues) {
    // Missing components read as 0, a missing alpha as opaque.
    host::Rgba rgba{0.0, 0.0, 0.0, 1.0};
    // Stops at the shorter of the two, so {0.5} becomes {0.5, 0, 0, 1} and a fifth component is
    // ignored.
    for (std::size_t i = 0; i < components.size() && i < rgba.size(); ++i) rgba[i] = components[i];
    colors.push_back(rgba);
  }
  return rep_->add(*this, host::MakeColorProperty(name, std::move(colors), flags));
}

InstanceBuilder& InstanceBuilder::texture(const std::string& name, unsigned int flags) {
  return rep_->add(*this, host::MakeTextureProperty(name, flags));
}

InstanceBuilder& InstanceBuilder::reference(const std::string& name, unsigned int flags) {
  return rep_->add(*this, host::MakeReferenceProperty(name, flags));
}

InstanceBuilder& InstanceBuilder::choiceList(const std::string& name, const std::vector<std::string>& entries,
                                             const std::vector<std::int32_t>& selections, unsigned int flags) {
  // The entries go into a shared list object, while the selections are passed separately and not
  // checked against it here.
  auto list = std::make_shared<host::ChoiceList>(entries);
  return rep_->add(*this, host::MakeChoiceListProperty(name, std::move(list), selections, flags));
}

InstanceBuilder& InstanceBuilder::uuid(const std::string& name, const std::vector<std::string>& values,
                                       unsigned int flags) {
  return rep_->add(*this, host::MakeUuidProperty(name, values, flags));
}

InstanceBuilder& InstanceBuilder::untyped(const std::string& name, int typeCode, unsigned int flags) {
  return rep_->add(*this, host::MakeUntypedProperty(name, typeCode, flags));
}

// Applies to the property added last, so call order matters: texture("a").connect(x).texture("b")
// connects x to "a". Repeated calls add further connections to the same property.
InstanceBuilder& InstanceBuilder::connect(IAssetInstance* instance) {
  // Without a property there is nothing to connect; no reference is taken.
  if (rep_->properties.empty()) return *this;
  host::Property& property = *rep_->properties.back();
  property.addConnection(instance);
  property.setConnectedFlag(1);
  return *this;
}

// Creates the schema, the optional asset definition and the instance, then fills the instance with
// the collected properties. The reference from creating the instance is not released here, so it
// passes to the caller.
IAssetInstance* InstanceBuilder::build() {
  // One schema object is shared by the asset definition and the instance.
  auto schema = std::make_shared<host::SchemaDefinition>(rep_->schemaName, rep_->assetType);
  host::AssetDefinition* asset = nullptr;
  if (rep_->withAssetDefinition) {
    asset = host::AssetDefinition::Create(rep_->assetId, rep_->libraryId, schema);
    for (const auto& keyword : rep_->keywords) asset->addKeyword(keyword);
    for (const auto& category : rep_->categories) asset->addCategory(category);
  }
  host::Instance* instance = host::Instance::Create(schema, asset);
  // Gives up the builder's own reference. This has to follow Instance::Create, which needs the
  // asset alive to take it over.
  if (asset) asset->release();
  // The properties move into the instance, their connection references with
  // them, so that reference counts seen after build() are the instance's
  // alone. A builder is meant for one build.
  for (auto& property : rep_->properties) instance->addProperty(std::move(property));
  // Moving leaves null pointers in the vector. Clearing them lets a later connect() find an empty
  // list instead of following a null pointer.
  rep_->properties.clear();
  if (!rep_->versionGuid.empty()) instance->setVersionGuid(rep_->versionGuid);
  return instance;
}

}  // namespace testing
}  // namespace assets
}  // namespace platform
}  // namespace corvane
