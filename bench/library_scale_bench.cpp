// Cost per asset as sets and libraries grow, N = 100 to 50,000 in one run;
// the figure at N = 100 is the baseline of the others:
//   BM_WriterConstructor/N          the VelmarAssetWriter constructor over N
//                                   root materials: every root handed to the
//                                   serializer, every id into the id set
//   BM_ReadInstanceIdsBaseline/N    every root's instance id read through the
//                                   asset API, the least that the writer does
//   BM_ExtractWithLibraryReferences/N
//                                   VelmarAssetReader::ExtractAssets of N
//                                   roots read from a blob, each connected
//                                   to its own asset of an N-asset library,
//                                   so that every root resolves one library
//                                   reference
// Each reports per_asset, the time per asset.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "BenchSupport.h"
#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"

namespace {

namespace assets = corvane::platform::assets;
namespace fs = boost::filesystem;
using assets::testing::InstanceBuilder;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetReader;
using Norva::VelmarAssetWriter;
using PlatformString = corvane::platform::core::string::UTF8String;

// A root material with a handful of typical values.
assets::IAssetInstance* NewMaterial(std::size_t number) {
  return InstanceBuilder("GenericSchema", "materialappearance")
      .assetId("material" + std::to_string(number))
      .color("generic_diffuse", {{0.8, 0.6, 0.4, 1.0}})
      .scalar("generic_glossiness", {0.5})
      .text("description", {"material " + std::to_string(number)})
      .build();
}

struct Materials {
  explicit Materials(std::size_t count) {
    instances.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      instances.push_back(NewMaterial(i));
      set.Add(instances.back());
    }
  }
  ~Materials() {
    for (assets::IAssetInstance* instance : instances) instance->release();
  }
  Materials(const Materials&) = delete;
  Materials& operator=(const Materials&) = delete;

  std::vector<assets::IAssetInstance*> instances;
  VelmarAssetInstanceSet set;
};

void BM_WriterConstructor(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Materials materials(count);
  for (auto _ : state) {
    std::unique_ptr<VelmarAssetWriter> writer(new VelmarAssetWriter(materials.set, true));
    benchmark::DoNotOptimize(writer.get());
    state.PauseTiming();
    writer.reset();
    state.ResumeTiming();
  }
  benchsupport::ReportTimePerItem(state, "per_asset", count);
}
BENCHMARK(BM_WriterConstructor)->Apply(benchsupport::ScaleSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// What no writer can do without: asking every root for its instance id
// through the asset API. Its own cost per asset grows with N too, as the
// roots stop fitting in the caches.
void BM_ReadInstanceIdsBaseline(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Materials materials(count);
  PlatformString id;
  for (auto _ : state) {
    for (unsigned int i = 0; i < materials.set.Size(); ++i) {
      materials.set.At(i)->getInstanceId(id);
      benchmark::DoNotOptimize(id);
    }
  }
  benchsupport::ReportTimePerItem(state, "per_asset", count);
}
BENCHMARK(BM_ReadInstanceIdsBaseline)->Apply(benchsupport::ScaleSweep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library of `count` assets in a folder of its own, open in the manager
// for the fixture's life, and as many roots, root i connected to an
// instance of asset i, written into a blob that keeps those connections as
// library references.
class LibraryReferences {
 public:
  explicit LibraryReferences(std::size_t count)
      : folder_(fs::temp_directory_path() / fs::unique_path("norva-scale-bench-%%%%-%%%%")) {
    fs::create_directories(folder_);
    WriteLibraryFile(count);
    manager_ = assets::GetIAssetLibraryManager();
    if (manager_ == nullptr) return;
    library_ = manager_->openLibrary(PlatformString(folder_.string()));
    if (library_ == nullptr) return;

    std::vector<assets::IAssetInstance*> roots;
    roots.reserve(count);
    VelmarAssetInstanceSet set;
    for (std::size_t i = 0; i < count; ++i) {
      assets::AssetLookupResult* result = library_->findAsset(PlatformString("asset" + std::to_string(i)));
      assets::IAssetDefinition* definition = result->getAsset();
      library_->releaseResult(result);
      assets::IAssetInstance* target = definition == nullptr ? nullptr : library_->instantiate(definition);
      if (definition != nullptr) definition->release();
      roots.push_back(InstanceBuilder("GenericSchema", "materialappearance")
                          .assetId("root" + std::to_string(i))
                          .texture("generic_diffuse")
                          .connect(target)
                          .build());
      if (target != nullptr) target->release();
      set.Add(roots.back());
    }
    assets::IAssetSerializer::Options options;
    options.includeConnectedAssets = 0;
    {
      VelmarAssetWriter writer(set, options);
      unsigned int size = 0;
      unsigned char* bytes = nullptr;
      ready_ = writer.Write(size, bytes, ids_) && ids_.Size() == count;
      blob_.assign(bytes, bytes + size);
      delete[] bytes;
    }
    for (assets::IAssetInstance* root : roots) root->release();
  }
  ~LibraryReferences() {
    if (library_ != nullptr) manager_->closeLibrary(library_);
    boost::system::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  LibraryReferences(const LibraryReferences&) = delete;
  LibraryReferences& operator=(const LibraryReferences&) = delete;

  bool ready() const { return ready_; }
  const IdSet& ids() const { return ids_; }
  std::vector<unsigned char>& blob() { return blob_; }

 private:
  void WriteLibraryFile(std::size_t count) const {
    std::string text = "{\"format\": 1, \"identifier\": \"scale-bench-library\", \"assets\": [\n";
    for (std::size_t i = 0; i < count; ++i) {
      text += i == 0 ? "" : ",\n";
      text += "{\"id\": \"asset" + std::to_string(i) +
              "\", \"schema\": \"UnifiedBitmapSchema\", \"type\": \"texture\", \"properties\": ["
              "{\"name\": \"unifiedbitmap_Bitmap\", \"type\": \"uri\", \"values\": [\"\"], \"flags\": 1}]}";
    }
    text += "\n]}\n";
    std::FILE* file = std::fopen((folder_ / "library.json").string().c_str(), "wb");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }

  fs::path folder_;
  assets::IAssetLibraryManager* manager_ = nullptr;
  assets::IAssetLibrary* library_ = nullptr;
  IdSet ids_;
  std::vector<unsigned char> blob_;
  bool ready_ = false;
};

void BM_ExtractWithLibraryReferences(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  LibraryReferences fixture(count);
  if (!fixture.ready()) {
    state.SkipWithError("the blob with library references could not be made");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto reader = std::make_unique<VelmarAssetReader>(UTF16String(), UTF16String());
    const bool read = reader->Read(static_cast<unsigned int>(fixture.blob().size()), fixture.blob().data());
    VelmarAssetInstanceSet instances;
    state.ResumeTiming();

    reader->ExtractAssets(fixture.ids(), instances);

    state.PauseTiming();
    if (!read || instances.Size() != count) state.SkipWithError("extraction left roots out");
    for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
    reader.reset();
    state.ResumeTiming();
  }
  benchsupport::ReportTimePerItem(state, "per_asset", count);
}
BENCHMARK(BM_ExtractWithLibraryReferences)
    ->Apply(benchsupport::ScaleSweep)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunWithSystemLibrary(argc, argv); }
