/*
 * Turns the asset library's instances, strings and error records into std strings, plain records,
 * shared Asset handles and thrown Failure objects. Instances come in through LibraryState by id,
 * through BlobState out of bytes or a file, or from conversion functions that adopt what the
 * library returns; the handles then feed the readers, the blob writers and the JSON, render style
 * and glTF exports. LibraryState and BlobState each guard their data with one mutex, and a
 * BlobState has read its blob once before a caller gets it. When a library call reports failure
 * without a reason of its own, ThrowLastError looks up the recorded one.
 */
#include "Objects.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "norva/CommonToVelmar.h"
#include "norva/LibraryFileNames.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/IdSet.h"
#include "norvacore/Utilities.h"

namespace norvapython {

namespace {

using PlatformUTF8String = corvane::platform::core::string::UTF8String;

std::string Text(const PlatformUTF8String& text) { return text.string(); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Lets a unique_ptr hold a definition that is given back with release() rather than delete, so
// that an exception while its strings are copied cannot leak it.
struct DefinitionReleaser {
  void operator()(const assets::IAssetDefinition* definition) const {
    if (definition != nullptr) definition->release();
  }
};
using DefinitionOwner = std::unique_ptr<assets::IAssetDefinition, DefinitionReleaser>;

// An iterator goes back to the instance that created it, so the deleter carries that instance. The
// instance is borrowed and must outlive the iterator.
struct IteratorCloser {
  const assets::IAssetInstance* instance;
  void operator()(assets::IPropertyIterator* iterator) const { instance->releasePropertyIterator(iterator); }
};

Entry TextEntry(const PlatformUTF8String& text) {
  Entry entry;
  entry.kind = Entry::Kind::kText;
  entry.text = Text(text);
  return entry;
}

// One entry through the view that the property's type calls for; kNone when
// the value lacks that view.
Entry EntryOf(int type, const assets::IValue& value, unsigned int index) {
  // Stays as constructed if no case below fills it, which is also what a type without a case gets.
  Entry entry;
  PlatformUTF8String text;
  switch (type) {
    case assets::kPropertyText:
    case assets::kPropertyTextFurther:
      if (const auto* strings = dynamic_cast<const assets::IStringValue*>(&value)) {
        strings->getString(text, index);
        return TextEntry(text);
      }
      break;
    case assets::kPropertyUri:
      if (const auto* uris = dynamic_cast<const assets::IUriValue*>(&value)) {
        uris->getUri(text, index);
        return TextEntry(text);
      }
      break;
    case assets::kPropertyUuid:
      if (const auto* uuids = dynamic_cast<const assets::IUuidValue*>(&value)) {
        uuids->getUuid(text, index);
        return TextEntry(text);
      }
      break;
    case assets::kPropertyBoolean:
      if (const auto* booleans = dynamic_cast<const assets::IBooleanValue*>(&value)) {
        entry.kind = Entry::Kind::kBoolean;
        entry.boolean = booleans->getBoolean(index);
      }
      break;
    case assets::kPropertyInteger:
      if (const auto* integers = dynamic_cast<const assets::IIntegerValue*>(&value)) {
        entry.kind = Entry::Kind::kInteger;
        entry.integer = integers->getInteger(index);
      }
      break;
    case assets::kPropertyScalar:
      if (const auto* scalars = dynamic_cast<const assets::IScalarValue*>(&value)) {
        entry.kind = Entry::Kind::kScalar;
        // A scalar uses the first of the numbers; a colour fills four of them in the order of
        // getColor's arguments.
        entry.numbers[0] = scalars->getScalar(index);
      }
      break;
    case assets::kPropertyColor:
      if (const auto* colors = dynamic_cast<const assets::IColorValue*>(&value)) {
        entry.kind = Entry::Kind::kColor;
        colors->getColor(entry.numbers[0], entry.numbers[1], entry.numbers[2], entry.numbers[3], index);
      }
      break;
    case assets::kPropertyChoiceList:
      if (const auto* choices = dynamic_cast<const assets::IChoiceListValue*>(&value)) {
        entry.kind = Entry::Kind::kChoice;
        // The selection is kept as an index even when no name can be found for it; the text then
        // stays empty. With selection 2, the integer is 2 and the text is the name of list entry
        // 2.
        entry.integer = choices->getSelection(index);
        const assets::IChoiceList* list = choices->getChoiceList();
        const assets::IChoiceEntry* chosen =
            list != nullptr ? list->getEntry(static_cast<int>(entry.integer)) : nullptr;
        if (chosen != nullptr && chosen->getName(text)) entry.text = Text(text);
      }
      break;
    default:
      break;
  }
  return entry;
}

// The names stand at their list index, so a choice Entry's integer can be used to look up its name
// here. A value without a choice view or without a list gives an empty vector.
std::vector<std::string> ChoiceNames(const assets::IValue& value) {
  std::vector<std::string> names;
  const auto* choices = dynamic_cast<const assets::IChoiceListValue*>(&value);
  const assets::IChoiceList* list = choices != nullptr ? choices->getChoiceList() : nullptr;
  if (list == nullptr) return names;
  for (int i = 0, count = list->getEntryCount(); i < count; ++i) {
    PlatformUTF8String name;
    const assets::IChoiceEntry* entry = list->getEntry(i);
    // A missing entry still adds an empty name. Skipping it would shift each later name away from
    // its index: with entry 1 missing, the name of entry 2 would land at 1.
    if (entry != nullptr) entry->getName(name);
    names.push_back(Text(name));
  }
  return names;
}

std::string InstanceId(const assets::IAssetInstance& instance) {
  PlatformUTF8String id;
  instance.getInstanceId(id);
  return Text(id);
}

// Takes over a raw instance as a shared handle; null in gives a null handle out, so callers can
// test the result instead of the pointer. The keeper is whatever must stay alive as long as the
// asset does.
AssetHandle Adopt(assets::IAssetInstance* instance, std::shared_ptr<void> keeper = nullptr) {
  // Owned before anything else runs, so the instance is released if reading the id or allocating
  // the Asset throws.
  InstanceOwner owner(instance);
  if (!owner) return nullptr;
  // Read in a statement of its own, because the next one moves the owner away.
  std::string id = InstanceId(*owner);
  return std::make_shared<Asset>(std::move(owner), std::move(id), std::move(keeper));
}

// The caller's dictionary as the library's texture map. Borrowed pointers:
// the handles live in the dictionary for the whole call.
class TextureMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  explicit TextureMap(const std::map<std::string, AssetHandle>& textures) : textures_(textures) {}
  // A key that is absent and a key that holds a null handle give the same answer, null. The id is
  // built from pointer and length, so it does not depend on a terminating zero.
  assets::IAssetInstance* Lookup(const Norva::UTF8String& textureId) const override {
    auto found = textures_.find(std::string(textureId.Value(), textureId.Length()));
    return found != textures_.end() && found->second ? found->second->get() : nullptr;
  }

 private:
  const std::map<std::string, AssetHandle>& textures_;
};

std::string Utf8(const Norva::UTF8String& text) { return std::string(text.Value(), text.Length()); }

}  // namespace

// Always throws, so callers need no return after it. The library's recorded code and message win;
// the arguments serve only when nothing is recorded. For example, a caller passing kIO still
// raises the recorded code if there is one.
void ThrowLastError(Norva::ErrorCode code, const std::string& otherwise) {
  Norva::ErrorInfo why = Norva::LastError();
  if (why.code == Norva::ErrorCode::kNone) throw Failure(code, otherwise);
  throw Failure(why.code, why.message);
}

// Goes by way of the library's UTF-8 string, so the std string must hold UTF-8, not text in a
// local code page. Narrow is the way back.
Norva::UTF16String Wide(const std::string& text) { return Norva::UTF16String(Norva::UTF8String(text)); }

std::string Narrow(const Norva::UTF16String& text) { return Utf8(Norva::UTF8String(text)); }

LibraryFailure::LibraryFailure(const Norva::VelmarAssetLibraryError& error)
    : Failure(Norva::ErrorCode::kNone,
              [&] {
                std::string where = Utf8(error.file);
                if (error.line != 0) where += ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
                return (where.empty() ? std::string() : where + ": ") + Utf8(error.message);
              }()),
      file(Utf8(error.file)),
      line(error.line),
      column(error.column),
      reason(Utf8(error.message)) {}

// The keeper is held for its lifetime alone: for extracted assets it is the BlobState they came
// from. It may be null.
Asset::Asset(InstanceOwner instance, std::string id, std::shared_ptr<void> keeper)
    : keeper_(std::move(keeper)), instance_(std::move(instance)), id_(std::move(id)) {}

// Collects what the instance and its definitions will tell. Each part is optional: a missing
// schema, definition or property leaves its fields as the summary was constructed, and no
// exception is raised for it.
AssetSummary Summarize(const Asset& asset) {
  AssetSummary summary;
  const assets::IAssetInstance& instance = asset.instance();
  if (const assets::ISchemaDefinition* schema = instance.getDefinition()) {
    PlatformUTF8String text;
    if (schema->getSchemaName(text)) summary.schema = Text(text);
    // Starts the second query from an empty string, so that text from the schema name cannot carry
    // over into the type.
    text = PlatformUTF8String();
    if (schema->getAssetType(text)) summary.type = Text(text);
  }
  // This definition is released at the end of the block, unlike the schema above, which is used
  // without a release. The strings are copied out before that.
  if (DefinitionOwner definition{instance.getAssetDefinition()}) {
    PlatformUTF8String text;
    if (definition->getId(text)) summary.definition = Text(text);
    text = PlatformUTF8String();
    if (definition->getLibraryId(text)) summary.library = Text(text);
    const PlatformUTF8String defaultLocale;
    for (unsigned int i = 0, count = definition->getKeywordCount(); i < count; ++i) {
      PlatformUTF8String keyword;
      definition->getKeyword(i, keyword, defaultLocale);
      summary.keywords.push_back(Text(keyword));
    }
    for (unsigned int i = 0, count = definition->getCategoryCount(); i < count; ++i) {
      PlatformUTF8String category;
      definition->getCategory(i, category, defaultLocale);
      summary.categories.push_back(Text(category));
    }
  }
  Norva::UTF16String name;
  if (Norva::VelmarUtil::GetPropertyValue(&instance, "UIName", name)) summary.name = Narrow(name);
  return summary;
}

// Walks the instance's properties and makes one record for each, in iterator order. Values, choice
// names and connected assets are copied or adopted, so the records do not depend on the iterator
// once it is closed.
std::vector<PropertyRecord> ReadProperties(const Asset& asset) {
  std::vector<PropertyRecord> records;
  const assets::IAssetInstance& instance = asset.instance();
  std::unique_ptr<assets::IPropertyIterator, IteratorCloser> iterator(instance.createPropertyIterator(0),
                                                                      IteratorCloser{&instance});
  // An instance that gives no iterator is reported as having no properties.
  if (!iterator) return records;
  for (; iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    // Still passes through the loop's next(), so a null property is skipped without stalling the
    // walk.
    if (property == nullptr) continue;
    PropertyRecord record;
    PlatformUTF8String name;
    property->getName(name);
    record.name = Text(name);
    const int type = property->getType();
    const char* typeName = Norva::PropertyTypeName(type);
    // A type the library has no name for is shown by its number, so that type 99 without a name
    // reads "type 99".
    record.type = typeName != nullptr ? typeName : "type " + std::to_string(type);
    record.flags = property->getFlags();
    if (type == assets::kPropertyScalar) {
      // Preset so that UnitName gets a defined value even when the lookup finds no unit; hasUnit
      // tells the two cases apart.
      Norva::UnitTypeEnum unit = Norva::kUnitNone;
      record.hasUnit = Norva::VelmarUtil::GetPropertyUnit(&instance, name, unit);
      record.unit = Norva::UnitName(unit);
    }
    if (const assets::IValue* value = property->getValue()) {
      for (unsigned int i = 0, count = value->getCount(); i < count; ++i) {
        // An entry without a usable view is added as well, so entry i stands for value index i.
        record.entries.push_back(EntryOf(type, *value, i));
      }
      if (type == assets::kPropertyChoiceList) record.choices = ChoiceNames(*value);
    }
    for (unsigned int i = 0, count = property->getConnectedInstanceCount(); i < count; ++i) {
      // Connected assets inherit the keeper, because they come from the same source as their
      // parent and may outlive it in the caller's hands. A null connection becomes a null handle
      // and keeps its place in the list.
      record.connections.push_back(Adopt(property->getConnectedInstance(i), asset.keeper()));
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The library fills the document's file list directly and the JSON through its own string type,
// which is copied over after success. On failure the half-filled document is dropped with the
// exception.
Document ExportMaterial(const Asset& asset) {
  Document document;
  Norva::UTF8String json;
  if (!Norva::VelmarUtil::MaterialToJSON(asset.get(), json, document.files)) {
    ThrowLastError(Norva::ErrorCode::kNone, "asset " + Quoted(asset.id()) + " cannot be written as a material document");
  }
  document.json = Utf8(json);
  return document;
}

// Library.

LibraryState::LibraryState(const std::string& path)
    : path_(path), library_(new Norva::VelmarAssetLibrary(Wide(path))) {
  if (!library_->IsOpen()) throw LibraryFailure(library_->Error());
}

// Waits for a call in progress, since each one holds the mutex while it uses the library. Calls
// that come after it throw ClosedFailure, apart from IsOpen and Close itself; closing twice does
// nothing more.
void LibraryState::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  library_.reset();
}

bool LibraryState::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return library_ != nullptr;
}

// Call it with mutex_ held, and keep holding the mutex while library_ is used, or Close could slip
// in between. It does not lock by itself: the mutex is not recursive, and its callers already own
// it.
void LibraryState::RequireOpen() const {
  if (library_ == nullptr) throw ClosedFailure("the library " + Quoted(path_) + " is closed");
}

std::string LibraryState::Identifier() {
  std::lock_guard<std::mutex> lock(mutex_);
  RequireOpen();
  return Utf8(library_->Identifier());
}

std::vector<std::string> LibraryState::AssetIds() {
  std::lock_guard<std::mutex> lock(mutex_);
  RequireOpen();
  // The ids are copied into std strings under the lock, so the result stays usable after Close.
  Norva::IdSet ids;
  library_->AssetIds(ids);
  std::vector<std::string> out;
  for (unsigned int i = 0; i < ids.Size(); ++i) out.push_back(Utf8(ids.At(i)));
  return out;
}

// An id the library cannot instantiate gives a null handle, not an exception; a closed library
// does throw. The asset carries the id that was asked for, where Adopt would read it from the
// instance.
AssetHandle LibraryState::Instantiate(const std::string& id) {
  std::lock_guard<std::mutex> lock(mutex_);
  RequireOpen();
  InstanceOwner instance(library_->Instantiate(Norva::UTF8String(id)));
  if (!instance) return nullptr;
  return std::make_shared<Asset>(std::move(instance), id, nullptr);
}

// Blob.

std::unique_ptr<Norva::VelmarAssetReader> BlobState::NewReader(const std::string& folder) {
  std::unique_ptr<Norva::VelmarAssetReader> reader(new Norva::VelmarAssetReader(Wide(library_), Wide(folder)));
  const bool read = fromFile_ ? reader->Read(Wide(path_))
                              : reader->Read(static_cast<unsigned int>(bytes_.size()),
                                             reinterpret_cast<unsigned char*>(&bytes_[0]));
  if (!read) {
    ThrowLastError(Norva::ErrorCode::kNone, fromFile_ ? "the file " + Quoted(path_) + " cannot be read as a blob"
                                                      : "the bytes cannot be read as a blob");
  }
  return reader;
}

std::shared_ptr<BlobState> BlobState::FromBytes(std::string bytes, const std::string& library) {
  // The reader takes at most an unsigned int of bytes.
  if (bytes.size() > 0xFFFFFFFFu) {
    throw Failure(Norva::ErrorCode::kLimitExceeded, "the bytes are too many for one blob (4 GiB or more)");
  }
  std::shared_ptr<BlobState> state(new BlobState);
  state->bytes_ = std::move(bytes);
  if (state->bytes_.empty()) state->bytes_.reserve(1);  // a pointer to hand over even for no bytes
  state->library_ = library;
  // Reading right away makes a bad blob fail here instead of at first use. It also puts in the
  // reader for the empty folder name, which AssetIds relies on being there.
  state->readers_[std::string()] = state->NewReader(std::string());
  return state;
}

// Keeps the path, not the contents: each new reader opens the file again, so the file has to stay
// in place while further folders may be asked for.
std::shared_ptr<BlobState> BlobState::FromFile(const std::string& path, const std::string& library) {
  std::shared_ptr<BlobState> state(new BlobState);
  state->fromFile_ = true;
  state->path_ = path;
  state->library_ = library;
  state->readers_[std::string()] = state->NewReader(std::string());
  return state;
}

// Gives one reader per folder, made at first use and then kept. Asking for "a", "b" and "a" again
// makes two readers and leaves folders_ as "a", "b". Call it with mutex_ held.
Norva::VelmarAssetReader& BlobState::ReaderFor(const std::string& folder) {
  auto found = readers_.find(folder);
  if (found != readers_.end()) {
    // The empty name has its reader from the start and is deliberately kept out of folders_, so
    // ExtractedFiles does not ask that reader. For other names, this makes sure that a stored
    // reader is also listed, and listed once.
    if (!folder.empty() && std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
      folders_.push_back(folder);
    }
    return *found->second;
  }
  std::unique_ptr<Norva::VelmarAssetReader> reader = NewReader(folder);
  // Refers to the reader object itself, not to the unique_ptr, so it stays valid after the move
  // into the map.
  Norva::VelmarAssetReader& made = *reader;
  readers_[folder] = std::move(reader);
  folders_.push_back(folder);
  return made;
}

std::vector<std::string> BlobState::AssetIds() {
  std::lock_guard<std::mutex> lock(mutex_);
  Norva::IdSet ids;
  readers_.at(std::string())->AssetIds(ids);
  std::vector<std::string> out;
  for (unsigned int i = 0; i < ids.Size(); ++i) out.push_back(Utf8(ids.At(i)));
  return out;
}

// Results follow the order of the ids, but may be fewer, so match them by each asset's id and not
// by position. Faults are appended to the caller's vector, which is not cleared. If "A" is found
// and "B" is left out with a recorded reason, one asset and one message come back.
std::vector<AssetHandle> BlobState::Extract(const std::vector<std::string>& ids, const std::string& folder,
                                            std::vector<std::string>& faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  Norva::VelmarAssetReader& reader = ReaderFor(folder);
  std::vector<AssetHandle> out;
  for (const std::string& id : ids) {
    // One id at a time: the reader leaves out ids it cannot give, and only
    // so does each instance keep the id it was asked for.
    Norva::IdSet one;
    one.AddWithUniquenessCheck(Norva::UTF8String(id));
    // Fresh on each pass, so instances found for an earlier id are not adopted again under this
    // one.
    Norva::VelmarAssetInstanceSet found;
    reader.ExtractAssets(one, found);
    // It answers true even when it left something out; the record says so.
    const Norva::ErrorInfo why = Norva::LastError();
    if (why.code != Norva::ErrorCode::kNone) faults.push_back(why.message);
    for (unsigned int i = 0; i < found.Size(); ++i) {
      InstanceOwner instance(found.At(i));
      // Passing itself as keeper ties this state, with its readers, to each asset: it is destroyed
      // only after the last such asset lets go. This needs the state to be owned by a shared_ptr,
      // as both factories arrange.
      if (instance) out.push_back(std::make_shared<Asset>(std::move(instance), id, shared_from_this()));
    }
  }
  return out;
}

// Lists the files folder by folder, in the order the folders were first used. ReaderFor stores a
// reader before it lists the folder, so the lookup by at() finds one for each name.
std::vector<std::string> BlobState::ExtractedFiles() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> out;
  for (const std::string& folder : folders_) {
    const Norva::VelmarAssetReader& reader = *readers_.at(folder);
    const unsigned int count = reader.ExtractedTextureFileCount();
    Norva::UTF16String* files = nullptr;
    reader.ExtractedTextureFiles(0, files);
    // The array belongs to this function once handed over. It is owned before the names are
    // converted, so it is freed even if a conversion throws.
    std::unique_ptr<Norva::UTF16String[]> owned(files);
    for (unsigned int i = 0; files != nullptr && i < count; ++i) out.push_back(Narrow(files[i]));
  }
  return out;
}

// Writing.

namespace {

// Handles are dereferenced without a test, so callers must pass none that are null.
Norva::VelmarAssetInstanceSet SetOf(const std::vector<AssetHandle>& handles) {
  Norva::VelmarAssetInstanceSet set;
  for (const AssetHandle& handle : handles) set.Add(handle->get());
  return set;
}

}  // namespace

// Returns the blob as a byte string of exactly the size reported, so zero bytes inside it survive.
// The ids the writer reports are not passed on.
std::string WriteBlob(const std::vector<AssetHandle>& handles, bool packFiles) {
  Norva::VelmarAssetWriter writer(SetOf(handles), packFiles);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  Norva::IdSet ids;
  const bool written = writer.Write(size, bytes, ids);
  std::unique_ptr<unsigned char[]> owned(bytes);  // handed over whatever the answer
  if (!written) ThrowLastError(Norva::ErrorCode::kNone, "the assets cannot be written as a blob");
  return std::string(reinterpret_cast<const char*>(owned.get()), size);
}

// The same as WriteBlob, but the library writes to the path itself and no buffer changes hands.
void WriteBlobFile(const std::vector<AssetHandle>& handles, bool packFiles, const std::string& path) {
  Norva::VelmarAssetWriter writer(SetOf(handles), packFiles);
  Norva::IdSet ids;
  if (!writer.Write(Wide(path), ids)) {
    ThrowLastError(Norva::ErrorCode::kNone, "the assets cannot be written to " + Quoted(path));
  }
}

// Conversions.

AssetHandle NewSystemAsset(const std::string& assetId) {
  AssetHandle asset = Adopt(Norva::VelmarUtil::GetAssetInstance(PlatformUTF8String(assetId)));
  // Not among the calls that keep a reason: the two ways to fail are told here.
  if (!asset) {
    throw Failure(Norva::ErrorCode::kNotFound,
                  "the system library has no asset " + Quoted(assetId) + ", or no system library is open");
  }
  return asset;
}

// The map and the style are lent to the library for this call, so both need to live only until it
// returns. Textures that the dictionary lacks are answered with null, and the conversion decides
// what that means.
AssetHandle RenderStyleToAsset(const Norva::RenderStyle& style, const std::map<std::string, AssetHandle>& textures) {
  const TextureMap map(textures);
  AssetHandle asset = Adopt(Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  if (!asset) ThrowLastError(Norva::ErrorCode::kNone, "the render style cannot be converted");
  return asset;
}

AssetHandle TextureToAsset(const Norva::MaterialTexture& texture, const std::string& folder) {
  // Declared outside the try so that it can be adopted below. That point is not reached after a
  // caught exception, since the handler itself throws.
  assets::IAssetInstance* made = nullptr;
  try {
    made = Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture, Wide(folder));
  } catch (const Norva::GeneralException& error) {
    // Failure of the copy arrives as an exception, not as a null result. kIO and this text apply
    // when the library has recorded no reason of its own.
    ThrowLastError(Norva::ErrorCode::kIO, "the texture's file cannot be copied: " + Utf8(error.Message()));
  }
  AssetHandle asset = Adopt(made);
  if (!asset) {
    ThrowLastError(Norva::ErrorCode::kNone, "the texture " + Quoted(Utf8(texture.Id())) + " cannot be converted");
  }
  return asset;
}

// Starts from a copy of the given style, so the caller's style is left unchanged. Gives back the
// converted style together with the textures that came with it.
CommonTextures AssetToRenderStyle(const Asset& asset, const Norva::RenderStyle& start) {
  CommonTextures out;
  out.style = start;
  Norva::RenderStyle* style = &out.style;
  Norva::TextureList list;
  const bool converted = Norva::VelmarToCommonUtil::ToCommonTexture(asset.get(), style, list);
  // The records are ours from here on, whatever the answer.
  std::vector<std::unique_ptr<Norva::IMaterialTexture>> owned;
  for (unsigned int i = 0; i < list.Size(); ++i) owned.emplace_back(list.Query(i));
  if (!converted) {
    ThrowLastError(Norva::ErrorCode::kNone, "asset " + Quoted(asset.id()) + " cannot be converted");
  }
  for (const auto& record : owned) {
    // Other kinds of texture record are left out and freed with the rest. Those that match are
    // copied by value, so the result does not point into the owned records.
    if (const auto* texture = dynamic_cast<const Norva::MaterialTexture*>(record.get())) {
      out.textures.push_back(*texture);
    }
  }
  return out;
}

// Counterpart of ExportMaterial for a style that is not an asset yet; textures are looked up in
// the dictionary by id, as in RenderStyleToAsset.
Document RenderStyleToJson(const Norva::RenderStyle& style, const std::map<std::string, AssetHandle>& textures) {
  const TextureMap map(textures);
  Document document;
  Norva::UTF8String json;
  if (!Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, &map, json, document.files)) {
    ThrowLastError(Norva::ErrorCode::kNone, "the render style cannot be written as a material document");
  }
  document.json = Utf8(json);
  return document;
}

// glTF.

Norva::GltfExportResult ExportGltf(const std::vector<AssetHandle>& materials, const Norva::GltfExportOptions& options) {
  // Plain pointers without ownership: the caller's handles keep the instances alive during the
  // export, and none of them may be null.
  std::vector<const assets::IAssetInstance*> instances;
  for (const AssetHandle& material : materials) instances.push_back(material->get());
  Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials(instances, options);
  // The reason for a failure travels in the result, so it is taken from there and ThrowLastError
  // is not used. An empty reason is replaced so that the exception always has a text.
  if (!result.succeeded) {
    throw Failure(Norva::ErrorCode::kNone, result.error.empty() ? "nothing could be written as glTF" : result.error);
  }
  return result;
}

// Handles failure as ExportGltf does: a result that did not succeed is thrown with its own reason,
// so what the caller receives has always succeeded.
Norva::GltfImportResult ImportGltf(const std::string& document, const std::string& folder,
                                   const std::string& identifier) {
  Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(document, folder, identifier);
  if (!result.succeeded) {
    throw Failure(Norva::ErrorCode::kNone, result.error.empty() ? "the glTF cannot be read" : result.error);
  }
  return result;
}

}  // namespace norvapython
