// The records of a serialized asset blob and their binary encoding
// (docs/serialized-format.md). The serializer fills a BlobIndex from live
// instances and encodes it; the deserializer decodes and validates one before
// it builds anything, so that nothing in a blob can make it read or allocate
// past the bytes it was given.
//
// Not part of the platform's interface; a build with the test hooks exports
// it so that host tests reach the codec directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "InternalExport.h"
#include "assets/ConnectionGraph.h"
#include "assets/PropertyTypes.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

constexpr char kBlobMagic[4] = {'C', 'V', 'A', 'B'};
constexpr std::uint32_t kBlobVersion = 1;
constexpr std::size_t kBlobHeaderSize = 8;  // magic, version
constexpr std::size_t kIndexLengthSize = 8;

// Reading a blob is linear work: each asset that others connect to is
// built once per deserializer, each instance walked once per reader, each
// library reference looked up once per deserializer when it fails (and
// once per resolution when it does not), and an instance found with
// nothing unresolved below it, or with only failures of its deserializer
// below it, is not looked through again. One thing that a few bytes of blob
// ask for is not: each packed file is written out by a reader as a file of
// its own, so the packed files, charged kPackedFileBuildCost each, may cost
// at most kMaximumBuildFactor times the encoded bytes of the blob's assets
// and packed files, plus kMinimumBuildBudget. Textures of kilobytes or more
// stay far below; a blob of thousands of files of a few bytes is refused,
// and never written.
constexpr std::uint64_t kPackedFileBuildCost = 16384;
constexpr std::uint64_t kMaximumBuildFactor = 12;
constexpr std::uint64_t kMinimumBuildBudget = 1u << 20;

enum class ConnectionKind : std::uint8_t {
  kEmpty = 0,    // a slot without an instance
  kAsset = 1,    // an asset of the same blob
  kLibrary = 2,  // an asset of another library, fetched by resolveReferences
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
  bool hasChoiceList = false;
  std::vector<std::string> choiceEntries;
  std::vector<std::int32_t> selections;
  std::vector<ConnectionRecord> connections;
};

// A keyword or category: the default text and its translations.
struct LocalizedRecord {
  std::string text;
  std::vector<std::pair<std::string, std::string>> translations;  // locale, text
};

struct AssetRecord {
  std::string id;
  std::string schemaName;
  std::string assetType;
  bool hasDefinition = false;
  std::string definitionId;
  std::string libraryId;
  std::vector<LocalizedRecord> keywords;
  std::vector<LocalizedRecord> categories;
  std::string versionGuid;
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

// The header (when asked for), the index length and the index, ready for one
// write call; the packed bytes follow it.
CORVANE_PLATFORM_INTERNAL_API std::string EncodeIndex(const BlobIndex& index, bool withHeader);

// Where the index length word starts in a blob whose first bytes are
// `prefix` (at least kBlobHeaderSize of them, or the whole blob when it is
// shorter): kBlobHeaderSize after a header of this version, 0 for a blob
// written without a header. False for a header of another version and for a
// blob too short to hold an index length.
CORVANE_PLATFORM_INTERNAL_API bool LocateIndex(const unsigned char* prefix, std::size_t prefixLength,
                                      std::uint64_t blobLength, std::uint64_t& indexLengthOffset);

// Decodes an index body (the bytes after the length word) and checks it:
// counts and lengths fit the bytes, value kinds match their types, booleans
// are 0 or 1, asset ids are unique and not empty, every connection names an
// existing asset or library, the connections between assets are bounded
// (HasBoundedAcyclicConnections), the packed files are few enough for their
// bytes (HasBoundedBuildCost), every packed file lies
// within `packedBytes`, no two share a byte, packed URIs are unique and not
// empty, and no byte is left over. After false, `index` holds whatever was decoded so far.
CORVANE_PLATFORM_INTERNAL_API bool DecodeIndex(const std::string& body, std::uint64_t packedBytes, BlobIndex& index);

// True when the in-blob connections lead from no asset back to itself, no
// chain of them is longer than kMaximumConnectionDepth assets and no walk
// from an asset visits more than kMaximumWalkedAssets.
CORVANE_PLATFORM_INTERNAL_API bool HasBoundedAcyclicConnections(const BlobIndex& index);

// True when writing out every packed file stays within the budget above.
CORVANE_PLATFORM_INTERNAL_API bool HasBoundedBuildCost(const BlobIndex& index);

// The readable text form of an index (writeToString): one line per asset,
// property, value list and connection; texts quoted with C escapes.
CORVANE_PLATFORM_INTERNAL_API std::string FormatIndexAsText(const BlobIndex& index);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
