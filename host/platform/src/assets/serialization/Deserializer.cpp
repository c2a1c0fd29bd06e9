// The host deserializer: reads and checks the index of each stream it is
// given, builds new instances on demand, and copies packed file bytes out of
// the stream (still attached) only when a file is asked for.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

#include "assets/ExtractedFile.h"
#include "assets/LibraryPaths.h"
#include "assets/Model.h"
#include "assets/serialization/BlobFormat.h"
#include "assets/serialization/Serialization.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

namespace fs = std::filesystem;

// Packed bytes travel from the stream to the file in pieces of this size.
constexpr std::size_t kCopyPieceSize = 1u << 20;
// The index is read in pieces too, so that a stream which answers readExact
// only for modest counts still works.
constexpr std::uint64_t kIndexPieceSize = 64u << 20;

using InstanceOwner = std::unique_ptr<IAssetInstance, Releaser>;
using DefinitionOwner = std::unique_ptr<AssetDefinition, Releaser>;

bool ReadAt(core::io::IDataStream& stream, std::uint64_t position, char* bytes, std::uint64_t length) {
  const auto target = static_cast<std::int64_t>(position);
  if (stream.seekRead(target, 0) != target) return false;
  while (length > 0) {
    const auto piece = static_cast<unsigned int>(std::min<std::uint64_t>(length, kIndexPieceSize));
    if (!stream.readExact(bytes, piece)) return false;
    bytes += piece;
    length -= piece;
  }
  return true;
}

std::uint64_t LittleEndian64(const unsigned char* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

struct Source {
  core::io::IDataStream* stream = nullptr;  // borrowed; outlives the deserializer
  std::uint64_t packedStart = 0;
  BlobIndex index;
  // Hashed: a reader extracting every asset of a large blob looks up each id
  // once, and an ordered map's walk over long, alike ids would grow with it.
  std::unordered_map<std::string, std::uint32_t> assetById;
  std::unordered_map<std::string, std::size_t> fileByUri;
  // The instance built for each asset that a built instance connects to, by
  // index, holding one reference; empty until reached. Built once per
  // deserializer, so that thousands of assets that all lead to one big one
  // cost the blob's size, not its square.
  std::vector<InstanceOwner> connected;
  // Where the resolutions of its instances through the request given with
  // the stream remember what failed; null without a request.
  std::shared_ptr<ResolutionScope> scope;
};

std::unique_ptr<Property> MakeProperty(const PropertyRecord& record) {
  const std::string& name = record.name;
  const unsigned int flags = record.flags;
  switch (record.kind) {
    case ValueKind::kNone:
      // Textures and references are made so too: they carry no value object.
      return MakeUntypedProperty(name, record.type, flags);
    case ValueKind::kStrings: {
      // The decoder accepts string values only for the types that hold them.
      const PropertyTypeInfo* type = FindPropertyType(record.type);
      if (type == nullptr || type->makeStrings == nullptr) break;
      return type->makeStrings(name, record.strings, flags);
    }
    case ValueKind::kBooleans:
      return MakeBooleanProperty(name, record.booleans, flags);
    case ValueKind::kIntegers:
      return MakeIntegerProperty(name, record.integers, flags);
    case ValueKind::kScalars: {
      std::shared_ptr<const ScalarRange> range;
      if (record.hasMinimum || record.hasMaximum) {
        range = std::make_shared<ScalarRange>(record.hasMinimum, record.minimum, record.hasMaximum, record.maximum);
      }
      return MakeScalarProperty(name, record.scalars, record.unit, range, flags);
    }
    case ValueKind::kColors: {
      std::vector<Rgba> colors;
      colors.reserve(record.colors.size());
      for (const ColorRecord& color : record.colors) colors.push_back({color.red, color.green, color.blue, color.alpha});
      return MakeColorProperty(name, colors, flags);
    }
    case ValueKind::kChoices: {
      std::shared_ptr<const ChoiceList> list;
      if (record.hasChoiceList) list = std::make_shared<ChoiceList>(record.choiceEntries);
      return MakeChoiceListProperty(name, list, record.selections, flags);
    }
  }
  return MakeUntypedProperty(name, record.type, flags);
}

LocalizedText ToLocalized(const LocalizedRecord& record) {
  LocalizedText text;
  text.text = record.text;
  text.translations = record.translations;
  return text;
}

class Deserializer final : public IAssetDeserializer, private LiveCounted {
 public:
  Deserializer() = default;
  Deserializer(const Deserializer&) = delete;
  Deserializer& operator=(const Deserializer&) = delete;

  bool read(core::io::IDataStream* stream, ILibraryRequest* request) override {
    if (stream == nullptr) return false;
    auto source = std::make_unique<Source>();
    source->stream = stream;
    if (!readIndex(*source)) return false;
    source->scope = scopeFor(request);
    source->assetById.reserve(source->index.assets.size());
    source->fileByUri.reserve(source->index.files.size());
    for (std::size_t i = 0; i < source->index.assets.size(); ++i) {
      const std::string& id = source->index.assets[i].id;
      source->assetById.emplace(id, static_cast<std::uint32_t>(i));
      if (knownIds_.insert(id).second) ids_.push_back(id);
    }
    for (std::size_t i = 0; i < source->index.files.size(); ++i) source->fileByUri.emplace(source->index.files[i].uri, i);
    sources_.push_back(std::move(source));
    return true;
  }

  // The most recent read that holds the id answers, with a new instance of
  // the asset. The instances it connects to are shared: every instance
  // built by this deserializer that connects to one asset connects to the
  // one instance of it.
  IAssetInstance* getAsset(const IString& id) override {
    const std::string text = id.toUtf8();
    for (auto source = sources_.rbegin(); source != sources_.rend(); ++source) {
      auto found = (*source)->assetById.find(text);
      if (found == (*source)->assetById.end()) continue;
      return build(**source, found->second);
    }
    return nullptr;
  }

  bool extractFile(IString& path, const IString& uri, const IString& folder, int) override {
    const std::string uriText = uri.toUtf8();
    for (auto source = sources_.rbegin(); source != sources_.rend(); ++source) {
      auto found = (*source)->fileByUri.find(uriText);
      if (found == (*source)->fileByUri.end()) continue;
      fs::path target;
      if (!extract(**source, (*source)->index.files[found->second], folder.toUtf8(), target)) return false;
      AssignUtf8(path, Utf8FromPath(target));
      return true;
    }
    return false;
  }

  unsigned int getAssetCount() const override { return static_cast<unsigned int>(ids_.size()); }

  bool getAssetId(unsigned int index, IString& id) const override {
    if (index >= ids_.size()) return false;
    AssignUtf8(id, ids_[index]);
    return true;
  }

  bool getFileSize(const IString& uri, std::uint64_t& size) const override {
    const std::string uriText = uri.toUtf8();
    for (auto source = sources_.rbegin(); source != sources_.rend(); ++source) {
      auto found = (*source)->fileByUri.find(uriText);
      if (found == (*source)->fileByUri.end()) continue;
      size = (*source)->index.files[found->second].length;
      return true;
    }
    return false;
  }

  void release() override { delete this; }

 private:
  // The request may end right after the deserializer: the instances that
  // outlive it no longer remember through it.
  ~Deserializer() override {
    for (const auto& scope : scopes_) scope.second->detach();
  }

  // One scope per request, shared by every read through it, so that a
  // library missing for one stream's assets is not asked for again by
  // another's.
  std::shared_ptr<ResolutionScope> scopeFor(const ILibraryRequest* request) {
    if (request == nullptr) return nullptr;
    std::shared_ptr<ResolutionScope>& scope = scopes_[request];
    if (!scope) scope = std::make_shared<ResolutionScope>(request);
    return scope;
  }

  // Every length in the blob is checked against the bytes that the stream
  // holds before anything of that length is allocated or read.
  static bool readIndex(Source& source) {
    core::io::IDataStream& stream = *source.stream;
    const std::int64_t end = stream.seekRead(0, 2);
    if (end <= 0) return false;
    const auto blobLength = static_cast<std::uint64_t>(end);

    unsigned char prefix[kBlobHeaderSize];
    const std::size_t prefixLength = static_cast<std::size_t>(std::min<std::uint64_t>(blobLength, sizeof prefix));
    if (!ReadAt(stream, 0, reinterpret_cast<char*>(prefix), prefixLength)) return false;
    std::uint64_t lengthOffset = 0;
    if (!LocateIndex(prefix, prefixLength, blobLength, lengthOffset)) return false;

    unsigned char lengthBytes[kIndexLengthSize];
    if (!ReadAt(stream, lengthOffset, reinterpret_cast<char*>(lengthBytes), sizeof lengthBytes)) return false;
    const std::uint64_t indexLength = LittleEndian64(lengthBytes);
    const std::uint64_t indexStart = lengthOffset + kIndexLengthSize;
    if (indexLength > blobLength - indexStart) return false;
    // A file stream may hold more than a 32-bit process can allocate.
    if (indexLength > std::numeric_limits<std::size_t>::max() / 2) return false;

    std::string body(static_cast<std::size_t>(indexLength), '\0');
    if (indexLength > 0 && !ReadAt(stream, indexStart, &body[0], indexLength)) return false;
    source.packedStart = indexStart + indexLength;
    return DecodeIndex(body, blobLength - source.packedStart, source.index);
  }

  // The shared instance of connected asset `index`, with a new reference
  // for the caller; built on first use.
  IAssetInstance* connectedInstance(Source& source, std::uint32_t index) {
    if (source.connected.empty()) source.connected.resize(source.index.assets.size());
    if (!source.connected[index]) source.connected[index].reset(build(source, index));
    source.connected[index]->addReference();
    return source.connected[index].get();
  }

  // A new instance of asset `index`, connected to the shared instances of
  // the assets it connects to within the blob. Connections form no cycle and
  // no deep chain (checked when the index was read), so the recursion is
  // shallow.
  IAssetInstance* build(Source& source, std::uint32_t index) {
    const AssetRecord& asset = source.index.assets[index];
    std::shared_ptr<const SchemaDefinition> schema = schemaOf(asset.schemaName, asset.assetType);
    InstanceOwner made;
    Instance* instance = nullptr;
    if (asset.hasDefinition) {
      DefinitionOwner definition(AssetDefinition::Create(asset.definitionId, asset.libraryId, schema));
      for (const LocalizedRecord& keyword : asset.keywords) definition->addKeyword(ToLocalized(keyword));
      for (const LocalizedRecord& category : asset.categories) definition->addCategory(ToLocalized(category));
      instance = Instance::Create(schema, definition.get());
    } else {
      instance = Instance::Create(schema, nullptr);
    }
    made.reset(instance);
    instance->setResolutionScope(source.scope);
    if (!asset.versionGuid.empty()) instance->setVersionGuid(asset.versionGuid);

    for (const PropertyRecord& record : asset.properties) {
      Property* property = instance->addProperty(MakeProperty(record));
      property->setConnectedFlag(record.connected ? 1 : 0);
      for (const ConnectionRecord& connection : record.connections) {
        if (connection.kind == ConnectionKind::kAsset) {
          InstanceOwner connected(connectedInstance(source, connection.target));
          property->addConnection(connected.get());
        } else if (connection.kind == ConnectionKind::kLibrary) {
          const LibraryRecord& library = source.index.libraries[connection.target];
          property->addUnresolvedConnection({library.path, library.identifier, connection.assetId});
        } else {
          property->addConnection(nullptr);
        }
      }
    }
    return made.release();
  }

  std::shared_ptr<const SchemaDefinition> schemaOf(const std::string& name, const std::string& type) {
    auto key = std::make_pair(name, type);
    auto found = schemas_.find(key);
    if (found != schemas_.end()) return found->second;
    auto schema = std::make_shared<const SchemaDefinition>(name, type);
    schemas_.emplace(key, schema);
    return schema;
  }

  // A folder made, opened and given its name key once per deserializer.
  struct PreparedFolder {
    explicit PreparedFolder(const std::string& text) : folder(PathFromUtf8(text)) {}
    ExtractionFolder folder;
    std::string key;
  };

  static std::unique_ptr<PreparedFolder> prepare(const std::string& folderText) {
    auto prepared = std::make_unique<PreparedFolder>(folderText);
    if (!prepared->folder.isOpen()) return nullptr;
    prepared->key = ExtractionFolderKey(prepared->folder.path());
    return prepared;
  }

  // Writes the packed file into the folder under the name that
  // ExtractionName gives its URI, a plain name that cannot leave the folder.
  // Whatever the folder holds under that name is replaced, never written
  // through. A blob may pack thousands of small files, so the folder is
  // checked for the first of them only; when a later one fails (the folder
  // may have gone meanwhile) it is checked and the file tried again.
  bool extract(const Source& source, const PackedFileRecord& file, const std::string& folderText,
               fs::path& target) {
    const std::string folderName = folderText.empty() ? PrivateExtractionFolder() : folderText;
    if (folderName.empty()) return false;
    auto known = folders_.find(folderName);
    bool written = false;
    if (known != folders_.end()) {
      written = write(source, file, *known->second, target);
      if (!written) folders_.erase(known);
    }
    if (!written) {
      std::unique_ptr<PreparedFolder> folder = prepare(folderName);
      if (folder == nullptr) return false;
      known = folders_.emplace(folderName, std::move(folder)).first;
      written = write(source, file, *known->second, target);
    }
    if (written && folderText.empty()) RecordPrivateExtraction(target);
    return written;
  }

  static bool write(const Source& source, const PackedFileRecord& file, const PreparedFolder& folder,
                    fs::path& target) {
    ExtractedFile out(folder.folder, ExtractionNameForKey(folder.key, file.uri));
    const auto start = static_cast<std::int64_t>(source.packedStart + file.offset);
    if (source.stream->seekRead(start, 0) != start || !out.open()) return false;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(file.length, kCopyPieceSize)));
    for (std::uint64_t left = file.length; left > 0;) {
      const auto size = static_cast<unsigned int>(std::min<std::uint64_t>(left, piece.size()));
      if (!source.stream->readExact(piece.data(), size) || !out.write(piece.data(), size)) return false;
      left -= size;
    }
    if (!out.commit()) return false;
    target = out.target();
    return true;
  }

  std::vector<std::unique_ptr<Source>> sources_;
  // Every id read, once, in the order first read.
  std::vector<std::string> ids_;
  std::set<std::string> knownIds_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<const SchemaDefinition>> schemas_;
  std::map<std::string, std::unique_ptr<PreparedFolder>> folders_;  // by the folder's text
  std::map<const ILibraryRequest*, std::shared_ptr<ResolutionScope>> scopes_;
};

}  // namespace

IAssetDeserializer* CreateDeserializer() { return new Deserializer(); }

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
