// The C++ side of bench/python_vs_cpp.py: the same work as the script's
// Python side, through the same shared library, timed round by round.
//
//   python_baseline LIBRARY BLOB FOLDER ROUNDS
//
// With LIBRARY open, each round reads BLOB from memory with a new
// VelmarAssetReader, extracts every asset into FOLDER/round-<n> (the packed
// textures written there) and exports each material appearance with
// VelmarUtil::MaterialToJSON. Prints one line per round: its seconds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarUtil.h"

namespace {

namespace assets = corvane::platform::assets;

struct ReleaseInstance {
  void operator()(const assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using Instance = std::unique_ptr<assets::IAssetInstance, ReleaseInstance>;

Norva::UTF16String Wide(const std::string& text) { return Norva::UTF16String(Norva::UTF8String(text)); }

bool IsMaterial(const assets::IAssetInstance& instance) {
  const assets::ISchemaDefinition* schema = instance.getDefinition();
  corvane::platform::core::string::UTF8String type;
  return schema != nullptr && schema->getAssetType(type) && type.string() == "materialappearance";
}

// One round; false when any step fails, so that a broken build times nothing.
bool Round(std::string& blob, const std::string& folder, std::size_t& documents) {
  Norva::VelmarAssetReader reader(L"", Wide(folder));
  if (!reader.Read(static_cast<unsigned int>(blob.size()), reinterpret_cast<unsigned char*>(&blob[0]))) return false;
  Norva::IdSet ids;
  reader.AssetIds(ids);
  Norva::VelmarAssetInstanceSet extracted;
  reader.ExtractAssets(ids, extracted);
  std::vector<Instance> owned;
  for (unsigned int i = 0; i < extracted.Size(); ++i) owned.emplace_back(extracted.At(i));
  for (const Instance& instance : owned) {
    if (!instance || !IsMaterial(*instance)) continue;
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    if (!Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) return false;
    documents += json.Length() > 0 ? 1 : 0;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: python_baseline LIBRARY BLOB FOLDER ROUNDS\n");
    return 2;
  }
  Norva::VelmarAssetLibrary library(Wide(argv[1]));
  if (!library.IsOpen()) {
    std::fprintf(stderr, "python_baseline: the library %s cannot be opened\n", argv[1]);
    return 1;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::string blob((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (blob.empty()) {
    std::fprintf(stderr, "python_baseline: %s holds no blob\n", argv[2]);
    return 1;
  }
  const int rounds = std::atoi(argv[4]);
  for (int n = 0; n < rounds; ++n) {
    std::size_t documents = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool done = Round(blob, std::string(argv[3]) + "/round-" + std::to_string(n), documents);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!done || documents == 0) {
      std::fprintf(stderr, "python_baseline: round %d failed\n", n);
      return 1;
    }
    std::printf("%.9f\n", took.count());
  }
  return 0;
}
