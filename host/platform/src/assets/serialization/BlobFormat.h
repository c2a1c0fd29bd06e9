// The records of a serialized asset blob and their binary encoding
// (docs/serialized-format.md). The serializer fills a BlobIndex from live
// instances and encodes it; the deserializer decodes and validates one before
// it builds anything, so that nothing in a blob can make it read or allocate
// past the bytes it was given.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

constexpr char kBlobMagic[4] = {'C', 'V', 'A', 'B'};
constexpr std::uint32_t kBlobVersion = 1;
constexpr std::size_t kBlobHeaderSize = 8;

// How the values of a property are held, by the typed view of its value.
enum class ValueKind : std::uint8_t {
  kNone = 0,
  kStrings = 1,  // text, further text, URI, UUID
  kBooleans = 2,
  kIntegers = 3,
  kScalars = 4,
  kColors = 5,
  kChoices = 6,
};

enum class ConnectionKind : std::uint8_t {
  kEmpty = 0,    // a slot without an instance
  kAsset = 1,    // an asset of the same blob
  kLibrary = 2,  // an asset of another library
};

struct ConnectionRecord {
  ConnectionKind kind = ConnectionKind::kEmpty;
  std::uint32_t target = 0;  // asset index (kAsset) or library index (kLibrary)
  std::string assetId;       // kLibrary: the asset's id in that library
};

struct ColorRecord {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 0.0;
};

struct PropertyRecord {
  std::string name;
  std::int32_t type = 0;
  std::uint32_t flags = 0;
  bool connected = false;
  ValueKind kind = ValueKind::kNone;
  std::vector<std::string> strings;
  std::vector<bool> booleans;
  std::vector<std::int32_t> integers;
  std::int32_t unit = 0;
  bool hasMinimum = false;
  bool hasMaximum = false;
  double minimum = 0.0;
  double maximum = 0.0;
  std::vector<double> scalars;
  std::vector<ColorRecord> colors;
  std::vector<std::string> choiceEntries;
  std::vector<std::int32_t> selections;
  std::vector<ConnectionRecord> connections;
};

struct AssetRecord {
  std::string id;
  std::string schemaName;
  std::string assetType;
  bool hasDefinition = false;
  std::string definitionId;
  std::string libraryId;
  std::string versionGuid;
  std::vector<std::string> keywords;
  std::vector<std::string> categories;
  std::vector<PropertyRecord> properties;
};

struct LibraryRecord {
  std::string path;
  std::string identifier;
};

// A file packed after the index; offset counts from the first packed byte.
struct PackedFileRecord {
  std::string uri;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct BlobIndex {
  std::vector<LibraryRecord> libraries;
  std::vector<AssetRecord> assets;
  std::vector<PackedFileRecord> files;
};

// The value kind that a property type code carries; kNone for textures,
// references and unknown codes.
ValueKind ValueKindOfType(std::int32_t type);

// The header (when asked for), the index length and the index, ready for one
// write call; the packed bytes follow it.
std::string EncodeIndex(const BlobIndex& index, bool withHeader);

// Decodes an index body (the bytes after the length word) and checks it:
// counts and lengths fit the bytes, value kinds match their types, asset ids
// are unique and not empty, every connection names an existing asset or
// library, the connections between assets form no cycle, every packed file
// lies within `packedBytes` and packed URIs are unique. False leaves `index`
// unspecified.
bool DecodeIndex(const std::string& body, std::uint64_t packedBytes, BlobIndex& index);

// True when the connections of kind kAsset lead from no asset back to itself.
bool IsAcyclic(const BlobIndex& index);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
