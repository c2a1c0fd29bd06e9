// Exports on several threads at once, against one thread in the same run:
// what the locks around the shared system library, manager and settings
// cost when threads meet in them.
//
//   BM_ConvertAndExportOnThreads   the exported entry, conversion included,
//                                  each thread with its own style and
//                                  textures; items are exports, so the
//                                  ratio of items per second against the
//                                  one-thread row is the scaling
//   BM_ExportRelativeFilesOnThreads
//                                  a document whose files are resolved
//                                  through the shared settings, the one
//                                  place where every export waits for a
//                                  lock around file-system calls
//   BM_FormatNumbersOnThreads      the baseline: work that shares nothing,
//                                  on the same thread counts, so that what
//                                  the machine gives (cores, other load) is
//                                  told apart from what the library costs

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assetapi/AssetPtr.h"
#include "jsonexport/JsonNumber.h"
#include "norva/FileReference.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"

namespace {

namespace assets = corvane::platform::assets;
using PlatformString = corvane::platform::core::string::UTF8String;

bool SetUri(assets::IAssetInstance* instance, const char* name, const char* uri) {
  assets::IProperty* property = instance->findPropertyForEdit(PlatformString(name));
  if (property == nullptr) return false;
  auto* value = dynamic_cast<assets::IUriValue*>(property->getValueForEdit());
  return value != nullptr && value->setUri(PlatformString(uri), 0);
}

// Two system-library bitmaps of the thread's own.
struct ThreadTextures {
  explicit ThreadTextures(const char* diffuseFile)
      : diffuse(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap")),
        bump(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap")) {
    ready = diffuse && bump && SetUri(diffuse.get(), "unifiedbitmap_Bitmap", diffuseFile) &&
            SetUri(bump.get(), "unifiedbitmap_Bitmap", "/textures/wood_bump.png");
  }
  Norva::InstancePtr diffuse;
  Norva::InstancePtr bump;
  bool ready = false;
};

class MapOfTwo : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  explicit MapOfTwo(const ThreadTextures& textures) : textures_(textures) {}
  assets::IAssetInstance* Lookup(const Norva::UTF8String& id) const override {
    if (id == Norva::UTF8String("diffuse")) return textures_.diffuse.get();
    if (id == Norva::UTF8String("bump")) return textures_.bump.get();
    return nullptr;
  }

 private:
  const ThreadTextures& textures_;
};

void ConvertAndExport(benchmark::State& state, const char* diffuseFile) {
  ThreadTextures textures(diffuseFile);
  if (!textures.ready) {
    state.SkipWithError("no system library bitmap");
    return;
  }
  Norva::RenderStyle style;
  style.SetDiffuseColor(Norva::Color(0.8, 0.6, 0.4, 1.0));
  style.SetTransparency(0.25);
  style.SetShininess(0.6);
  style.SetDiffuseTexture("diffuse");
  style.SetBumpMap("bump");
  MapOfTwo map(textures);
  for (auto _ : state) {
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    bool written = Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, &map, json, files);
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(json);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ConvertAndExportOnThreads(benchmark::State& state) { ConvertAndExport(state, "/textures/wood.png"); }
BENCHMARK(BM_ConvertAndExportOnThreads)->ThreadRange(1, 8)->UseRealTime();

void BM_ExportRelativeFilesOnThreads(benchmark::State& state) { ConvertAndExport(state, "maps/checker.png"); }
BENCHMARK(BM_ExportRelativeFilesOnThreads)->ThreadRange(1, 8)->UseRealTime();

void BM_FormatNumbersOnThreads(benchmark::State& state) {
  char buffer[Norva::kJsonNumberBufferSize];
  for (auto _ : state) {
    // About the time of one export, in numbers.
    for (int i = 0; i < 400; ++i) {
      std::size_t length = Norva::FormatJsonNumber(0.1 * i + 1e-7, buffer);
      benchmark::DoNotOptimize(length);
      benchmark::DoNotOptimize(buffer);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatNumbersOnThreads)->ThreadRange(1, 8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Opened before the threads start, so that no thread's timing holds it.
  Norva::VelmarUtil::LoadSystemAssetLibrary();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
