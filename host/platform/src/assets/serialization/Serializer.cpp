// The host serializer: walks the instances it was given (and, with option 5,
// everything they connect to) into a BlobIndex, packs the files that
// file-flagged URI properties name (option 4), and writes the blob in a few
// large pieces.
#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <blake2.h>

#include "PositionIndex.h"
#include "assets/ExtractedFile.h"
#include "assets/LibraryPaths.h"
#include "assets/Model.h"
#include "assets/SafeFileName.h"
#include "assets/serialization/BlobFormat.h"
#include "assets/serialization/Serialization.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace {

namespace fs = std::filesystem;
using core::string::UTF8String;

// Packed file bytes go to the stream in pieces of this size, so that a big
// texture is never held whole and the piece stays in cache between the file
// read and the stream write. The stream has been grown to the blob's size
// before (reserve), so the number of pieces costs no reallocation.
constexpr std::size_t kCopyPieceSize = 1u << 20;

using InstanceOwner = std::unique_ptr<const IAssetInstance, Releaser>;
using DefinitionOwner = std::unique_ptr<const IAssetDefinition, Releaser>;

class IteratorOwner {
 public:
  explicit IteratorOwner(const IAssetInstance* instance)
      : instance_(instance), iterator_(instance->createPropertyIterator(1)) {}
  ~IteratorOwner() {
    if (iterator_ != nullptr) instance_->releasePropertyIterator(iterator_);
  }
  IteratorOwner(const IteratorOwner&) = delete;
  IteratorOwner& operator=(const IteratorOwner&) = delete;
  IPropertyIterator* get() const { return iterator_; }

 private:
  const IAssetInstance* instance_;
  IPropertyIterator* iterator_;
};

template <typename Getter>
std::string TextOf(Getter getter) {
  UTF8String text;
  if (!getter(text)) return std::string();
  return text.string();
}

// Asset URIs name packed or library files, not paths on this machine.
bool IsAssetUri(const std::string& uri) { return uri.rfind("zem:?asset=", 0) == 0; }

// The path of a library that the process-wide manager has open under that
// identifier; empty otherwise (requestLibrary then goes by the identifier).
std::string LibraryPathOf(const std::string& identifier) {
  IAssetLibraryManager* manager = GetIAssetLibraryManager();
  IAssetLibrary* library = manager == nullptr ? nullptr : manager->findLibrary(UTF8String(identifier));
  if (library == nullptr) return std::string();
  return TextOf([&](IString& path) { return library->getPath(path); });
}

std::vector<LocalizedRecord> LocalizedTexts(const IAssetDefinition& definition, bool keywords) {
  std::vector<LocalizedRecord> records;
  if (const auto* host = dynamic_cast<const AssetDefinition*>(&definition)) {
    for (const LocalizedText& text : keywords ? host->keywords() : host->categories()) {
      records.push_back({text.text, text.translations});
    }
    return records;
  }
  const UTF8String defaultLocale;
  unsigned int count = keywords ? definition.getKeywordCount() : definition.getCategoryCount();
  for (unsigned int i = 0; i < count; ++i) {
    UTF8String text;
    bool found = keywords ? definition.getKeyword(i, text, defaultLocale) : definition.getCategory(i, text, defaultLocale);
    if (found) records.push_back({text.string(), {}});
  }
  return records;
}

// The values of a property as its type's kind; kNone when the value object
// lacks the view that the type calls for.
void ReadValues(const IProperty& property, PropertyRecord& record) {
  const IValue* value = property.getValue();
  record.kind = ValueKind::kNone;
  if (value == nullptr) return;
  const unsigned int count = value->getCount();
  const ValueKind kind = ValueKindOfType(record.type);
  switch (kind) {
    case ValueKind::kNone:
      return;
    case ValueKind::kStrings: {
      const auto* uris = record.type == kPropertyUri ? dynamic_cast<const IUriValue*>(value) : nullptr;
      const auto* uuids = record.type == kPropertyUuid ? dynamic_cast<const IUuidValue*>(value) : nullptr;
      const auto* strings = dynamic_cast<const IStringValue*>(value);
      if (uris == nullptr && uuids == nullptr && strings == nullptr) return;
      for (unsigned int i = 0; i < count; ++i) {
        UTF8String text;
        if (uris != nullptr) {
          uris->getUri(text, i);
        } else if (uuids != nullptr) {
          uuids->getUuid(text, i);
        } else {
          strings->getString(text, i);
        }
        record.strings.push_back(text.string());
      }
      break;
    }
    case ValueKind::kBooleans: {
      const auto* booleans = dynamic_cast<const IBooleanValue*>(value);
      if (booleans == nullptr) return;
      for (unsigned int i = 0; i < count; ++i) record.booleans.push_back(booleans->getBoolean(i));
      break;
    }
    case ValueKind::kIntegers: {
      const auto* integers = dynamic_cast<const IIntegerValue*>(value);
      if (integers == nullptr) return;
      for (unsigned int i = 0; i < count; ++i) record.integers.push_back(integers->getInteger(i));
      break;
    }
    case ValueKind::kScalars: {
      const auto* scalars = dynamic_cast<const IScalarValue*>(value);
      if (scalars == nullptr) return;
      record.unit = scalars->getUnit();
      if (const IScalarRange* range = scalars->getRange()) {
        record.hasMinimum = range->hasMinimum();
        record.hasMaximum = range->hasMaximum();
        if (record.hasMinimum) record.minimum = range->getMinimum();
        if (record.hasMaximum) record.maximum = range->getMaximum();
      }
      for (unsigned int i = 0; i < count; ++i) record.scalars.push_back(scalars->getScalar(i));
      break;
    }
    case ValueKind::kColors: {
      const auto* colors = dynamic_cast<const IColorValue*>(value);
      if (colors == nullptr) return;
      for (unsigned int i = 0; i < count; ++i) {
        ColorRecord color;
        colors->getColor(color.red, color.green, color.blue, color.alpha, i);
        record.colors.push_back(color);
      }
      break;
    }
    case ValueKind::kChoices: {
      const auto* choices = dynamic_cast<const IChoiceListValue*>(value);
      if (choices == nullptr) return;
      if (const IChoiceList* list = choices->getChoiceList()) {
        record.hasChoiceList = true;
        for (int i = 0; i < list->getEntryCount(); ++i) {
          const IChoiceEntry* entry = list->getEntry(i);
          record.choiceEntries.push_back(
              entry == nullptr ? std::string() : TextOf([&](IString& name) { return entry->getName(name); }));
        }
      }
      for (unsigned int i = 0; i < count; ++i) record.selections.push_back(choices->getSelection(i));
      break;
    }
  }
  record.kind = kind;
}

// A file to copy into the packed region, in index order. The path as its
// text: a path object keeps a list of its parts, ten times the bytes for a
// library of many files.
struct PackedSource {
  fs::path::string_type path;
  std::uint64_t length = 0;
};

// With option 8 (nameByContent) written assets are named by what they are, so
// that writing the same assets twice gives the same blob: an instance of a
// library asset is written under the name-based GUID (NameGuid) of its
// library, its asset id and its content with everything it connects to; the
// blob's token comes from all that was written and the bytes of the files it
// packs. An instance of no library asset keeps its own (random) id.

// Stands for the token in packed URIs until the token is known.
constexpr char kTokenToCome[] = "0000000000000000";

class Serializer final : public IAssetSerializer, private LiveCounted {
 public:
  explicit Serializer(const Options& options)
      : options_(options), randomToken_(options.nameByContent != 0 ? std::string() : NewRandomToken()) {}
  Serializer(const Serializer&) = delete;
  Serializer& operator=(const Serializer&) = delete;

  bool addAsset(const IAssetInstance* instance, IString& id) override {
    if (instance == nullptr) return false;
    const std::size_t instanceHash = std::hash<const IAssetInstance*>()(instance);
    const std::size_t known = rootPositions_.Find(
        instanceHash, [&](std::size_t position) { return roots_[position].instance.get() == instance; });
    if (known != hostindex::PositionIndex::kNone) {
      AssignUtf8(id, roots_[known].id);
      return true;
    }
    std::size_t idHash = 0;  // of the candidate last tried, so of the id taken
    std::string rootId = UniqueId(BaseId(instance), [&](const std::string& candidate) {
      idHash = std::hash<std::string>()(candidate);
      return !isRootId(candidate, idHash);
    });
    AssignUtf8(id, rootId);
    // Room first, so that taking the reference and recording it cannot be
    // parted by running out of memory.
    rootPositions_.Reserve(roots_.size() + 1);
    rootIdPositions_.Reserve(roots_.size() + 1);
    roots_.push_back(Root{InstanceOwner(), std::move(rootId)});
    instance->addReference();
    roots_.back().instance.reset(instance);
    rootPositions_.Add(instanceHash, roots_.size() - 1);
    rootIdPositions_.Add(idHash, roots_.size() - 1);
    return true;
  }

  bool write(core::io::IDataStream* stream, int) override {
    if (stream == nullptr) return false;
    BlobIndex index;
    if (!buildIndex(index)) return false;
    std::vector<PackedSource> sources;
    std::vector<std::string*> packedUris;
    // Many tiny packed files would make a blob that the reader refuses.
    if (options_.packReferencedFiles != 0) {
      packFiles(index, sources, packedUris);
      if (!sources.empty() && !HasBoundedBuildCost(index)) return false;
    }
    const bool tokenFromContent = !sources.empty() && options_.nameByContent != 0;
    if (!sources.empty() && !tokenFromContent) SetToken(packedUris, randomToken_);
    std::uint64_t packedBytes = 0;
    for (const PackedSource& source : sources) packedBytes += source.length;
    // The token leaves every length as it was: the blob's size is known
    // before the token is.
    std::string head = EncodeIndex(index, options_.writeHeader != 0);
    const std::int64_t start = stream->seekWrite(0, 1);
    const bool seeks = reserve(*stream, start, head.size() + packedBytes);
    if (tokenFromContent && !seeks) {
      // The token must be in the index before the index is written: every
      // packed file is read twice, once for the token and once to copy it.
      const std::size_t headerBytes = options_.writeHeader != 0 ? kBlobHeaderSize : 0;
      const bool given = giveToken(head.data() + headerBytes, head.size() - headerBytes, sources, packedUris);
      std::string().swap(head);
      if (!given) return false;
      head = EncodeIndex(index, options_.writeHeader != 0);
    }
    if (!writeAll(*stream, head.data(), head.size())) return false;
    if (sources.empty()) return true;
    std::vector<char> piece(static_cast<std::size_t>(std::min<std::uint64_t>(kCopyPieceSize, packedBytes)));
    if (!tokenFromContent || !seeks) {
      for (const PackedSource& source : sources) {
        if (!copyFile(*stream, source, piece, nullptr)) return false;
      }
      return true;
    }
    // A stream that can go back is written in one pass: the index with the
    // token still to come, then the packed bytes, hashed as they are copied
    // (each file is read once), then the index again with the token. The
    // token leaves every length as it was, so the second index takes the
    // place of the first exactly.
    TokenDigest digest;
    if (!digest.start()) return false;
    const std::size_t headerBytes = options_.writeHeader != 0 ? kBlobHeaderSize : 0;
    digest.update(head.data() + headerBytes, head.size() - headerBytes);
    // Not held while the files are copied: it is made again with the token.
    const std::size_t headBytes = head.size();
    std::string().swap(head);
    for (const PackedSource& source : sources) {
      if (!copyFile(*stream, source, piece, &digest)) return false;
    }
    std::string token;
    if (!digest.finish(token)) return false;
    SetToken(packedUris, token);
    head = EncodeIndex(index, options_.writeHeader != 0);
    if (head.size() != headBytes) return false;
    const std::int64_t end = stream->seekWrite(0, 1);
    if (end < 0 || stream->seekWrite(start, 0) != start) return false;
    if (!writeAll(*stream, head.data(), head.size())) return false;
    // A stream that writes at its end whatever its position (a file opened
    // to append) did not put the index back in its place.
    if (stream->seekWrite(0, 1) != start + static_cast<std::int64_t>(head.size())) return false;
    return stream->seekWrite(end, 0) == end;
  }

  bool writeToString(IString& text, int) override {
    BlobIndex index;
    if (!buildIndex(index)) return false;
    AssignUtf8(text, FormatIndexAsText(index));
    return true;
  }

  void release() override { delete this; }

 private:
  ~Serializer() override = default;

  // The id under which an instance is written, before it is made unique: the
  // name of its library asset and content (above), else its own instance id.
  std::string BaseId(const IAssetInstance* instance) {
    std::string derived = options_.nameByContent != 0 ? derivedId(instance) : std::string();
    if (!derived.empty()) return derived;
    return TextOf([&](IString& id) { return instance->getInstanceId(id); });
  }

  // The name of a library asset's instance by its content; empty for an
  // instance of no library asset, or one whose connections could not be
  // written.
  std::string derivedId(const IAssetInstance* instance) {
    std::string libraryId, assetId;
    {
      DefinitionOwner definition(instance->getAssetDefinition());
      if (definition == nullptr) return std::string();
      libraryId = TextOf([&](IString& text) { return definition->getLibraryId(text); });
      assetId = TextOf([&](IString& text) { return definition->getId(text); });
    }
    if (libraryId.empty() || assetId.empty()) return std::string();
    // The instance with what it reaches, as it would be written alone, less
    // what is drawn at random.
    BlobIndex alone;
    if (!buildIndex({instance}, {std::string()}, false, alone)) return std::string();
    for (AssetRecord& asset : alone.assets) {
      asset.id.clear();
      asset.versionGuid.clear();
    }
    return NameGuid("instance\n" + libraryId + "\n" + assetId + "\n" + EncodeIndex(alone, false));
  }

  // base made unique within the blob (foreign instances may share an id, and
  // two instances of one content share a name) by the first suffix that
  // `claim` accepts.
  template <typename Claim>
  static std::string UniqueId(std::string base, Claim claim) {
    if (base.empty()) base = "asset";
    if (claim(base)) return base;
    for (int suffix = 2;; ++suffix) {
      std::string id = base + "-" + std::to_string(suffix);
      if (claim(id)) return id;
    }
  }

  // Whether a root was given `id`, whose hash is `hash`.
  bool isRootId(const std::string& id, std::size_t hash) const {
    return rootIdPositions_.Find(hash, [&](std::size_t position) { return roots_[position].id == id; }) !=
           hostindex::PositionIndex::kNone;
  }

  // Every taken instance and what it reaches, breadth first; false for a
  // connection cycle or a chain too deep to be read back.
  bool buildIndex(BlobIndex& index) {
    std::vector<const IAssetInstance*> instances;
    std::vector<std::string> ids;
    for (const Root& root : roots_) {
      instances.push_back(root.instance.get());
      ids.push_back(root.id);
    }
    return buildIndex(instances, ids, true, index);
  }

  // The same for the given roots under the given ids. Connected instances
  // are named by their content (nameByContent) or by their own ids.
  bool buildIndex(const std::vector<const IAssetInstance*>& rootInstances, const std::vector<std::string>& rootIds,
                  bool nameByContent, BlobIndex& index) {
    std::map<const IAssetInstance*, std::uint32_t> assetIndexOf;
    std::map<std::pair<std::string, std::string>, std::uint32_t> libraryIndexOf;
    std::vector<InstanceOwner> held;  // connected instances, alive until the walk ends
    std::vector<const IAssetInstance*> queue;

    auto assetIndex = [&](const IAssetInstance* instance) {
      auto found = assetIndexOf.find(instance);
      if (found != assetIndexOf.end()) return found->second;
      auto position = static_cast<std::uint32_t>(queue.size());
      assetIndexOf.emplace(instance, position);
      queue.push_back(instance);
      return position;
    };
    auto libraryIndex = [&](const std::string& path, const std::string& identifier) {
      auto key = std::make_pair(path, identifier);
      auto found = libraryIndexOf.find(key);
      if (found != libraryIndexOf.end()) return found->second;
      auto position = static_cast<std::uint32_t>(index.libraries.size());
      index.libraries.push_back({path, identifier});
      libraryIndexOf.emplace(key, position);
      return position;
    };

    // Roots keep the ids that addAsset answered; connected instances get
    // theirs afresh on every write, since only the roots are held between.
    std::set<std::string> used(rootIds.begin(), rootIds.end());
    for (const IAssetInstance* root : rootInstances) assetIndex(root);
    for (std::size_t next = 0; next < queue.size(); ++next) {
      const IAssetInstance* instance = queue[next];
      AssetRecord asset = describe(instance);
      if (next < rootInstances.size()) {
        asset.id = rootIds[next];
      } else {
        std::string base = nameByContent && options_.nameByContent != 0 ? derivedId(instance) : std::string();
        if (base.empty()) base = TextOf([&](IString& id) { return instance->getInstanceId(id); });
        asset.id = UniqueId(std::move(base), [&](const std::string& id) { return used.insert(id).second; });
      }

      IteratorOwner iterator(instance);
      for (IPropertyIterator* it = iterator.get(); it != nullptr && it->isValid(); it->next()) {
        IProperty* property = it->current();
        if (property == nullptr) continue;
        PropertyRecord record;
        record.name = TextOf([&](IString& name) { return property->getName(name); });
        record.type = property->getType();
        record.flags = property->getFlags();
        record.connected = property->isConnected();
        ReadValues(*property, record);

        const auto* hostProperty = dynamic_cast<const Property*>(property);
        const unsigned int connections = property->getConnectedInstanceCount();
        for (unsigned int c = 0; c < connections; ++c) {
          ConnectionRecord connection;
          if (hostProperty != nullptr && c < hostProperty->connections().size() &&
              hostProperty->connections()[c].unresolved) {
            // Still unresolved since it was read: keep pointing at its library.
            const UnresolvedReference& reference = hostProperty->connections()[c].reference;
            connection.kind = ConnectionKind::kLibrary;
            connection.target = libraryIndex(reference.libraryPath, reference.libraryId);
            connection.assetId = reference.assetId;
            record.connections.push_back(connection);
            continue;
          }
          InstanceOwner connected(property->getConnectedInstance(c));
          if (connected == nullptr) {
            record.connections.push_back(connection);
            continue;
          }
          if (options_.includeConnectedAssets == 0) {
            DefinitionOwner definition(connected->getAssetDefinition());
            std::string libraryId, assetId;
            if (definition != nullptr) {
              libraryId = TextOf([&](IString& text) { return definition->getLibraryId(text); });
              assetId = TextOf([&](IString& text) { return definition->getId(text); });
            }
            if (!libraryId.empty() && !assetId.empty()) {
              connection.kind = ConnectionKind::kLibrary;
              connection.target = libraryIndex(LibraryPathOf(libraryId), libraryId);
              connection.assetId = assetId;
              record.connections.push_back(connection);
              continue;
            }
            // No library to find it in again: it goes into the blob after all.
          }
          const bool reachedFirst = assetIndexOf.count(connected.get()) == 0;
          connection.kind = ConnectionKind::kAsset;
          connection.target = assetIndex(connected.get());
          record.connections.push_back(connection);
          if (reachedFirst) held.push_back(std::move(connected));
        }
        asset.properties.push_back(std::move(record));
      }
      index.assets.push_back(std::move(asset));
    }
    // What the reader would refuse is not written.
    return HasBoundedAcyclicConnections(index);
  }

  static AssetRecord describe(const IAssetInstance* instance) {
    AssetRecord asset;
    if (const ISchemaDefinition* schema = instance->getDefinition()) {
      asset.schemaName = TextOf([&](IString& text) { return schema->getSchemaName(text); });
      asset.assetType = TextOf([&](IString& text) { return schema->getAssetType(text); });
    }
    DefinitionOwner definition(instance->getAssetDefinition());
    if (definition != nullptr) {
      asset.hasDefinition = true;
      asset.definitionId = TextOf([&](IString& text) { return definition->getId(text); });
      asset.libraryId = TextOf([&](IString& text) { return definition->getLibraryId(text); });
      asset.keywords = LocalizedTexts(*definition, true);
      asset.categories = LocalizedTexts(*definition, false);
    }
    asset.versionGuid = TextOf([&](IString& text) { return instance->getVersionGuid(text); });
    return asset;
  }

  // Puts an asset URI ("zem:?asset=/<blob token>/<plain name>") in place of
  // every file path that a file-flagged URI property names and that can be
  // read, one packed file per distinct path. A path that cannot be read stays
  // as it is.
  // The token of those URIs is left to come (write gives it); packedUris receives
  // each string that holds one.
  void packFiles(BlobIndex& index, std::vector<PackedSource>& sources, std::vector<std::string*>& packedUris) {
    std::map<std::string, std::string> uriOfPath;
    std::set<std::string> names;
    std::uint64_t offset = 0;
    for (AssetRecord& asset : index.assets) {
      for (PropertyRecord& property : asset.properties) {
        if (property.type != kPropertyUri || property.kind != ValueKind::kStrings) continue;
        if ((property.flags & (kFlagFilePath | kFlagFilePathAlternate)) == 0) continue;
        for (std::string& value : property.strings) {
          if (value.empty() || IsAssetUri(value)) continue;
          fs::path path;
          if (!Locate(value, path)) continue;
          const std::string key = Utf8FromPath(path);
          auto known = uriOfPath.find(key);
          if (known != uriOfPath.end()) {
            value = known->second;
            packedUris.push_back(&value);
            continue;
          }
          // One status call: the size of a regular file (links followed),
          // an error for a folder, a device, a pipe or nothing at all, which
          // are never packed.
          std::error_code error;
          const std::uintmax_t length = fs::file_size(path, error);
          if (error) continue;
          std::string uri = std::string(kAssetUriPrefixSlash) + kTokenToCome + "/" + UniqueName(path, names);
          index.files.push_back({uri, offset, length});
          sources.push_back({path.native(), length});
          offset += length;
          uriOfPath.emplace(key, uri);
          value = uri;
          packedUris.push_back(&value);
        }
      }
    }
    for (PackedFileRecord& file : index.files) packedUris.push_back(&file.uri);
  }

  // The token of packed URIs named by content: 64 bits of a BLAKE2b of the
  // index written (with the token still to come) and the bytes of every
  // packed file, so that blobs of other assets or other files never share a
  // packed URI, and a blob of the same ones is the same. (BLAKE2b rather
  // than SHA-1: it reads every packed byte, and runs at several times
  // SHA-1's speed here.)
  class TokenDigest {
   public:
    bool start() { return blake2b_init(&state_, kTokenBytes) == 0; }
    void update(const char* bytes, std::size_t length) {
      blake2b_update(&state_, reinterpret_cast<const std::uint8_t*>(bytes), length);
    }
    bool finish(std::string& token) {
      std::uint8_t bytes[kTokenBytes];
      if (blake2b_final(&state_, bytes, kTokenBytes) != 0) return false;
      static const char kDigits[] = "0123456789abcdef";
      token.clear();
      for (std::uint8_t byte : bytes) {
        token += kDigits[byte >> 4];
        token += kDigits[byte & 0xF];
      }
      return true;
    }

   private:
    static constexpr std::size_t kTokenBytes = 8;
    blake2b_state state_;
  };

  static void SetToken(const std::vector<std::string*>& packedUris, const std::string& token) {
    const std::size_t at = std::char_traits<char>::length(kAssetUriPrefixSlash);
    for (std::string* uri : packedUris) uri->replace(at, token.size(), token);
  }

  // The content token for a stream that cannot go back to the index: a
  // first pass over every packed file, after the index encoded with the
  // token still to come (without the header); false when a file cannot be
  // read.
  static bool giveToken(const char* indexBytes, std::size_t indexLength, const std::vector<PackedSource>& sources,
                        const std::vector<std::string*>& packedUris) {
    TokenDigest digest;
    if (!digest.start()) return false;
    digest.update(indexBytes, indexLength);
    std::vector<char> piece(kCopyPieceSize);
    for (const PackedSource& source : sources) {
      RegularFileReader in{fs::path(source.path)};
      if (!in.isOpen()) return false;
      for (std::uint64_t left = source.length; left > 0;) {
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
        if (!in.readExact(piece.data(), size)) return false;
        digest.update(piece.data(), size);
        left -= size;
      }
    }
    std::string token;
    if (!digest.finish(token)) return false;
    SetToken(packedUris, token);
    return true;
  }

  // The path of the file that a URI value names: an absolute path as it
  // stands (links followed); a relative one only where the manager's settings
  // find it (library directory, texture folders, never above them). The
  // working directory plays no part: a relative path that a blob brought in
  // must not pick up whatever file of this machine it happens to reach from
  // there. Whether it is a regular file is the caller's one status call.
  static bool Locate(const std::string& value, fs::path& path) {
    const fs::path given = PathFromUtf8(value);
    if (given.is_absolute()) {
      path = given;
    } else {
      IAssetLibraryManager* manager = GetIAssetLibraryManager();
      ManagerSettings* settings = manager == nullptr ? nullptr : manager->getSettings();
      UTF8String resolved;
      if (settings == nullptr || !settings->resolveFilePath(UTF8String(value), resolved)) return false;
      path = PathFromUtf8(resolved.string());
    }
    return true;
  }

  // A plain file name for the packed file, taken from its own name where
  // that is plain, unique within the blob.
  static std::string UniqueName(const fs::path& path, std::set<std::string>& names) {
    std::string stem, extension;
    for (char c : Utf8FromPath(path.stem())) stem += safe_file_name_detail::IsPlainCharacter(c) && c != ' ' ? c : '_';
    for (char c : Utf8FromPath(path.extension())) {
      extension += safe_file_name_detail::IsPlainCharacter(c) && c != ' ' ? c : '_';
    }
    while (!stem.empty() && (stem.front() == '.' || stem.front() == '_')) stem.erase(0, 1);
    if (stem.size() > 64) stem.resize(64);
    while (!stem.empty() && stem.back() == '.') stem.pop_back();
    if (extension.size() > 11 || extension == ".") extension.clear();
    if (stem.empty() || safe_file_name_detail::IsDeviceName(stem)) stem = "file" + stem;
    std::string name = stem + extension;
    if (!safe_file_name_detail::IsPlainName(name)) {
      stem = "file";
      extension.clear();
      name = stem;
    }
    // A number inside a plain name keeps it plain.
    for (int suffix = 2; !names.insert(name).second; ++suffix) name = stem + "-" + std::to_string(suffix) + extension;
    return name;
  }

  // Grows a stream that grows exactly on every write to its final size at
  // once, by a writing seek past the end and back, so that the pieces that
  // follow never make it reallocate. Whether both seeks went where they
  // were sent says whether the stream can go back to its start: a pipe
  // cannot tell its position (start < 0), a device such as the null device
  // answers 0 wherever it is sent.
  static bool reserve(core::io::IDataStream& stream, std::int64_t start, std::uint64_t total) {
    if (start < 0) return false;
    const std::int64_t end = start + static_cast<std::int64_t>(total) + 1;
    const bool reached = stream.seekWrite(end, 0) == end;
    return stream.seekWrite(start, 0) == start && reached;
  }

  static bool writeAll(core::io::IDataStream& stream, const char* bytes, std::size_t length) {
    while (length > 0) {
      const unsigned int piece = static_cast<unsigned int>(std::min<std::size_t>(length, 1u << 30));
      if (stream.write(bytes, piece) != piece) return false;
      bytes += piece;
      length -= piece;
    }
    return true;
  }

  // Exactly the length measured when the index was made: a file that
  // shrank since would leave the index pointing past its bytes. A file that
  // was swapped for a pipe or device meanwhile is refused, not waited on.
  // Each piece goes to digest too, when there is one.
  static bool copyFile(core::io::IDataStream& stream, const PackedSource& source, std::vector<char>& piece,
                       TokenDigest* digest) {
    RegularFileReader in{fs::path(source.path)};
    if (!in.isOpen()) return false;
    std::uint64_t left = source.length;
    while (left > 0) {
      const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size()));
      if (!in.readExact(piece.data(), size)) return false;
      if (digest != nullptr) digest->update(piece.data(), size);
      if (!writeAll(stream, piece.data(), size)) return false;
      left -= size;
    }
    return true;
  }

  Options options_;
  // Without naming by content, the part of every packed URI that sets this
  // serializer's blobs apart from all others, so that a reader holding
  // several blobs never answers a packed file of one from another. A
  // serializer writes the same assets every time, so its blobs share it.
  std::string randomToken_;
  // Each root with one reference held and the id that addAsset answered.
  // A deque grows without moving what it holds or doubling its memory.
  struct Root {
    InstanceOwner instance;
    std::string id;
  };
  std::deque<Root> roots_;
  // Positions in roots_ by instance and by id, so that adding a root costs
  // the same however many were added before.
  hostindex::PositionIndex rootPositions_;
  hostindex::PositionIndex rootIdPositions_;
};

}  // namespace

IAssetSerializer* CreateSerializer(const IAssetSerializer::Options& options) { return new Serializer(options); }

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
