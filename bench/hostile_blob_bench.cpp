// What reading a blob of about 1 MiB costs when the blob was made to be
// costly, against a benign blob of the same size in the same run. Each
// benchmark hands the blob to a new VelmarAssetReader and extracts every
// asset id the blob holds, as a caller that takes everything would:
//   BM_ExtractAllFrom/BenignBlob     materials with their textures, as a
//                                    writer makes them (the baseline)
//   BM_ExtractAllFrom/DiamondBlob    chains of 13 "diamonds" (a to b and c,
//                                    both to d, ...), each chain just under
//                                    the blob's 65,536-visit walk limit
//   BM_ExtractAllFrom/SharedHubBlob  thousands of small assets that all lead
//                                    to one asset with thousands of
//                                    connections (once built again for
//                                    every id)
//   BM_ExtractAllFrom/CostliestAccepted{Diamond,SharedHub}Blob
//                                    the same shapes with as much sharing as
//                                    the reader took when it charged for
//                                    sharing; now it takes every one
//   BM_ExtractAllFrom/LibraryReferenceBlob
//                                    assets whose connections all name
//                                    assets of a library that is not there
//   BM_ExtractAllFrom/SystemLibraryReferenceBlob
//                                    assets whose connections all name the
//                                    largest asset of the system library
//   BM_ExtractAllFrom/ManyPackedFilesBlob
//                                    tiny packed files, each named by a URI
//                                    value, so that reading writes them all
//   BM_ExtractAllFrom/HubWithAMissingLibraryBlob
//                                    a shared hub whose last leaf names an
//                                    asset of a library that is not there
//                                    (once walked again by every root)
//   BM_ExtractAllFrom/HubLeadingToALibraryBlob
//                                    the same hub, its last leaf mapping the
//                                    system library's Generic: a writer's
//                                    blob that the reader once refused
//   BM_ExtractAllFrom/LibraryMapsBlob, WideLibraryMapsBlob,
//                     HubOfAnEarlierWriterBlob
//                                    blobs that writers make for ordinary
//                                    libraries, once refused: materials of a
//                                    scalar and six library maps, of ten
//                                    scalars and 24, and 3,000 roots sharing
//                                    one hub with 3,000 leaves
// The blobs are made with the host's codec; the figures are in
// docs/performance.md.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "assets/serialization/BlobFormat.h"
#include "corvane/platform/assets/AssetApi.h"
#include "norva/VelmarAssetReader.h"

namespace {

namespace host = corvane::platform::assets::host;
namespace fs = boost::filesystem;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetReader;

constexpr std::size_t kTargetSize = std::size_t{1} << 20;

UTF16String PathOf(const fs::path& path) { return UTF16String(UTF8String(path.string().c_str())); }

// A blob and the ids it holds.
struct Blob {
  std::vector<unsigned char> bytes;
  IdSet ids;
};

Blob Encode(const host::BlobIndex& index, const std::string& packed = std::string()) {
  Blob blob;
  const std::string head = host::EncodeIndex(index, true);
  blob.bytes.assign(head.begin(), head.end());
  blob.bytes.insert(blob.bytes.end(), packed.begin(), packed.end());
  for (const host::AssetRecord& asset : index.assets) blob.ids.AddWithUniquenessCheck(UTF8String(asset.id.c_str()));
  return blob;
}

std::size_t EncodedSize(const host::BlobIndex& index) { return host::EncodeIndex(index, true).size(); }

host::AssetRecord Asset(const std::string& id, const char* schema = "GenericSchema",
                        const char* type = "materialappearance") {
  host::AssetRecord asset;
  asset.id = id;
  asset.schemaName = schema;
  asset.assetType = type;
  return asset;
}

host::PropertyRecord Connection(const std::string& name, const std::vector<std::uint32_t>& targets,
                                std::int32_t type = 9) {
  host::PropertyRecord property;
  property.name = name;
  property.type = type;
  property.connected = true;
  for (std::uint32_t target : targets) {
    host::ConnectionRecord connection;
    connection.kind = host::ConnectionKind::kAsset;
    connection.target = target;
    property.connections.push_back(connection);
  }
  return property;
}

host::PropertyRecord Scalar(const std::string& name, double value) {
  host::PropertyRecord property;
  property.name = name;
  property.type = 7;
  property.kind = host::ValueKind::kScalars;
  property.scalars = {value};
  return property;
}

host::PropertyRecord Strings(const std::string& name, std::int32_t type, const std::vector<std::string>& values,
                             std::uint32_t flags = 0) {
  host::PropertyRecord property;
  property.name = name;
  property.type = type;
  property.flags = flags;
  property.kind = host::ValueKind::kStrings;
  property.strings = values;
  return property;
}

// Materials as a writer makes them: a name, colours, scalars, a flag, and a
// diffuse colour connected to a texture of its own that names an image.
Blob BenignBlob() {
  host::BlobIndex index;
  for (int i = 0; EncodedSize(index) < kTargetSize; ++i) {
    const auto texture = static_cast<std::uint32_t>(index.assets.size() + 1);
    host::AssetRecord material = Asset("material-" + std::to_string(i));
    material.versionGuid = "8b1f0c2e-0000-4000-8000-" + std::to_string(100000000000 + i);
    material.properties.push_back(Strings("common_Name", 2, {"Material " + std::to_string(i)}));
    host::PropertyRecord diffuse = Connection("generic_diffuse", {texture}, 8);
    diffuse.kind = host::ValueKind::kColors;
    diffuse.colors = {{0.8, 0.25, 0.1, 1.0}};
    material.properties.push_back(diffuse);
    material.properties.push_back(Scalar("generic_glossiness", 0.4));
    material.properties.push_back(Scalar("generic_transparency", 0.0));
    host::PropertyRecord metal;
    metal.name = "generic_is_metal";
    metal.type = 5;
    metal.kind = host::ValueKind::kBooleans;
    metal.booleans = {false};
    material.properties.push_back(metal);
    index.assets.push_back(material);

    host::AssetRecord bitmap = Asset("texture-" + std::to_string(i), "UnifiedBitmapSchema", "texture");
    bitmap.properties.push_back(
        Strings("unifiedbitmap_Bitmap", 4, {"/textures/wood-" + std::to_string(i) + ".png"}, 1));
    bitmap.properties.push_back(Scalar("texture_RealWorldScaleX", 12.0));
    bitmap.properties.push_back(Scalar("texture_RealWorldScaleY", 12.0));
    index.assets.push_back(bitmap);
  }
  return Encode(index);
}

// Whether the host's reader takes the index.
bool Accepted(const host::BlobIndex& index, std::uint64_t packedBytes = 0) {
  host::BlobIndex decoded;
  return host::DecodeIndex(host::EncodeIndex(index, false).substr(host::kIndexLengthSize), packedBytes, decoded);
}

// Chains of `kDiamonds` diamonds: top -> left, right -> next top. With 13, a
// walk from the first top that visits a shared asset once per path makes
// 65,533 visits.
host::BlobIndex DiamondIndex(int kDiamonds) {
  host::BlobIndex index;
  for (int chain = 0; EncodedSize(index) < kTargetSize; ++chain) {
    const auto base = static_cast<std::uint32_t>(index.assets.size());
    const std::string prefix = std::to_string(chain) + "-";
    for (int d = 0; d < kDiamonds; ++d) {
      const std::uint32_t top = base + 3 * d;
      host::AssetRecord head = Asset(prefix + std::to_string(3 * d));
      head.properties.push_back(Connection("l", {top + 1}));
      head.properties.push_back(Connection("r", {top + 2}));
      host::AssetRecord left = Asset(prefix + std::to_string(3 * d + 1));
      left.properties.push_back(Connection("d", {top + 3}));
      host::AssetRecord right = Asset(prefix + std::to_string(3 * d + 2));
      right.properties.push_back(Connection("d", {top + 3}));
      index.assets.push_back(head);
      index.assets.push_back(left);
      index.assets.push_back(right);
    }
    index.assets.push_back(Asset(prefix + std::to_string(3 * kDiamonds)));
  }
  return index;
}

Blob DiamondBlob() { return Encode(DiamondIndex(13)); }

// The longest chains of diamonds that the reader still takes.
Blob CostliestAcceptedDiamondBlob() {
  for (int diamonds = 12; diamonds > 1; --diamonds) {
    host::BlobIndex index = DiamondIndex(diamonds);
    if (Accepted(index)) return Encode(index);
  }
  return Encode(DiamondIndex(1));
}

// One hub with `kLeaves` connections to small leaves, and small roots that
// each connect to the hub until the blob is full.
host::BlobIndex SharedHubIndex(std::uint32_t kLeaves) {
  host::BlobIndex index;
  std::vector<std::uint32_t> leaves;
  for (std::uint32_t i = 0; i < kLeaves; ++i) leaves.push_back(i + 1);
  host::AssetRecord hub = Asset("hub");
  hub.properties.push_back(Connection("all", leaves));
  index.assets.push_back(hub);
  for (std::uint32_t i = 0; i < kLeaves; ++i) index.assets.push_back(Asset("leaf-" + std::to_string(i)));
  std::size_t size = EncodedSize(index);
  for (int i = 0; size < kTargetSize; ++i) {
    host::AssetRecord root = Asset("root-" + std::to_string(i));
    root.properties.push_back(Connection("hub", {0}));
    index.assets.push_back(root);
    size += 64;  // about one root's encoding, to spare re-encoding each time
  }
  return index;
}

Blob SharedHubBlob() { return Encode(SharedHubIndex(12000)); }

// The largest hub that the reader still takes with the blob full of roots.
Blob CostliestAcceptedSharedHubBlob() {
  for (std::uint32_t leaves : {3000u, 1000u, 300u, 100u, 30u, 20u, 10u, 5u, 3u, 2u}) {
    host::BlobIndex index = SharedHubIndex(leaves);
    if (Accepted(index)) return Encode(index);
  }
  return Encode(SharedHubIndex(1));
}

// Assets of `connections` connections each, the c-th to asset `assetId(c)`
// of the library at `path` with `identifier`, until the blob is full.
host::BlobIndex LibraryReferenceIndex(const std::string& path, const std::string& identifier,
                                      std::string (*assetId)(int), int connections = 256) {
  host::BlobIndex index;
  index.libraries.push_back({path, identifier});
  for (int i = 0; EncodedSize(index) < kTargetSize; ++i) {
    host::AssetRecord asset = Asset("asset-" + std::to_string(i));
    if (connections < 256) {
      // Filler that makes up the bytes the missing connections would take.
      const auto filler = static_cast<std::size_t>(13 * (256 - connections));
      asset.properties.push_back(Strings("f", 2, {std::string(filler, 'x')}));
    }
    host::PropertyRecord property;
    property.name = "t";
    property.type = 9;
    for (int c = 0; c < connections; ++c) {
      host::ConnectionRecord connection;
      connection.kind = host::ConnectionKind::kLibrary;
      connection.target = 0;
      connection.assetId = assetId(c);
      property.connections.push_back(connection);
    }
    asset.properties.push_back(property);
    index.assets.push_back(asset);
  }
  return index;
}

// Assets whose connections name assets of a library that nobody has.
Blob LibraryReferenceBlob() {
  return Encode(
      LibraryReferenceIndex("/no/such/library", "no-such-library", [](int c) { return "x" + std::to_string(c); }));
}

std::string SystemLibraryDirectory() {
  corvane::platform::assets::IAssetLibraryManager* manager = corvane::platform::assets::GetIAssetLibraryManager();
  corvane::platform::core::string::UTF8String directory;
  if (manager != nullptr) manager->getSystemLibraryDirectory(directory);
  return directory.string();
}

std::string Generic(int) { return "Generic"; }

// Assets whose connections all name the largest asset of the system
// library, which the request finds and instantiates once per connection.
Blob SystemLibraryReferenceBlob() {
  return Encode(LibraryReferenceIndex(SystemLibraryDirectory(), "system-library", &Generic));
}

// The most connections to `Generic` per asset that the reader still takes,
// the blob filled up to the same size.
Blob CostliestAcceptedSystemLibraryReferenceBlob() {
  for (int connections : {192, 128, 96, 64, 48, 32, 24, 16, 12, 8, 4, 2}) {
    host::BlobIndex index = LibraryReferenceIndex(SystemLibraryDirectory(), "system-library", &Generic, connections);
    if (Accepted(index)) return Encode(index);
  }
  return Encode(LibraryReferenceIndex(SystemLibraryDirectory(), "system-library", &Generic, 1));
}

// Materials of `scalars` scalars and `maps` maps, each connected to the
// system library's Generic, until the blob is full: libraries of materials
// made of little but library maps.
host::BlobIndex LibraryMapsIndex(int scalars, int maps) {
  host::BlobIndex index;
  index.libraries.push_back({SystemLibraryDirectory(), "system-library"});
  std::size_t size = EncodedSize(index);
  std::size_t perMaterial = 0;
  for (int i = 0; size < kTargetSize; ++i) {
    host::AssetRecord asset = Asset("material-" + std::to_string(i));
    for (int s = 0; s < scalars; ++s) asset.properties.push_back(Scalar("generic_scalar_" + std::to_string(s), 0.5));
    for (int m = 0; m < maps; ++m) {
      host::PropertyRecord property;
      property.name = "generic_map_" + std::to_string(m);
      property.type = 9;
      property.connected = true;
      host::ConnectionRecord connection;
      connection.kind = host::ConnectionKind::kLibrary;
      connection.target = 0;
      connection.assetId = "Generic";
      property.connections.push_back(connection);
      asset.properties.push_back(property);
    }
    index.assets.push_back(std::move(asset));
    // About one material's encoding, to spare re-encoding each time.
    if (i == 0) perMaterial = EncodedSize(index) - size;
    size += perMaterial;
  }
  return index;
}

Blob LibraryMapsBlob() { return Encode(LibraryMapsIndex(1, 6)); }
Blob WideLibraryMapsBlob() { return Encode(LibraryMapsIndex(10, 24)); }

// 3,000 roots that share one hub with 3,000 leaves, as an earlier writer
// wrote and an earlier reader read.
Blob HubOfAnEarlierWriterBlob() {
  host::BlobIndex index;
  std::vector<std::uint32_t> leaves;
  for (std::uint32_t i = 0; i < 3000; ++i) leaves.push_back(i + 1);
  host::AssetRecord hub = Asset("hub");
  hub.properties.push_back(Connection("all", leaves));
  index.assets.push_back(hub);
  for (std::uint32_t i = 0; i < 3000; ++i) index.assets.push_back(Asset("leaf-" + std::to_string(i)));
  for (int i = 0; i < 3000; ++i) {
    host::AssetRecord root = Asset("root-" + std::to_string(i));
    root.properties.push_back(Connection("hub", {0}));
    index.assets.push_back(root);
  }
  return Encode(index);
}

// The hub blob of 3,000 leaves, its last leaf connected to an asset of a
// library that is not there: every id that reaches the hub leaves it
// unresolved, and would walk it again.
Blob HubWithAMissingLibraryBlob() {
  host::BlobIndex index = SharedHubIndex(3000);
  index.libraries.push_back({"/no/such/library", "no-such-library"});
  host::PropertyRecord property;
  property.name = "t";
  property.type = 9;
  host::ConnectionRecord connection;
  connection.kind = host::ConnectionKind::kLibrary;
  connection.target = 0;
  connection.assetId = "x";
  property.connections.push_back(connection);
  index.assets[3000].properties.push_back(property);
  return Encode(index);
}

// The hub blob of 3,000 leaves, its last leaf mapping the system library's
// Generic, as a writer makes it for materials that share one big asset.
Blob HubLeadingToALibraryBlob() {
  host::BlobIndex index = SharedHubIndex(3000);
  index.libraries.push_back({SystemLibraryDirectory(), "system-library"});
  host::PropertyRecord property;
  property.name = "generic_map";
  property.type = 9;
  property.connected = true;
  host::ConnectionRecord connection;
  connection.kind = host::ConnectionKind::kLibrary;
  connection.target = 0;
  connection.assetId = "Generic";
  property.connections.push_back(connection);
  index.assets[3000].properties.push_back(property);
  return Encode(index);
}

// Packed files of `size` bytes, 64 to a texture, each named by one URI
// value, until the blob is full.
struct PackedFiles {
  host::BlobIndex index;
  std::string packed;
};

PackedFiles PackedFilesIndex(std::size_t size) {
  PackedFiles blob;
  host::BlobIndex& index = blob.index;
  std::string& packed = blob.packed;
  for (int i = 0; EncodedSize(index) + packed.size() < kTargetSize; ++i) {
    host::AssetRecord asset = Asset("texture-" + std::to_string(i), "UnifiedBitmapSchema", "texture");
    std::vector<std::string> uris;
    for (int f = 0; f < 64; ++f) {
      const std::string uri = "zem:?asset=/" + std::to_string(i) + "/" + std::to_string(f) + ".png";
      index.files.push_back({uri, packed.size(), size});
      packed.append(size, 'p');
      uris.push_back(uri);
    }
    asset.properties.push_back(Strings("unifiedbitmap_Bitmap", 4, uris, 1));
    index.assets.push_back(asset);
  }
  return blob;
}

// Tiny packed files of 8 bytes.
Blob ManyPackedFilesBlob() {
  const PackedFiles blob = PackedFilesIndex(8);
  return Encode(blob.index, blob.packed);
}

// The smallest packed files that the reader still takes in such numbers.
Blob CostliestAcceptedManyPackedFilesBlob() {
  for (std::size_t size = 16; size < kTargetSize; size *= 2) {
    const PackedFiles blob = PackedFilesIndex(size);
    if (Accepted(blob.index, blob.packed.size())) return Encode(blob.index, blob.packed);
  }
  return ManyPackedFilesBlob();
}

// A folder for the extracted files, emptied after each run.
struct Folder {
  Folder() : path(fs::temp_directory_path() / fs::unique_path("norva-hostile-bench-%%%%-%%%%")) {
    fs::create_directories(path);
  }
  ~Folder() {
    boost::system::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

void ReadAndExtractAll(benchmark::State& state, const Blob& blob) {
  Folder folder;
  std::size_t extracted = 0;
  for (auto _ : state) {
    VelmarAssetReader reader(UTF16String(), PathOf(folder.path));
    std::vector<unsigned char> copy = blob.bytes;
    if (!reader.Read(static_cast<unsigned int>(copy.size()), copy.data())) {
      state.counters["refused"] = 1;
    }
    VelmarAssetInstanceSet instances;
    reader.ExtractAssets(blob.ids, instances);
    extracted = instances.Size();
    for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
  }
  state.counters["blob_KiB"] = static_cast<double>(blob.bytes.size()) / 1024;
  state.counters["ids"] = blob.ids.Size();
  state.counters["extracted"] = static_cast<double>(extracted);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blob.bytes.size()));
}

// Each blob is made once, on first use.
void BM_ExtractAllFrom(benchmark::State& state, Blob (*make)()) {
  static std::map<Blob (*)(), Blob> made;
  auto blob = made.find(make);
  if (blob == made.end()) blob = made.emplace(make, make()).first;
  ReadAndExtractAll(state, blob->second);
}

BENCHMARK_CAPTURE(BM_ExtractAllFrom, BenignBlob, &BenignBlob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, DiamondBlob, &DiamondBlob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, CostliestAcceptedDiamondBlob, &CostliestAcceptedDiamondBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, SharedHubBlob, &SharedHubBlob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, CostliestAcceptedSharedHubBlob, &CostliestAcceptedSharedHubBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, LibraryReferenceBlob, &LibraryReferenceBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, SystemLibraryReferenceBlob, &SystemLibraryReferenceBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, ManyPackedFilesBlob, &ManyPackedFilesBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, CostliestAcceptedSystemLibraryReferenceBlob,
                  &CostliestAcceptedSystemLibraryReferenceBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, CostliestAcceptedManyPackedFilesBlob, &CostliestAcceptedManyPackedFilesBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_CAPTURE(BM_ExtractAllFrom, HubWithAMissingLibraryBlob, &HubWithAMissingLibraryBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, HubLeadingToALibraryBlob, &HubLeadingToALibraryBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, LibraryMapsBlob, &LibraryMapsBlob)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, WideLibraryMapsBlob, &WideLibraryMapsBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ExtractAllFrom, HubOfAnEarlierWriterBlob, &HubOfAnEarlierWriterBlob)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
