// Instances of the host asset model, their property iterator, reference
// resolution, GUIDs and the live-object counter.
#include <atomic>
#include <map>
#include <mutex>
#include <random>

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/Model.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// ---------------------------------------------------------------------------
// Live-object counting.

namespace {
std::atomic<long> liveObjects{0};
}  // namespace

void CountObjectCreated() { liveObjects.fetch_add(1, std::memory_order_relaxed); }
void CountObjectDestroyed() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }
long LiveObjects() { return liveObjects.load(std::memory_order_relaxed); }

// ---------------------------------------------------------------------------

namespace {

// One generator per thread: the API takes no locks, and tests may make
// instances from several threads. Seeded with more than one word so that
// generators of different threads and processes do not collide.
std::uint64_t RandomWord() {
  thread_local std::mt19937_64 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  return generator();
}

}  // namespace

namespace {

// `digits` hexadecimal digits of `value`, most significant first. Every
// instance takes two GUIDs, so this stays off the formatted printing path.
void AppendHex(std::string& out, std::uint64_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
}

}  // namespace

std::string NewGuid() {
  const std::uint64_t high = RandomWord();
  std::uint64_t low = RandomWord();
  // Version 4 (random) and the standard variant, so the text reads as a
  // well-formed random UUID.
  const std::uint64_t versioned = (high & ~std::uint64_t{0xF000}) | std::uint64_t{0x4000};
  low = (low & ~(std::uint64_t{0xC} << 60)) | (std::uint64_t{0x8} << 60);
  std::string text;
  text.reserve(36);
  AppendHex(text, versioned >> 32, 8);
  text += '-';
  AppendHex(text, versioned >> 16, 4);
  text += '-';
  AppendHex(text, versioned, 4);
  text += '-';
  AppendHex(text, low >> 48, 4);
  text += '-';
  AppendHex(text, low, 12);
  return text;
}

std::string NameGuid(const std::string& name) {
  // Drawn once at random for this purpose; never to change, or every name
  // given before would change with it.
  static const boost::uuids::uuid kNameSpace = {{0x5d, 0xbb, 0xc1, 0xe7, 0x4d, 0x2c, 0x46, 0xfe, 0xb3, 0x4f, 0x5e,
                                                 0xfd, 0xc5, 0xe8, 0xab, 0x74}};
  const boost::uuids::name_generator_sha1 generate(kNameSpace);
  return boost::uuids::to_string(generate(name.data(), name.size()));
}

std::string NewRandomToken() {
  std::string text;
  AppendHex(text, RandomWord(), 16);
  return text;
}

// ---------------------------------------------------------------------------

namespace {

const char kMaterialAppearance[] = "materialappearance";

// Walks an instance's properties in their order; ended only through
// releasePropertyIterator of a host instance.
// Asks the processor to start loading the memory at address (a hint only,
// and nothing where the compiler has no way to say it).
inline void FetchAhead(const void* address) {
#if defined(__GNUC__)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

class PropertyIterator final : public IPropertyIterator, private LiveCounted {
 public:
  // A walk reads every property, and they lie apart on the heap: all of
  // them are asked for at once, so that their loads overlap instead of
  // each waiting for the one before.
  explicit PropertyIterator(const Instance* owner) : owner_(owner) {
    for (const auto& property : owner_->properties()) FetchAhead(property.get());
  }
  ~PropertyIterator() override = default;

  bool isValid() const override { return index_ < owner_->properties().size(); }
  IProperty* current() const override {
    if (!isValid()) return nullptr;
    Property* property = owner_->properties()[index_].get();
    // What a walk asks next of the property it is handed: its value and
    // its name.
    FetchAhead(property->value());
    FetchAhead(property->name().data());
    return property;
  }
  void next() override {
    if (isValid()) ++index_;
  }

 private:
  const Instance* owner_;
  std::size_t index_ = 0;
};

class LookupResultOnExit {
 public:
  LookupResultOnExit(IAssetLibrary* library, AssetLookupResult* result) : library_(library), result_(result) {}
  ~LookupResultOnExit() {
    if (result_) library_->releaseResult(result_);
  }
  LookupResultOnExit(const LookupResultOnExit&) = delete;
  LookupResultOnExit& operator=(const LookupResultOnExit&) = delete;
  AssetLookupResult* get() const { return result_; }

 private:
  IAssetLibrary* library_;
  AssetLookupResult* result_;
};

// Every host instance starts in epoch 0, which no walk marks: the first
// walk marks with 1.
std::atomic<std::uint64_t> gResolvedEpoch{1};

bool AnyUnresolved(const Instance* instance, std::set<const Instance*>& seen) {
  if (instance->knownResolved()) return false;
  if (instance->knownUnresolved()) return true;
  if (!seen.insert(instance).second) return false;
  for (const auto& property : instance->properties()) {
    for (const Connection& connection : property->connections()) {
      if (connection.unresolved) return true;
    }
  }
  for (const auto& property : instance->properties()) {
    for (const Connection& connection : property->connections()) {
      const auto* connected = dynamic_cast<const Instance*>(connection.instance);
      if (connected && AnyUnresolved(connected, seen)) return true;
    }
  }
  return false;
}

// The libraries and library assets that one resolution has looked up. A
// blob may name one library asset thousands of times in a few bytes each:
// the request and the library are asked once per library and once per
// asset, failures included, and each asset is instantiated once, its
// instance shared by every connection to it. With a scope, failures are
// also remembered there and not asked for again by later resolutions.
class Lookups {
 public:
  Lookups(ILibraryRequest& request, ResolutionScope* scope) : request_(request), scope_(scope) {}
  ~Lookups() {
    for (auto& entry : assets_) {
      if (entry.second.instance) entry.second.instance->release();
      if (entry.second.definition) entry.second.definition->release();
    }
  }
  Lookups(const Lookups&) = delete;
  Lookups& operator=(const Lookups&) = delete;

  // The instance of the library asset that `reference` names, borrowed from
  // here; null when the library, its asset or the instance is missing.
  IAssetInstance* instanceOf(const UnresolvedReference& reference) {
    auto key = std::make_tuple(reference.libraryPath, reference.libraryId, reference.assetId);
    auto known = assets_.find(key);
    if (known == assets_.end()) {
      // Recorded before the lookup, so that no reference it takes can be
      // lost to a failed insertion.
      known = assets_.emplace(std::move(key), Found()).first;
      // A missing library is remembered as such: its assets, which a blob
      // may name by the thousand, need no record of their own.
      IAssetLibrary* library = libraryFor(reference);
      if (library == nullptr || (scope_ != nullptr && scope_->assetFailed(reference))) return nullptr;
      known->second.definition = definitionOf(library, reference);
      if (known->second.definition) known->second.instance = library->instantiate(known->second.definition);
      if (known->second.instance == nullptr && scope_ != nullptr) scope_->noteAssetFailed(reference);
    }
    return known->second.instance;
  }

 private:
  struct Found {
    IAssetDefinition* definition = nullptr;  // one reference held
    IAssetInstance* instance = nullptr;      // one reference held
  };

  IAssetLibrary* libraryFor(const UnresolvedReference& reference) {
    auto key = std::make_pair(reference.libraryPath, reference.libraryId);
    auto known = libraries_.find(key);
    if (known != libraries_.end()) return known->second;
    IAssetLibrary* library = nullptr;
    if (scope_ == nullptr || !scope_->libraryFailed(reference)) {
      LibraryDescriptor descriptor;
      descriptor.path = core::string::UTF8String(reference.libraryPath);
      descriptor.identifier = core::string::UTF8String(reference.libraryId);
      library = request_.requestLibrary(&descriptor);
      if (library == nullptr && scope_ != nullptr) scope_->noteLibraryFailed(reference);
    }
    libraries_.emplace(std::move(key), library);
    return library;
  }

  // The library's asset that `reference` names, with one reference for the
  // caller; null when the library has none.
  static IAssetDefinition* definitionOf(IAssetLibrary* library, const UnresolvedReference& reference) {
    LookupResultOnExit result(library, library->findAsset(core::string::UTF8String(reference.assetId)));
    return result.get() && !result.get()->isEmpty() ? result.get()->getAsset() : nullptr;
  }

  ILibraryRequest& request_;
  ResolutionScope* scope_;  // may be null
  std::map<std::pair<std::string, std::string>, IAssetLibrary*> libraries_;
  std::map<std::tuple<std::string, std::string, std::string>, Found> assets_;
};

// Fetches connection `index` of `property` from the library that the request
// gives; leaves it unresolved when any step fails.
void ResolveConnection(Property& property, std::size_t index, Lookups& lookups) {
  IAssetInstance* instance = lookups.instanceOf(property.connections()[index].reference);
  if (instance) property.resolveConnection(index, instance);
}

// One resolution's walk over the host instances that an instance reaches,
// each once. Instances known resolved, and those settled by the walk's
// scope, are not looked through: nothing below them would change.
class ResolveWalk {
 public:
  ResolveWalk(Lookups& lookups, const ResolutionScope* scope) : lookups_(lookups), scope_(scope) {}

  // Resolves what it can at and below `instance`; true when something is
  // left unresolved there.
  bool resolve(Instance* instance) {
    if (instance->knownResolved()) return false;
    if (scope_ != nullptr && instance->settledBy(scope_->id())) return true;
    auto entry = state_.emplace(instance, State::kOnPath);
    if (!entry.second) {
      if (entry.first->second == State::kOnPath) cycle_ = true;
      return entry.first->second == State::kLeftUnresolved;
    }
    // A reference into the node, which stays in place while the map grows.
    State& state = entry.first->second;
    bool left = false;
    for (const auto& property : instance->properties()) {
      for (std::size_t i = 0; i < property->connections().size(); ++i) {
        if (!property->connections()[i].unresolved) continue;
        ResolveConnection(*property, i, lookups_);
        if (property->connections()[i].unresolved) left = true;
      }
    }
    // Instances just fetched may refer further; they are walked like the rest.
    for (const auto& property : instance->properties()) {
      for (const Connection& connection : property->connections()) {
        auto* connected = dynamic_cast<Instance*>(connection.instance);
        if (connected && resolve(connected)) left = true;
      }
    }
    state = left ? State::kLeftUnresolved : State::kResolved;
    done_.push_back(instance);
    return left;
  }

  // Marks every instance walked, once the walk is whole: resolved, or
  // settled by the scope (without a scope nothing unresolved is marked,
  // since another resolution might fetch it). A cycle leaves the marks out:
  // an instance finished inside one had not seen all that it reaches yet.
  void mark(std::uint64_t epoch) const {
    if (cycle_) return;
    for (const Instance* instance : done_) {
      if (state_.at(instance) == State::kResolved) {
        instance->markResolved(epoch);
      } else if (scope_ != nullptr) {
        instance->markSettled(scope_->id(), epoch);
      }
    }
  }

 private:
  enum class State : unsigned char { kOnPath, kResolved, kLeftUnresolved };

  Lookups& lookups_;
  const ResolutionScope* scope_;
  std::unordered_map<const Instance*, State> state_;
  std::vector<const Instance*> done_;  // leaves first
  bool cycle_ = false;
};

std::atomic<std::uint64_t> gNextScopeId{1};

}  // namespace

Instance* Instance::Create(std::shared_ptr<const SchemaDefinition> schema, const AssetDefinition* definition) {
  return new Instance(std::move(schema), definition);
}

Instance::Instance(std::shared_ptr<const SchemaDefinition> schema, const AssetDefinition* definition)
    : schema_(std::move(schema)),
      definition_(definition),
      instanceId_(NewGuid()),
      versionGuid_(NewGuid()) {
  if (definition_) {
    definition_->addReference();
    if (!schema_) schema_ = definition_->schema();
  }
}

Instance::~Instance() {
  // The list is emptied before its properties end, so that instances ended
  // by their releases never see it half destroyed.
  propertyIndex_.clear();
  std::vector<std::unique_ptr<Property>> properties;
  properties.swap(properties_);
  properties.clear();
  if (definition_) definition_->release();
}

void Instance::addReference() const { references_.fetch_add(1, std::memory_order_relaxed); }

void Instance::release() const {
  // The last release must see every change made through other references
  // before it ends the object.
  if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

namespace {

// Looks the property up by the name's UTF-8 bytes. A UTF-8 string, which is
// what callers pass almost always, is read where it is: copying it out would
// allocate for every name longer than the short-string room, once per lookup.
Property* PropertyNamed(const Instance& instance, const IString& name) {
  if (typeid(name) == typeid(core::string::UTF8String)) {
    return instance.property(static_cast<const core::string::UTF8String&>(name).string());
  }
  return instance.property(name.toUtf8());
}

}  // namespace

IProperty* Instance::findProperty(const IString& name) const { return PropertyNamed(*this, name); }

IProperty* Instance::findPropertyForEdit(const IString& name) const { return PropertyNamed(*this, name); }

IPropertyIterator* Instance::createPropertyIterator(int /*flags: reserved*/) const {
  return new PropertyIterator(this);
}

void Instance::releasePropertyIterator(IPropertyIterator* iterator) const {
  // The iterator class is final: its exact type tells whether it is ours,
  // which costs one comparison instead of a search of the class graph.
  if (iterator != nullptr && typeid(*iterator) == typeid(PropertyIterator)) {
    delete static_cast<PropertyIterator*>(iterator);
  }
}

IAssetInstance* Instance::getRenderAppearance() const {
  if (!schema_ || schema_->assetType() != kMaterialAppearance) return nullptr;
  addReference();
  return const_cast<Instance*>(this);
}

IAssetDefinition* Instance::getAssetDefinition() const {
  if (!definition_) return nullptr;
  definition_->addReference();
  return const_cast<AssetDefinition*>(definition_);
}

bool Instance::getVersionGuid(IString& guid) const {
  AssignUtf8(guid, versionGuid_);
  return true;
}

bool Instance::getInstanceId(IString& id) const {
  AssignUtf8(id, instanceId_);
  return true;
}

bool Instance::commitChanges() {
  versionGuid_ = NewGuid();
  return true;
}

bool Instance::hasUnresolvedReferences() const {
  // Read before the walk: a connection added meanwhile (by another thread, to
  // other instances) makes these marks stale, never wrong.
  const std::uint64_t epoch = ResolvedEpoch();
  std::set<const Instance*> seen;
  if (AnyUnresolved(this, seen)) return true;
  // Nothing that the walk saw reaches anything unresolved: it passed over
  // only instances known resolved or seen before.
  for (const Instance* instance : seen) instance->markResolved(epoch);
  return false;
}

bool Instance::knownResolved() const {
  return resolvedIn_.load(std::memory_order_relaxed) == gResolvedEpoch.load(std::memory_order_acquire);
}

bool Instance::knownUnresolved() const {
  return settledIn_.load(std::memory_order_relaxed) == gResolvedEpoch.load(std::memory_order_acquire);
}

bool Instance::settledBy(std::uint64_t scopeId) const {
  return knownUnresolved() && settledBy_.load(std::memory_order_relaxed) == scopeId;
}

void Instance::markSettled(std::uint64_t scopeId, std::uint64_t epoch) const {
  settledBy_.store(scopeId, std::memory_order_relaxed);
  settledIn_.store(epoch, std::memory_order_relaxed);
}

std::uint64_t Instance::ResolvedEpoch() { return gResolvedEpoch.load(std::memory_order_acquire); }

void Instance::NoteConnectionAdded(const IAssetInstance* owner) {
  const auto* instance = dynamic_cast<const Instance*>(owner);
  if (instance != nullptr && (instance->knownResolved() || instance->knownUnresolved())) {
    gResolvedEpoch.fetch_add(1, std::memory_order_acq_rel);
  }
}

bool Instance::resolveReferences(ILibraryRequest* request) {
  if (request) {
    ResolutionScope* scope = scope_ && scope_->serves(request) ? scope_.get() : nullptr;
    // Read before the walk, as in hasUnresolvedReferences.
    const std::uint64_t epoch = ResolvedEpoch();
    Lookups lookups(*request, scope);
    ResolveWalk walk(lookups, scope);
    walk.resolve(this);
    walk.mark(epoch);
  }
  return !hasUnresolvedReferences();
}

ResolutionScope::ResolutionScope(const ILibraryRequest* request)
    : id_(gNextScopeId.fetch_add(1, std::memory_order_relaxed)), request_(request) {}

bool ResolutionScope::serves(const ILibraryRequest* request) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_ != nullptr && request_ == request;
}

void ResolutionScope::detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  request_ = nullptr;
}

bool ResolutionScope::libraryFailed(const UnresolvedReference& reference) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedLibraries_.count(std::make_pair(reference.libraryPath, reference.libraryId)) != 0;
}

void ResolutionScope::noteLibraryFailed(const UnresolvedReference& reference) {
  std::lock_guard<std::mutex> lock(mutex_);
  failedLibraries_.emplace(reference.libraryPath, reference.libraryId);
}

bool ResolutionScope::assetFailed(const UnresolvedReference& reference) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failedAssets_.count(std::make_tuple(reference.libraryPath, reference.libraryId, reference.assetId)) != 0;
}

void ResolutionScope::noteAssetFailed(const UnresolvedReference& reference) {
  std::lock_guard<std::mutex> lock(mutex_);
  failedAssets_.emplace(reference.libraryPath, reference.libraryId, reference.assetId);
}

namespace {
// Instances of more properties than this keep a name index.
constexpr std::size_t kIndexedFrom = 32;
}  // namespace

std::size_t Instance::positionOf(const std::string& name) const {
  if (propertyIndex_.empty()) {
    // The names are compared one after the other, but their properties are
    // asked for at once, so that their loads overlap.
    for (const auto& property : properties_) FetchAhead(property.get());
    for (std::size_t i = 0; i < properties_.size(); ++i) {
      if (properties_[i]->name() == name) return i;
    }
    return properties_.size();
  }
  auto found = propertyIndex_.find(name);
  return found == propertyIndex_.end() ? properties_.size() : found->second;
}

Property* Instance::addProperty(std::unique_ptr<Property> property) {
  if (!property) return nullptr;
  property->setOwner(this);
  const std::size_t existing = positionOf(property->name());
  // Connections that a replaced property drops change what is reached too.
  if (!property->connections().empty() ||
      (existing < properties_.size() && !properties_[existing]->connections().empty())) {
    NoteConnectionAdded(this);
  }
  if (existing < properties_.size()) {
    properties_[existing] = std::move(property);
    return properties_[existing].get();
  }
  // Room first, so that running out of memory leaves the list and its index
  // alike.
  if (properties_.size() == properties_.capacity()) properties_.reserve(2 * properties_.size() + 1);
  if (!propertyIndex_.empty()) {
    propertyIndex_.emplace(property->name(), properties_.size());
  } else if (properties_.size() + 1 > kIndexedFrom) {
    // Built aside and swapped in, so that a failure leaves no half index.
    std::unordered_map<std::string, std::size_t> index;
    index.reserve(2 * kIndexedFrom);
    for (std::size_t i = 0; i < properties_.size(); ++i) index.emplace(properties_[i]->name(), i);
    index.emplace(property->name(), properties_.size());
    propertyIndex_.swap(index);
  }
  properties_.push_back(std::move(property));
  return properties_.back().get();
}

Property* Instance::property(const std::string& name) const {
  const std::size_t position = positionOf(name);
  return position < properties_.size() ? properties_[position].get() : nullptr;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
