// The asset API: asset library manager, libraries, definitions, instances,
// properties with typed values, serializer and deserializer.
//
// Lifetimes. Objects handed out as "new reference" are ended only through
// their own release() (instances, asset definitions, serializers,
// deserializers), closeLibrary() (libraries from openLibrary),
// releasePropertyIterator() (iterators) or releaseResult() (lookup results);
// they are never deleted. Everything else (settings, properties, values,
// ranges, choice lists, schema definitions) is borrowed from its owner and
// lives as long as it. The manager is process-wide and reference counted
// through initialize()/release().
//
// Typed views of a value are reached with dynamic_cast from IValue; a value
// that lacks a view yields null.
//
// Threads: the API takes no locks; one thread at a time.
#pragma once

#include <cstdint>

#include "corvane/platform/Export.h"
#include "corvane/platform/core/DataStream.h"
#include "corvane/platform/core/String.h"

namespace corvane {
namespace platform {
namespace assets {

using core::string::IString;

class IAssetInstance;
class IAssetLibrary;

// Property type codes.
enum PropertyType : int {
  kPropertyText = 2,
  kPropertyTextFurther = 3,
  kPropertyUri = 4,
  kPropertyBoolean = 5,
  kPropertyInteger = 6,
  kPropertyScalar = 7,
  kPropertyColor = 8,
  kPropertyTexture = 9,
  kPropertyChoiceList = 10,
  kPropertyUuid = 11,
  kPropertyReference = 12,
};

// Property flag bits.
enum PropertyFlag : unsigned int {
  kFlagFilePath = 0x1,
  kFlagHidden = 0x2,
  kFlagFilePathAlternate = 0x200,
};

// Asset unit codes of scalar values.
enum UnitCode : int {
  kUnitCodeNone = 0,
  kUnitCodeMeter = 0x2001,
  kUnitCodeKilometer = 0x2009,
  kUnitCodeCentimeter = 0x200D,
  kUnitCodeMillimeter = 0x200E,
  kUnitCodeInch = 0x2016,
  kUnitCodeFoot = 0x2017,
  kUnitCodeYard = 0x201D,
  kUnitCodeMile = 0x2021,
};

// Library type code of a system library.
constexpr int kLibraryTypeSystem = 8;

class CORVANE_PLATFORM_API IScalarRange {
 public:
  virtual ~IScalarRange();
  virtual bool contains(double value) const = 0;
  virtual bool hasMinimum() const = 0;
  virtual double getMinimum() const = 0;
  virtual bool hasMaximum() const = 0;
  virtual double getMaximum() const = 0;
};

class CORVANE_PLATFORM_API IChoiceEntry {
 public:
  virtual ~IChoiceEntry();
  virtual bool getName(IString& name) const = 0;
};

class CORVANE_PLATFORM_API IChoiceList {
 public:
  virtual ~IChoiceList();
  virtual int getEntryCount() const = 0;
  // Borrowed; null when index is out of range.
  virtual const IChoiceEntry* getEntry(int index) const = 0;
};

class CORVANE_PLATFORM_API IPropertyConstTable {
 public:
  class IProperty;
  virtual ~IPropertyConstTable();
};

class CORVANE_PLATFORM_API IPropertyConstTable::IProperty {
 public:
  // The value object of a property: a count of entries and typed views.
  class CORVANE_PLATFORM_API IValue {
   public:
    virtual ~IValue();
    virtual unsigned int getCount() const = 0;
  };

  virtual ~IProperty();
  virtual bool getName(IString& name) const = 0;
  virtual int getType() const = 0;
  virtual unsigned int getFlags() const = 0;
  // Borrowed; null when the property holds no value object (textures,
  // references).
  virtual IValue* getValue() const = 0;
  virtual IValue* getValueForEdit() = 0;

  virtual bool isConnected() const = 0;
  virtual void setConnectedFlag(int connected) = 0;
  // Appends a connection; the property takes its own reference. False for
  // null or for an instance that the property cannot hold.
  virtual bool connectAsset(IAssetInstance* instance) = 0;
  virtual unsigned int getConnectedInstanceCount() const = 0;
  // New reference: the caller releases it with release(). Null when index is
  // out of range.
  virtual IAssetInstance* getConnectedInstance(unsigned int index) const = 0;
};

using IProperty = IPropertyConstTable::IProperty;
using IValue = IProperty::IValue;

class CORVANE_PLATFORM_API IStringValue : public virtual IValue {
 public:
  ~IStringValue() override;
  virtual bool getString(IString& text, unsigned int index) const = 0;
  virtual bool setString(const IString& text, unsigned int index) = 0;
};

class CORVANE_PLATFORM_API IUriValue : public virtual IValue {
 public:
  ~IUriValue() override;
  virtual bool getUri(IString& uri, unsigned int index) const = 0;
  virtual bool setUri(const IString& uri, unsigned int index) = 0;
};

class CORVANE_PLATFORM_API IUuidValue : public virtual IValue {
 public:
  ~IUuidValue() override;
  virtual bool getUuid(IString& uuid, unsigned int index) const = 0;
};

class CORVANE_PLATFORM_API IBooleanValue : public virtual IValue {
 public:
  ~IBooleanValue() override;
  virtual bool getBoolean(unsigned int index) const = 0;
  virtual bool setBoolean(bool value, unsigned int index) = 0;
};

class CORVANE_PLATFORM_API IIntegerValue : public virtual IValue {
 public:
  ~IIntegerValue() override;
  virtual std::int32_t getInteger(unsigned int index) const = 0;
  virtual bool setInteger(std::int32_t value, unsigned int index) = 0;
};

class CORVANE_PLATFORM_API IScalarValue : public virtual IValue {
 public:
  ~IScalarValue() override;
  virtual double getScalar(unsigned int index) const = 0;
  virtual bool setScalar(double value, unsigned int index) = 0;
  virtual int getUnit() const = 0;
  // Borrowed; null when the value has no limits.
  virtual const IScalarRange* getRange() const = 0;
};

class CORVANE_PLATFORM_API IColorValue : public virtual IValue {
 public:
  ~IColorValue() override;
  virtual bool getColor(double& red, double& green, double& blue, double& alpha, unsigned int index) const = 0;
  virtual bool setColor(double red, double green, double blue, double alpha, unsigned int index) = 0;
};

class CORVANE_PLATFORM_API IChoiceListValue : public virtual IValue {
 public:
  ~IChoiceListValue() override;
  // Index of the selected entry; -1 when index is out of range.
  virtual std::int32_t getSelection(unsigned int index) const = 0;
  virtual bool setSelection(std::int32_t entry, unsigned int index) = 0;
  // Borrowed; null when the value has no list.
  virtual const IChoiceList* getChoiceList() const = 0;
};

class CORVANE_PLATFORM_API IPropertyIterator {
 public:
  virtual bool isValid() const = 0;
  // Borrowed from the instance; null when not valid.
  virtual IProperty* current() const = 0;
  virtual void next() = 0;

 protected:
  virtual ~IPropertyIterator();
};

class CORVANE_PLATFORM_API ISchemaDefinition {
 public:
  virtual bool getSchemaName(IString& name) const = 0;
  virtual bool getAssetType(IString& type) const = 0;

 protected:
  virtual ~ISchemaDefinition();
};

// A library asset: what an instance is made from.
class CORVANE_PLATFORM_API IAssetDefinition {
 public:
  virtual bool getId(IString& id) const = 0;
  virtual bool getLibraryId(IString& libraryId) const = 0;
  // Borrowed; lives as long as the definition's library.
  virtual const ISchemaDefinition* getSchemaDefinition() const = 0;
  virtual unsigned int getKeywordCount() const = 0;
  // locale: empty for the default text.
  virtual bool getKeyword(unsigned int index, IString& keyword, const IString& locale) const = 0;
  virtual unsigned int getCategoryCount() const = 0;
  virtual bool getCategory(unsigned int index, IString& category, const IString& locale) const = 0;
  virtual void addReference() const = 0;
  virtual void release() const = 0;

 protected:
  virtual ~IAssetDefinition();
};

// Called when serialized assets refer to assets of another library.
struct CORVANE_PLATFORM_API LibraryDescriptor {
  core::string::UTF8String path;
  core::string::UTF8String identifier;
};

class CORVANE_PLATFORM_API ILibraryRequest {
 public:
  // The library that the descriptor names, or null. Borrowed by the caller.
  virtual IAssetLibrary* requestLibrary(const LibraryDescriptor* descriptor) = 0;
  virtual ~ILibraryRequest();
};

class CORVANE_PLATFORM_API IAssetInstance {
 public:
  virtual void addReference() const = 0;
  virtual void release() const = 0;

  // Borrowed; null when there is no property of that name.
  virtual IProperty* findProperty(const IString& name) const = 0;
  virtual IProperty* findPropertyForEdit(const IString& name) const = 0;
  // Every property in a fixed order (the definition's). Release with
  // releasePropertyIterator(). flags: reserved.
  virtual IPropertyIterator* createPropertyIterator(int flags) const = 0;
  virtual void releasePropertyIterator(IPropertyIterator* iterator) const = 0;

  // New reference to the instance's material appearance (a material answers
  // itself); null when it has none. The caller releases it.
  virtual IAssetInstance* getRenderAppearance() const = 0;
  // Borrowed.
  virtual const ISchemaDefinition* getDefinition() const = 0;
  // New reference; the caller releases it. Null when unknown.
  virtual IAssetDefinition* getAssetDefinition() const = 0;
  virtual bool getVersionGuid(IString& guid) const = 0;
  // The id under which the instance is known (unique per instance).
  virtual bool getInstanceId(IString& id) const = 0;
  virtual bool commitChanges() = 0;

  virtual bool hasUnresolvedReferences() const = 0;
  virtual bool resolveReferences(ILibraryRequest* request) = 0;

 protected:
  virtual ~IAssetInstance();
};

class CORVANE_PLATFORM_API AssetLookupResult {
 public:
  virtual bool isEmpty() const = 0;
  // New reference to the matched asset; the caller releases it. Null when
  // empty.
  virtual IAssetDefinition* getAsset() const = 0;

 protected:
  virtual ~AssetLookupResult();
};

class CORVANE_PLATFORM_API IAssetLibrary {
 public:
  // Never null; hand it back with releaseResult().
  virtual AssetLookupResult* findAsset(const IString& assetId) = 0;
  virtual void releaseResult(AssetLookupResult* result) = 0;
  // New instance owned by the caller, or null.
  virtual IAssetInstance* instantiate(const IAssetDefinition* asset) = 0;
  // Makes the file that an asset URI names present in folder (empty: a
  // private folder of the process); fills path. False when the library does
  // not hold it.
  virtual bool extractFile(IString& path, const IString& uri, const IString& folder, int flags) = 0;
  virtual bool getIdentifier(IString& identifier) const = 0;
  virtual bool getPath(IString& path) const = 0;
  // The number of assets the library holds, and the id of each in the
  // library's own order; getAssetId answers false, with id untouched, for an
  // index not below getAssetCount().
  virtual unsigned int getAssetCount() const = 0;
  virtual bool getAssetId(unsigned int index, IString& id) const = 0;

 protected:
  virtual ~IAssetLibrary();
};

class CORVANE_PLATFORM_API IAssetSerializer {
 public:
  // Seven one-byte switches, in this order.
  struct Options {
    unsigned char writeHeader = 1;             // 1: magic and version first
    unsigned char compactStrings = 0;          // 2: reserved
    unsigned char writeDefaults = 0;           // 3: reserved
    unsigned char packReferencedFiles = 0;     // 4: pack the bytes of files that file URIs name
    unsigned char includeConnectedAssets = 1;  // 5: write connected instances into the blob
    unsigned char writeTimestamps = 0;         // 6: reserved
    unsigned char keepLibraryReferences = 1;   // 7: reserved
    // 8: name what is written by what it is, so that the same assets give
    // the same blob: an instance of a library asset is written under a
    // name-based UUID of its library, asset id and content, and the token of
    // packed URIs comes from all that and the packed files' bytes. Otherwise
    // each instance is written under its own id and the token is random.
    unsigned char nameByContent = 0;
  };

  // Takes the instance (and, with option 5, what it connects to); id receives
  // the id under which it will be written. The instance must stay alive until
  // the serializer is released.
  virtual bool addAsset(const IAssetInstance* instance, IString& id) = 0;
  virtual bool write(core::io::IDataStream* stream, int flags) = 0;
  virtual bool writeToString(IString& text, int flags) = 0;
  virtual void release() = 0;

 protected:
  virtual ~IAssetSerializer();
};

class CORVANE_PLATFORM_API IAssetDeserializer {
 public:
  // Reads the index of the assets in the stream. The stream must outlive the
  // deserializer: packed file bytes are fetched from it on demand.
  virtual bool read(core::io::IDataStream* stream, ILibraryRequest* request) = 0;
  // A new instance of the asset; the caller releases it. Null for an id not
  // read. The instances it connects to may be shared with other instances
  // that the deserializer answered.
  virtual IAssetInstance* getAsset(const IString& id) = 0;
  // Writes a packed file into folder (empty: a private folder of the
  // process), never outside it; fills path.
  virtual bool extractFile(IString& path, const IString& uri, const IString& folder, int flags) = 0;
  // The number of distinct asset ids of every stream read so far, and each
  // id in the order first read; getAssetId answers false, with id
  // untouched, for an index not below getAssetCount().
  virtual unsigned int getAssetCount() const = 0;
  virtual bool getAssetId(unsigned int index, IString& id) const = 0;
  // The length in bytes of the packed file of exactly that URI, from the
  // stream that extractFile would copy it from; false, with size untouched,
  // when no stream read holds it. Nothing is read from the stream.
  virtual bool getFileSize(const IString& uri, std::uint64_t& size) const = 0;
  virtual void release() = 0;

 protected:
  virtual ~IAssetDeserializer();
};

class CORVANE_PLATFORM_API ManagerSettings {
 public:
  virtual void setLibraryDirectory(const IString& directory) = 0;
  // Folders searched after the library directory.
  virtual void addTextureFolder(const IString& folder) = 0;
  // A relative path resolved against the library directory, then the texture
  // folders, to a file that exists there and does not leave that folder.
  // Fills fullPath and answers true, or leaves it empty and answers false.
  virtual bool resolveFilePath(const IString& path, IString& fullPath) const = 0;
  // Whether the folder is among the texture folders, spelt as it was added.
  virtual bool hasTextureFolder(const IString& folder) const = 0;
  // Takes the folder, spelt as it was added, out of the texture folders;
  // nothing happens when it is not among them.
  virtual void removeTextureFolder(const IString& folder) = 0;

 protected:
  virtual ~ManagerSettings();
};

// Why a library was refused: which file, where in it and what was wrong.
struct CORVANE_PLATFORM_API LibraryError {
  // The library file, or the path as given when no library file was found.
  core::string::UTF8String file;
  // 1-based place of the fault in the file; both 0 when the cause has no
  // place in the text (a missing, unreadable or oversized file). Columns
  // count characters (UTF-8 sequences), a tab as one.
  unsigned int line = 0;
  unsigned int column = 0;
  // What was wrong, without the place: "scalar 'generic_glossiness' value
  // 1.5 is above its maximum 1".
  core::string::UTF8String message;

  // "file:line:column: message", or "file: message" when there is no place
  // (and without "file: " when there is no file either).
  core::string::UTF8String describe() const;
};

class CORVANE_PLATFORM_API IAssetLibraryManager {
 public:
  virtual bool initialize() = 0;
  virtual void release() = 0;
  // Borrowed; lives as long as the manager.
  virtual ManagerSettings* getSettings() = 0;
  virtual bool getSystemLibraryDirectory(IString& directory) const = 0;
  virtual unsigned int getLibraryCount() const = 0;
  virtual bool getLibraryType(unsigned int index, int& type) const = 0;
  virtual bool getLibraryPath(unsigned int index, IString& path) const = 0;
  // An open library, closed with closeLibrary(); null on failure, when
  // getLastLibraryError() tells why.
  virtual IAssetLibrary* openLibrary(const IString& path) = 0;
  // Why the last openLibrary() of the calling thread on this manager
  // answered null: true, with `error` filled. False, with `error` untouched,
  // when that call succeeded or the thread has made none. Each thread reads
  // its own record, so threads never see each other's refusals. A manager
  // that keeps no reasons answers false.
  virtual bool getLastLibraryError(LibraryError& error) const;
  // Every fault of that refusal: a malformed library file may hold many, in
  // file order, the first being the one getLastLibraryError() answers. 0
  // when there is none to tell; a manager that keeps one reason answers 1.
  virtual unsigned int getLastLibraryErrorCount() const;
  // Fault `index` of those; false, with `error` untouched, past the last.
  virtual bool getLastLibraryErrorAt(unsigned int index, LibraryError& error) const;
  virtual void closeLibrary(IAssetLibrary* library) = 0;
  // A library that the manager already has open, borrowed; or null.
  virtual IAssetLibrary* findLibrary(const IString& identifier) = 0;
  // New serializer / deserializer; the caller releases it. Null on failure.
  virtual IAssetSerializer* createSerializer(const IAssetSerializer::Options& options) = 0;
  virtual IAssetDeserializer* createDeserializer() = 0;

 protected:
  virtual ~IAssetLibraryManager();
};

// The process-wide manager, or null. Not a new reference: pair initialize()
// with release().
CORVANE_PLATFORM_API IAssetLibraryManager* GetIAssetLibraryManager();
// Where the system library content lies; empty means the built-in content.
CORVANE_PLATFORM_API void SetSystemLibraryDirectory(const IString& directory);

}  // namespace assets
}  // namespace platform
}  // namespace corvane
