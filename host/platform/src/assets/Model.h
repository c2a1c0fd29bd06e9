// The host's concrete asset model: schema and asset definitions, instances,
// properties and their typed values, ranges, choice lists, the property
// iterator and the live-object counter behind testing::LiveObjectCount().
//
// Construction. Libraries, the deserializer and the test builder all make
// instances the same way:
//
//   auto schema = std::make_shared<SchemaDefinition>("GenericSchema", "materialappearance");
//   AssetDefinition* asset = AssetDefinition::Create("Generic", libraryId, schema);
//   asset->addKeyword("generic");
//   Instance* instance = Instance::Create(schema, asset);   // takes its own reference
//   asset->release();
//   instance->addProperty(MakeScalarProperty("generic_glossiness", {0.5}, kUnitCodeNone,
//                                            ScalarRange::Between(0.0, 1.0)));
//   Property* map = instance->addProperty(MakeTextureProperty("generic_bump_map"));
//   map->addUnresolvedConnection({libraryPath, libraryId, "UnifiedBitmap"});
//
// Ownership. Instances and asset definitions are reference counted and begin
// with one reference held by their creator; they end only through release().
// An instance owns its properties; a property owns its value object and one
// reference to each connected instance. Schema definitions, scalar ranges and
// choice lists are immutable and shared (std::shared_ptr) between the asset
// definition, its instances and their copies. An asset definition keeps its
// defaults, keywords and categories lean, in a table that the definitions
// of one library file share (see "Default properties" below); instances
// get Property objects of their own.
//
// None of it is part of the platform's interface; a build with the test
// hooks exports it so that host-level tests reach the model directly.
//
// Threads: an object is changed by one thread at a time. Reference counts
// and the live-object counter are atomic: a library's asset definitions are
// shared by the instances that threads make from it, and the const accessors
// that hand out references may be called on one instance from several
// threads at once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "InternalExport.h"
#include "corvane/platform/assets/AssetApi.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// ---------------------------------------------------------------------------
// Live-object counting. Every object handed out across the API (instances,
// asset definitions, libraries, lookup results, iterators, serializers,
// deserializers) counts itself while alive.

CORVANE_PLATFORM_INTERNAL_API void CountObjectCreated();
CORVANE_PLATFORM_INTERNAL_API void CountObjectDestroyed();
CORVANE_PLATFORM_INTERNAL_API long LiveObjects();

// Base that counts its object from construction to destruction.
class CORVANE_PLATFORM_INTERNAL_API LiveCounted {
 protected:
  LiveCounted() { CountObjectCreated(); }
  LiveCounted(const LiveCounted&) { CountObjectCreated(); }
  LiveCounted& operator=(const LiveCounted&) { return *this; }
  ~LiveCounted() { CountObjectDestroyed(); }
};

// The deleter of owners of reference-counted objects (instances, asset
// definitions): ends the owner's one reference through release().
struct Releaser {
  template <typename Counted>
  void operator()(Counted* object) const {
    if (object != nullptr) object->release();
  }
};

class AssetDefinition;
class Instance;

// One reference to an asset definition or an instance, released when the
// owner ends.
using DefinitionReference = std::unique_ptr<AssetDefinition, Releaser>;
using InstanceReference = std::unique_ptr<Instance, Releaser>;

// ---------------------------------------------------------------------------
// Text helpers shared by the model, the libraries and the serializer.

// Fills an out string of any kind with UTF-8 text.
CORVANE_PLATFORM_INTERNAL_API void AssignUtf8(IString& target, const std::string& text);

// ---------------------------------------------------------------------------
// Schema definitions.

class CORVANE_PLATFORM_INTERNAL_API SchemaDefinition : public ISchemaDefinition {
 public:
  SchemaDefinition(std::string schemaName, std::string assetType);
  ~SchemaDefinition() override;
  SchemaDefinition(const SchemaDefinition&) = delete;
  SchemaDefinition& operator=(const SchemaDefinition&) = delete;

  bool getSchemaName(IString& name) const override;
  bool getAssetType(IString& type) const override;

  const std::string& schemaName() const { return schemaName_; }
  const std::string& assetType() const { return assetType_; }

 private:
  std::string schemaName_;
  std::string assetType_;
};

// ---------------------------------------------------------------------------
// Ranges and choice lists.

class CORVANE_PLATFORM_INTERNAL_API ScalarRange : public IScalarRange {
 public:
  ScalarRange(bool hasMinimum, double minimum, bool hasMaximum, double maximum);
  ~ScalarRange() override;

  static std::shared_ptr<const ScalarRange> Between(double minimum, double maximum);
  static std::shared_ptr<const ScalarRange> AtLeast(double minimum);
  static std::shared_ptr<const ScalarRange> AtMost(double maximum);

  // Accepts [minimum, maximum] of the limits present; never accepts NaN.
  bool contains(double value) const override;
  bool hasMinimum() const override { return hasMinimum_; }
  double getMinimum() const override { return minimum_; }
  bool hasMaximum() const override { return hasMaximum_; }
  double getMaximum() const override { return maximum_; }

 private:
  bool hasMinimum_;
  double minimum_;
  bool hasMaximum_;
  double maximum_;
};

class CORVANE_PLATFORM_INTERNAL_API ChoiceEntry : public IChoiceEntry {
 public:
  explicit ChoiceEntry(std::string name);
  ~ChoiceEntry() override;
  bool getName(IString& name) const override;
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

class CORVANE_PLATFORM_INTERNAL_API ChoiceList : public IChoiceList {
 public:
  explicit ChoiceList(const std::vector<std::string>& entryNames);
  ~ChoiceList() override;

  int getEntryCount() const override;
  const IChoiceEntry* getEntry(int index) const override;

  // Index of the entry of that name, or -1.
  int indexOf(const std::string& entryName) const;
  std::vector<std::string> entryNames() const;

 private:
  std::vector<ChoiceEntry> entries_;
};

// ---------------------------------------------------------------------------
// Value objects, one class per kind. Setters answer false for an index at or
// beyond getCount(); values never grow through the API.

class CORVANE_PLATFORM_INTERNAL_API Value : public virtual IValue {
 public:
  ~Value() override;
  virtual std::unique_ptr<Value> clone() const = 0;
};

// Text (code 2) and the further text kind (code 3).
class CORVANE_PLATFORM_INTERNAL_API TextValue : public Value, public IStringValue {
 public:
  explicit TextValue(std::vector<std::string> values);
  ~TextValue() override;
  unsigned int getCount() const override;
  bool getString(IString& text, unsigned int index) const override;
  bool setString(const IString& text, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

// URIs (code 4); also viewed as text.
class CORVANE_PLATFORM_INTERNAL_API UriValue : public Value, public IUriValue, public IStringValue {
 public:
  explicit UriValue(std::vector<std::string> values);
  ~UriValue() override;
  unsigned int getCount() const override;
  bool getUri(IString& uri, unsigned int index) const override;
  bool setUri(const IString& uri, unsigned int index) override;
  bool getString(IString& text, unsigned int index) const override;
  bool setString(const IString& text, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

// UUIDs (code 11); also viewed as text.
class CORVANE_PLATFORM_INTERNAL_API UuidValue : public Value, public IUuidValue, public IStringValue {
 public:
  explicit UuidValue(std::vector<std::string> values);
  ~UuidValue() override;
  unsigned int getCount() const override;
  bool getUuid(IString& uuid, unsigned int index) const override;
  bool getString(IString& text, unsigned int index) const override;
  bool setString(const IString& text, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<std::string>& values() const { return values_; }

 private:
  std::vector<std::string> values_;
};

class CORVANE_PLATFORM_INTERNAL_API BooleanValue : public Value, public IBooleanValue {
 public:
  explicit BooleanValue(std::vector<bool> values);
  ~BooleanValue() override;
  unsigned int getCount() const override;
  // False for an index out of range.
  bool getBoolean(unsigned int index) const override;
  bool setBoolean(bool value, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<bool>& values() const { return values_; }

 private:
  std::vector<bool> values_;
};

class CORVANE_PLATFORM_INTERNAL_API IntegerValue : public Value, public IIntegerValue {
 public:
  explicit IntegerValue(std::vector<std::int32_t> values);
  ~IntegerValue() override;
  unsigned int getCount() const override;
  // 0 for an index out of range.
  std::int32_t getInteger(unsigned int index) const override;
  bool setInteger(std::int32_t value, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<std::int32_t>& values() const { return values_; }

 private:
  std::vector<std::int32_t> values_;
};

class CORVANE_PLATFORM_INTERNAL_API ScalarValue : public Value, public IScalarValue {
 public:
  ScalarValue(std::vector<double> values, int unit, std::shared_ptr<const ScalarRange> range);
  ~ScalarValue() override;
  unsigned int getCount() const override;
  // 0.0 for an index out of range.
  double getScalar(unsigned int index) const override;
  // Refuses a number that the range (when there is one) does not contain.
  bool setScalar(double value, unsigned int index) override;
  int getUnit() const override { return unit_; }
  const IScalarRange* getRange() const override { return range_.get(); }
  std::unique_ptr<Value> clone() const override;
  const std::vector<double>& values() const { return values_; }
  const std::shared_ptr<const ScalarRange>& range() const { return range_; }

 private:
  std::vector<double> values_;
  int unit_;
  std::shared_ptr<const ScalarRange> range_;
};

using Rgba = std::array<double, 4>;  // red, green, blue, alpha

class CORVANE_PLATFORM_INTERNAL_API ColorValue : public Value, public IColorValue {
 public:
  explicit ColorValue(std::vector<Rgba> values);
  ~ColorValue() override;
  unsigned int getCount() const override;
  bool getColor(double& red, double& green, double& blue, double& alpha, unsigned int index) const override;
  bool setColor(double red, double green, double blue, double alpha, unsigned int index) override;
  std::unique_ptr<Value> clone() const override;
  const std::vector<Rgba>& values() const { return values_; }

 private:
  std::vector<Rgba> values_;
};

class CORVANE_PLATFORM_INTERNAL_API ChoiceListValue : public Value, public IChoiceListValue {
 public:
  ChoiceListValue(std::vector<std::int32_t> selections, std::shared_ptr<const ChoiceList> list);
  ~ChoiceListValue() override;
  unsigned int getCount() const override;
  std::int32_t getSelection(unsigned int index) const override;
  // Refuses an entry outside the list (when there is one); -1 selects none.
  bool setSelection(std::int32_t entry, unsigned int index) override;
  const IChoiceList* getChoiceList() const override { return list_.get(); }
  std::unique_ptr<Value> clone() const override;
  const std::vector<std::int32_t>& selections() const { return selections_; }
  const std::shared_ptr<const ChoiceList>& list() const { return list_; }

 private:
  std::vector<std::int32_t> selections_;
  std::shared_ptr<const ChoiceList> list_;
};

// ---------------------------------------------------------------------------
// Properties and connections.

// Where a connection points when its instance lives in another library and
// has not been fetched yet.
struct UnresolvedReference {
  std::string libraryPath;
  std::string libraryId;
  std::string assetId;
};

struct Connection {
  IAssetInstance* instance = nullptr;  // one reference held; may be null
  bool unresolved = false;             // true: `reference` names the instance
  UnresolvedReference reference;
};

class CORVANE_PLATFORM_INTERNAL_API Property : public IProperty {
 public:
  // value may be null (textures, references, odd codes).
  Property(std::string name, int type, unsigned int flags, std::unique_ptr<Value> value);
  ~Property() override;  // releases the connections
  Property(const Property&) = delete;
  Property& operator=(const Property&) = delete;

  // A deep copy: a copied value and one more reference to each connection.
  std::unique_ptr<Property> clone() const;

  bool getName(IString& name) const override;
  int getType() const override { return type_; }
  unsigned int getFlags() const override { return flags_; }
  IValue* getValue() const override { return value_.get(); }
  IValue* getValueForEdit() override { return value_.get(); }

  // The connected flag alone: connecting does not set it, callers mark it.
  bool isConnected() const override { return connectedFlag_ != 0; }
  void setConnectedFlag(int connected) override { connectedFlag_ = connected; }
  // False for null and for the instance that owns this property.
  bool connectAsset(IAssetInstance* instance) override;
  unsigned int getConnectedInstanceCount() const override;
  // Null for an unresolved connection.
  IAssetInstance* getConnectedInstance(unsigned int index) const override;

  // Construction and inspection (libraries, serializer, tests).
  const std::string& name() const { return name_; }
  int type() const { return type_; }
  unsigned int flags() const { return flags_; }
  void setFlags(unsigned int flags) { flags_ = flags; }
  int connectedFlag() const { return connectedFlag_; }
  Value* value() const { return value_.get(); }
  // Appends a connection taking its own reference; null is kept as a null
  // connection.
  void addConnection(IAssetInstance* instance);
  void addUnresolvedConnection(const UnresolvedReference& reference);
  const std::vector<Connection>& connections() const { return connections_; }
  // Puts a resolved instance in place of connection `index` (the property
  // takes its own reference).
  void resolveConnection(std::size_t index, IAssetInstance* instance);
  void clearConnections();

  // The instance that owns the property, set by Instance::addProperty.
  void setOwner(const IAssetInstance* owner) { owner_ = owner; }

 private:
  // Releases every connection without telling the owner (which is ending,
  // or has none).
  void dropConnections();

  std::string name_;
  int type_;
  unsigned int flags_;
  std::unique_ptr<Value> value_;
  int connectedFlag_ = 0;
  std::vector<Connection> connections_;
  const IAssetInstance* owner_ = nullptr;
};

// Property factories, one per kind.
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeTextProperty(const std::string& name,
                                                                std::vector<std::string> values,
                                                                unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeFurtherTextProperty(const std::string& name,
                                                                       std::vector<std::string> values,
                                                                       unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeUriProperty(const std::string& name,
                                                               std::vector<std::string> values,
                                                               unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeBooleanProperty(const std::string& name, std::vector<bool> values,
                                                                   unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeIntegerProperty(const std::string& name,
                                                                   std::vector<std::int32_t> values,
                                                                   unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeScalarProperty(const std::string& name,
                                                                  std::vector<double> values,
                                                                  int unit = kUnitCodeNone,
                                                                  std::shared_ptr<const ScalarRange> range = nullptr,
                                                                  unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeColorProperty(const std::string& name, std::vector<Rgba> values,
                                                                 unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeTextureProperty(const std::string& name, unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeReferenceProperty(const std::string& name,
                                                                     unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeChoiceListProperty(const std::string& name,
                                                                      std::shared_ptr<const ChoiceList> list,
                                                                      std::vector<std::int32_t> selections,
                                                                      unsigned int flags = 0);
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeUuidProperty(const std::string& name,
                                                                std::vector<std::string> values,
                                                                unsigned int flags = 0);
// A property of any type code without a value object.
CORVANE_PLATFORM_INTERNAL_API std::unique_ptr<Property> MakeUntypedProperty(const std::string& name, int typeCode,
                                                                   unsigned int flags = 0);

// ---------------------------------------------------------------------------
// Default properties, kept lean.
//
// A library holds thousands of asset definitions whose defaults differ in
// their values only. What a default is apart from its values (its name,
// type, flags, connected flag, the kind of its value object, the unit, range
// and choice list) is a PropertyDefinition: immutable, and shared through one
// PropertyDefinitionTable by every asset definition of a library file that
// declares it alike. An asset definition keeps a slot per default and its
// values, the numbers in one array and the texts in another; the Property
// objects are made only for instances.

// A text with optional translations; the default text answers for an empty
// locale or a locale without a translation.
struct LocalizedText {
  std::string text;
  std::vector<std::pair<std::string, std::string>> translations;  // locale, text
};

// The class of a default's value object.
enum class ValueClass : std::uint8_t { kNone, kText, kUri, kUuid, kBoolean, kInteger, kScalar, kColor, kChoiceList };

struct PropertyDefinition {
  std::string name;
  int type = 0;
  unsigned int flags = 0;
  int connectedFlag = 0;
  ValueClass valueClass = ValueClass::kNone;
  int unit = kUnitCodeNone;                    // scalars
  std::shared_ptr<const ScalarRange> range;    // scalars; may be null
  std::shared_ptr<const ChoiceList> list;      // choice lists; may be null
};

// The property definitions of one library file (or of one definition made
// by hand), each kept once. Definitions never move or change once added.
// Added to by one thread at a time, while asset definitions are built; read
// from any.
class CORVANE_PLATFORM_INTERNAL_API PropertyDefinitionTable {
 public:
  PropertyDefinitionTable();
  ~PropertyDefinitionTable();
  PropertyDefinitionTable(const PropertyDefinitionTable&) = delete;
  PropertyDefinitionTable& operator=(const PropertyDefinitionTable&) = delete;

  // The definition alike to `definition` (ranges and choice lists compared
  // by what they hold), added when there is none; borrowed, valid as long as
  // the table.
  const PropertyDefinition* intern(PropertyDefinition definition);
  std::size_t size() const;
  // The same for keywords and categories: "Default/Metals" is kept once
  // for every asset of the file that names it.
  const LocalizedText* intern(LocalizedText text);
  std::size_t textCount() const;

 private:
  struct Rep;
  std::unique_ptr<Rep> rep_;
};

// ---------------------------------------------------------------------------
// Asset definitions.

// The keywords or the categories of an asset definition, in order: a view,
// valid while the definition is unchanged, of texts that the definition
// keeps itself or that the table of its library file keeps for it.
class TextList {
 public:
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = LocalizedText;
    using difference_type = std::ptrdiff_t;
    using pointer = const LocalizedText*;
    using reference = const LocalizedText&;

    Iterator(const TextList& list, std::size_t index) : texts_(list.texts_), shared_(list.shared_), index_(index) {}
    reference operator*() const { return shared_ != nullptr ? *shared_[index_] : texts_[index_]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }
    bool operator!=(const Iterator& other) const { return index_ != other.index_; }

   private:
    const LocalizedText* texts_;
    const LocalizedText* const* shared_;
    std::size_t index_;
  };

  // `size` texts at `texts`, or those that `shared` points to.
  TextList(const LocalizedText* texts, std::size_t size) : texts_(texts), shared_(nullptr), size_(size) {}
  TextList(const LocalizedText* const* shared, std::size_t size) : texts_(nullptr), shared_(shared), size_(size) {}
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const LocalizedText& operator[](std::size_t index) const {
    return shared_ != nullptr ? *shared_[index] : texts_[index];
  }
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size_); }

 private:
  const LocalizedText* texts_;
  const LocalizedText* const* shared_;
  std::size_t size_;
};

class CORVANE_PLATFORM_INTERNAL_API AssetDefinition : public IAssetDefinition, private LiveCounted {
 public:
  // New definition with one reference held by the caller. Its defaults,
  // keywords and categories are kept in `table`, shared with the other
  // definitions of a library file; without one, its texts are its own and
  // a table is made for its defaults once it has one (a blob's definitions,
  // thousands of them, have none).
  static AssetDefinition* Create(std::string id, std::string libraryId,
                                 std::shared_ptr<const SchemaDefinition> schema,
                                 std::shared_ptr<PropertyDefinitionTable> table = nullptr);
  AssetDefinition(const AssetDefinition&) = delete;
  AssetDefinition& operator=(const AssetDefinition&) = delete;

  bool getId(IString& id) const override;
  bool getLibraryId(IString& libraryId) const override;
  const ISchemaDefinition* getSchemaDefinition() const override { return schema_.get(); }
  unsigned int getKeywordCount() const override;
  bool getKeyword(unsigned int index, IString& keyword, const IString& locale) const override;
  unsigned int getCategoryCount() const override;
  bool getCategory(unsigned int index, IString& category, const IString& locale) const override;
  void addReference() const override;
  void release() const override;

  const std::string& id() const { return id_; }
  const std::string& libraryId() const { return libraryId_; }
  const std::shared_ptr<const SchemaDefinition>& schema() const { return schema_; }
  void addKeyword(const std::string& keyword);
  void addKeyword(const LocalizedText& keyword);
  void addCategory(const std::string& category);
  void addCategory(const LocalizedText& category);
  TextList keywords() const;
  TextList categories() const;

  // The defaults that instantiate() copies into every new instance, in the
  // order added; null is ignored. A default that carries connections is
  // kept whole, any other as its definition and values.
  void addDefaultProperty(std::unique_ptr<Property> property);
  // The same for all of `properties` at once, with room made once.
  void addDefaultProperties(std::vector<std::unique_ptr<Property>> properties);
  std::size_t defaultPropertyCount() const { return defaults_.size(); }
  // New copies of the defaults, as an instance gets them; changing them
  // changes nothing here.
  std::vector<std::unique_ptr<Property>> copyDefaultProperties() const;
  // A new copy of the default at `position` (in the order added).
  std::unique_ptr<Property> copyDefaultProperty(std::size_t position) const;
  // Makes the default property `name` (the first of that name; none: no
  // connection is made) of every new instance connect to a new instance of
  // `asset` (after the connections added before), and marks it connected.
  // The definition holds its own reference to `asset`. By name the defaults
  // are searched in order; by `position` (in the order added) they are not.
  // REQUIRES: no chain of default connections leads from `asset` back to
  // this definition.
  void addDefaultConnection(const std::string& name, const AssetDefinition* asset);
  void addDefaultConnection(std::size_t position, const AssetDefinition* asset);
  // The default connections: the name of the default and the connected
  // asset, in order.
  std::size_t defaultConnectionCount() const { return connections_.size(); }
  const std::string& defaultConnectionName(std::size_t index) const;
  const AssetDefinition* defaultConnectionAsset(std::size_t index) const { return connections_[index].asset.get(); }
  // The version GUID of the instances made from this definition, or empty
  // for a fresh random one each (see Instance::Create).
  void setInstanceVersion(const std::string& guid);
  std::string instanceVersion() const;
  // New instance holding copies of the defaults, its default connections
  // made to new instances of their assets, and theirs in turn. Within one
  // call, each asset reached is instantiated once and shared by all that
  // connect to it, so the instances made grow with the assets, not with
  // the paths to them. The caller releases it.
  Instance* instantiate() const;

  long referenceCount() const { return references_.load(std::memory_order_relaxed); }

 private:
  AssetDefinition(std::string id, std::string libraryId, std::shared_ptr<const SchemaDefinition> schema,
                  std::shared_ptr<PropertyDefinitionTable> table);
  ~AssetDefinition() override;

  // One default: its definition and where its values lie in numbers_ (a
  // colour takes four) or texts_; with no definition, the default kept
  // whole, wholeDefaults_[first].
  struct DefaultSlot {
    const PropertyDefinition* definition;
    std::uint32_t first;
    std::uint32_t count;
  };
  struct DefaultConnection {
    std::size_t position;  // in defaults_
    DefinitionReference asset;
  };

  const std::string& defaultName(std::size_t position) const;
  void reserveDefaults(const std::vector<std::unique_ptr<Property>>& properties);

  std::string id_;
  std::string libraryId_;
  std::shared_ptr<const SchemaDefinition> schema_;
  std::shared_ptr<PropertyDefinitionTable> table_;
  // The keywords, then the categories: in the table when the definition
  // was made with one, else its own.
  bool sharesTexts_;
  std::size_t keywordCount_ = 0;
  std::vector<const LocalizedText*> sharedLabels_;
  std::vector<LocalizedText> ownLabels_;
  std::vector<DefaultSlot> defaults_;
  std::vector<double> numbers_;
  std::vector<std::string> texts_;
  std::unique_ptr<std::vector<std::unique_ptr<Property>>> wholeDefaults_;  // made for the first
  std::vector<DefaultConnection> connections_;
  // A GUID in the 8-4-4-4-12 form of lower-case digits is kept as its 16
  // bytes (a library file's thousands of versions are all of that form);
  // any other text as it is.
  std::array<std::uint8_t, 16> versionBytes_{};
  bool hasVersionBytes_ = false;
  std::unique_ptr<std::string> versionText_;
  mutable std::atomic<long> references_{1};
};

// ---------------------------------------------------------------------------
// Instances.

// What the instances of one deserializer remember of their resolutions
// through the request that the deserializer was given: the libraries and
// library assets that failed. A missing library is then asked for once per
// deserializer, not once per instance that reaches it, and every instance
// that reaches it fails alike; instances whose every unresolved connection
// below is such a failure are not looked through again (Instance::settledBy).
// Successes are not kept: a library that the request finds may be closed by
// its owner between two resolutions, and each resolution instantiates the
// assets it fetches anew, as without a scope. Shared by the instances made
// (which may outlive the deserializer); the deserializer detaches it as it
// ends, and from then on its instances resolve as any other.
//
// Threads: instances of one deserializer may be resolved on several threads
// at once as long as they share no instance; the lists have a lock.
class CORVANE_PLATFORM_INTERNAL_API ResolutionScope {
 public:
  explicit ResolutionScope(const ILibraryRequest* request);
  ResolutionScope(const ResolutionScope&) = delete;
  ResolutionScope& operator=(const ResolutionScope&) = delete;

  // Unique in the process and never 0, so that marks of an ended scope never
  // count for another.
  std::uint64_t id() const { return id_; }
  // Whether a resolution through `request` remembers here: the request is
  // the scope's and the scope is not detached.
  bool serves(const ILibraryRequest* request) const;
  void detach();

  bool libraryFailed(const UnresolvedReference& reference) const;
  void noteLibraryFailed(const UnresolvedReference& reference);
  bool assetFailed(const UnresolvedReference& reference) const;
  void noteAssetFailed(const UnresolvedReference& reference);

 private:
  const std::uint64_t id_;
  mutable std::mutex mutex_;
  const ILibraryRequest* request_;  // compared only, never called; null once detached
  std::set<std::pair<std::string, std::string>> failedLibraries_;  // path, identifier
  std::set<std::tuple<std::string, std::string, std::string>> failedAssets_;
};

class CORVANE_PLATFORM_INTERNAL_API Instance : public IAssetInstance, private LiveCounted {
 public:
  // New instance with one reference held by the caller, no properties, a
  // fresh instance id and a fresh version GUID, both random UUIDs, so that
  // no two instances of any two processes share an id. `definition`
  // may be null; when given, the instance takes its own reference and, if
  // `schema` is null, uses the definition's schema.
  static Instance* Create(std::shared_ptr<const SchemaDefinition> schema, const AssetDefinition* definition);
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  void addReference() const override;
  void release() const override;

  IProperty* findProperty(const IString& name) const override;
  IProperty* findPropertyForEdit(const IString& name) const override;
  IPropertyIterator* createPropertyIterator(int flags) const override;
  // Ends any iterator made by a host instance; ignores null and foreign
  // iterators.
  void releasePropertyIterator(IPropertyIterator* iterator) const override;

  // A material appearance (asset type "materialappearance") answers itself.
  IAssetInstance* getRenderAppearance() const override;
  const ISchemaDefinition* getDefinition() const override { return schema_.get(); }
  IAssetDefinition* getAssetDefinition() const override;
  bool getVersionGuid(IString& guid) const override;
  bool getInstanceId(IString& id) const override;
  // Renews the version GUID.
  bool commitChanges() override;

  // Looks through this instance and the host instances it connects to.
  bool hasUnresolvedReferences() const override;
  // Fetches every unresolved connection (here and in connected host
  // instances) from request->requestLibrary(); true when none remains.
  bool resolveReferences(ILibraryRequest* request) override;

  // Construction and inspection. addProperty answers the property, still
  // owned by the instance; a property with the name of an existing one
  // replaces it in place.
  Property* addProperty(std::unique_ptr<Property> property);
  // Room for `count` properties in all, so that copying a definition's
  // defaults grows the list once.
  void reserveProperties(std::size_t count) { properties_.reserve(count); }
  Property* property(const std::string& name) const;
  const std::vector<std::unique_ptr<Property>>& properties() const { return properties_; }
  const std::shared_ptr<const SchemaDefinition>& schema() const { return schema_; }
  const AssetDefinition* assetDefinition() const { return definition_; }
  const std::string& instanceId() const { return instanceId_; }
  void setInstanceId(const std::string& id) { instanceId_ = id; }
  const std::string& versionGuid() const { return versionGuid_; }
  void setVersionGuid(const std::string& guid) { versionGuid_ = guid; }
  long referenceCount() const { return references_.load(std::memory_order_relaxed); }

  // Whether a walk found nothing unresolved here and in everything this
  // instance reaches, with no connection added anywhere since. Instances
  // shared by thousands of others (a blob's hub) are then looked through
  // once, not once per instance that reaches them.
  bool knownResolved() const;
  void markResolved(std::uint64_t epoch) const { resolvedIn_.store(epoch, std::memory_order_relaxed); }
  // Whether a resolution remembering in the scope of `scopeId` left
  // something unresolved below, every such connection a failure that the
  // scope remembers, with no connection changed anywhere since: resolving
  // through that scope again would change nothing, and the instance has
  // unresolved references whatever the request. A hub that leads to a
  // missing library is then looked through once per deserializer.
  bool settledBy(std::uint64_t scopeId) const;
  bool knownUnresolved() const;
  void markSettled(std::uint64_t scopeId, std::uint64_t epoch) const;
  // The epoch a walk started in; marks of earlier ones do not count.
  static std::uint64_t ResolvedEpoch();
  // A connection was added to `owner` (null for none yet), resolved or
  // dropped: when the owner was marked, every mark is dropped, since
  // instances that reach it may now reach something unresolved, or
  // nothing, or something that their scope has not tried.
  static void NoteConnectionAdded(const IAssetInstance* owner);
  // Where resolveReferences remembers failures (null: nowhere). Set by the
  // deserializer on the instances it builds.
  void setResolutionScope(std::shared_ptr<ResolutionScope> scope) { scope_ = std::move(scope); }
  const std::shared_ptr<ResolutionScope>& resolutionScope() const { return scope_; }

 private:
  Instance(std::shared_ptr<const SchemaDefinition> schema, const AssetDefinition* definition);
  ~Instance() override;

  std::shared_ptr<const SchemaDefinition> schema_;
  const AssetDefinition* definition_;  // one reference held; may be null
  std::vector<std::unique_ptr<Property>> properties_;
  // Position of the property `name` in properties_, or properties_.size().
  std::size_t positionOf(const std::string& name) const;

  // Name to position in properties_, so that building an instance of many
  // properties (a hostile blob may hold tens of thousands) and finding one
  // stay cheap. Empty while the instance is small: library instances are
  // made by the thousand, and their few dozen properties are found as fast
  // in order without a node per name.
  std::unordered_map<std::string, std::size_t> propertyIndex_;
  std::string instanceId_;
  std::string versionGuid_;
  mutable std::atomic<long> references_{1};
  mutable std::atomic<std::uint64_t> resolvedIn_{0};  // an epoch; 0: never
  mutable std::atomic<std::uint64_t> settledIn_{0};   // an epoch; 0: never
  mutable std::atomic<std::uint64_t> settledBy_{0};   // a scope id
  std::shared_ptr<ResolutionScope> scope_;
};

// A fresh random GUID in the 8-4-4-4-12 hexadecimal form.
CORVANE_PLATFORM_INTERNAL_API std::string NewGuid();
// 64 fresh random bits as 16 lower-case hexadecimal digits.
CORVANE_PLATFORM_INTERNAL_API std::string NewRandomToken();
// The name-based GUID (SHA-1, in a namespace of the host's own) of name, in
// the same form: the same name gives the same GUID, on any machine.
CORVANE_PLATFORM_INTERNAL_API std::string NameGuid(const std::string& name);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
