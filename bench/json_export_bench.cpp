// The material JSON export against its floor and the number form against a
// naive formatter, in one run:
//   BM_ExportGenericWithTwoTextures  the whole document of a Generic material
//                                    with two connected textures naming
//                                    absolute files (walk, tree, print, file
//                                    list)
//   BM_PrintFinishedTree             printing the same finished tree alone:
//                                    no export can be faster
//   BM_ExportGenericWithTwoTexturesRelativeFiles
//                                    the same with library-relative files, so
//                                    that the manager's settings resolve them
//                                    (file system look-ups of the host)
//   BM_ConvertAndExportRenderStyle   the exported entry, conversion included
//   BM_FormatNumbers / BM_FormatNumbersWithStream
//                                    our number form against a classic-locale
//                                    std::ostringstream doing the same rule
//   .../threads:N                    the export, the export with relative
//                                    files and the number form again on one
//                                    to eight threads at once, each thread
//                                    with its own fixture: items per second
//                                    of wall time against the one-thread
//                                    row; the number form shares nothing and
//                                    shows what the machine gives

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "assetapi/AssetPtr.h"
#include "corvane/platform/assets/AssetApi.h"
#include "jsonexport/JsonNumber.h"
#include "jsonexport/JsonTree.h"
#include "jsonexport/MaterialJsonExporter.h"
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

bool Connect(assets::IAssetInstance* material, const char* name, assets::IAssetInstance* texture) {
  assets::IProperty* property = material->findPropertyForEdit(PlatformString(name));
  if (property == nullptr || !property->connectAsset(texture)) return false;
  property->setConnectedFlag(1);
  return material->commitChanges();
}

// A system-library Generic material whose diffuse and bump map are two
// system-library bitmaps. With absolute files the export touches no file
// system; with relative ones (the bitmaps' own preview among them) each
// distinct path is resolved once per export through the manager's settings.
struct TexturedMaterial {
  explicit TexturedMaterial(bool relativeFiles)
      : material(Norva::VelmarUtil::GetAssetInstance("Generic")),
        diffuse(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap")),
        bump(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap")) {
    ready = material && diffuse && bump &&
            SetUri(diffuse.get(), "unifiedbitmap_Bitmap", relativeFiles ? "maps/wood.png" : "/textures/wood.png") &&
            SetUri(bump.get(), "unifiedbitmap_Bitmap", "/textures/wood_bump.png") &&
            (relativeFiles || (SetUri(diffuse.get(), "unifiedbitmap_Bitmap_Preview", "/textures/preview.png") &&
                               SetUri(bump.get(), "unifiedbitmap_Bitmap_Preview", "/textures/preview.png"))) &&
            Connect(material.get(), "generic_diffuse", diffuse.get()) &&
            Connect(material.get(), "generic_bump_map", bump.get());
  }
  ~TexturedMaterial() {
    // The material holds references to both textures; drop them first.
    material.reset();
  }

  Norva::InstancePtr material;
  Norva::InstancePtr diffuse;
  Norva::InstancePtr bump;
  bool ready = false;
};

void ExportDocument(benchmark::State& state, bool relativeFiles) {
  TexturedMaterial fixture(relativeFiles);
  if (!fixture.ready) {
    state.SkipWithError("no system library Generic material");
    return;
  }
  std::size_t bytes = 0;
  std::size_t files = 0;
  for (auto _ : state) {
    Norva::MaterialJsonExporter exporter;
    exporter.AddUserAsset(fixture.material.get());
    Norva::MaterialJsonExporter::Document document = exporter.BuildDocument();
    bytes = document.text.size();
    files = document.files.size();
    benchmark::DoNotOptimize(document);
  }
  state.counters["document_bytes"] = static_cast<double>(bytes);
  state.counters["files"] = static_cast<double>(files);
  state.SetItemsProcessed(state.iterations());
}

void BM_ExportGenericWithTwoTextures(benchmark::State& state) { ExportDocument(state, false); }
BENCHMARK(BM_ExportGenericWithTwoTextures);

void BM_PrintFinishedTree(benchmark::State& state) {
  TexturedMaterial fixture(false);
  if (!fixture.ready) {
    state.SkipWithError("no system library Generic material");
    return;
  }
  Norva::MaterialJsonExporter exporter;
  exporter.AddUserAsset(fixture.material.get());
  Norva::JsonPtr tree = exporter.BuildDocumentTree();
  for (auto _ : state) {
    std::string text = Norva::PrintJsonDocument(tree.get());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PrintFinishedTree);

void BM_ExportGenericWithTwoTexturesRelativeFiles(benchmark::State& state) { ExportDocument(state, true); }
BENCHMARK(BM_ExportGenericWithTwoTexturesRelativeFiles);

class MapOfTwo : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  MapOfTwo(assets::IAssetInstance* diffuse, assets::IAssetInstance* bump) : diffuse_(diffuse), bump_(bump) {}
  assets::IAssetInstance* Lookup(const Norva::UTF8String& id) const override {
    if (id == Norva::UTF8String("diffuse")) return diffuse_;
    if (id == Norva::UTF8String("bump")) return bump_;
    return nullptr;
  }

 private:
  assets::IAssetInstance* diffuse_;
  assets::IAssetInstance* bump_;
};

void BM_ConvertAndExportRenderStyle(benchmark::State& state) {
  TexturedMaterial fixture(false);
  if (!fixture.ready) {
    state.SkipWithError("no system library Generic material");
    return;
  }
  Norva::RenderStyle style;
  style.SetDiffuseColor(Norva::Color(0.8, 0.6, 0.4, 1.0));
  style.SetTransparency(0.25);
  style.SetShininess(0.6);
  style.SetDiffuseTexture("diffuse");
  style.SetBumpMap("bump");
  MapOfTwo map(fixture.diffuse.get(), fixture.bump.get());
  for (auto _ : state) {
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    bool written = Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, &map, json, files);
    benchmark::DoNotOptimize(written);
    benchmark::DoNotOptimize(json);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertAndExportRenderStyle);

// What a material holds: colour fractions, integers, lengths, and numbers
// that need the seventeen-digit form.
std::vector<double> SampleNumbers() {
  std::vector<double> numbers;
  for (int i = 0; i < 256; ++i) {
    switch (i % 4) {
      case 0: numbers.push_back(i / 255.0); break;
      case 1: numbers.push_back(static_cast<double>(i * 37)); break;
      case 2: numbers.push_back(1234567.0 + i); break;
      default: numbers.push_back(0.1 * i + 1e-3); break;
    }
  }
  return numbers;
}

void BM_FormatNumbers(benchmark::State& state) {
  const std::vector<double> numbers = SampleNumbers();
  char buffer[Norva::kJsonNumberBufferSize];
  for (auto _ : state) {
    for (double number : numbers) {
      benchmark::DoNotOptimize(Norva::FormatJsonNumber(number, buffer));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers.size()));
}
BENCHMARK(BM_FormatNumbers);

// Threads that meet in the shared system library, manager and settings,
// beside threads that share nothing.
BENCHMARK(BM_ConvertAndExportRenderStyle)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_ExportGenericWithTwoTexturesRelativeFiles)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_FormatNumbers)->ThreadRange(1, 8)->UseRealTime();

// The naive way: a stream per number bound to the classic locale, the short
// form tried and read back the same way.
std::string FormatWithStream(double value) {
  if (!std::isfinite(value)) return "null";
  double truncated = std::trunc(value);
  if (std::fabs(truncated - value) <= std::numeric_limits<double>::epsilon() && value >= -2147483648.0 &&
      value <= 2147483647.0) {
    std::ostringstream shortForm;
    shortForm.imbue(std::locale::classic());
    shortForm.precision(6);
    shortForm << value;
    std::istringstream readBack(shortForm.str());
    readBack.imbue(std::locale::classic());
    double parsed = 0.0;
    readBack >> parsed;
    if (parsed == value) return shortForm.str();
  }
  std::ostringstream longForm;
  longForm.imbue(std::locale::classic());
  longForm.precision(17);
  longForm << value;
  return longForm.str();
}

void BM_FormatNumbersWithStream(benchmark::State& state) {
  const std::vector<double> numbers = SampleNumbers();
  // Both must give the same text, or the comparison means nothing.
  char buffer[Norva::kJsonNumberBufferSize];
  for (double number : numbers) {
    Norva::FormatJsonNumber(number, buffer);
    if (FormatWithStream(number) != buffer) {
      state.SkipWithError("the two formatters disagree");
      return;
    }
  }
  for (auto _ : state) {
    for (double number : numbers) {
      std::string text = FormatWithStream(number);
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * numbers.size()));
}
BENCHMARK(BM_FormatNumbersWithStream);

}  // namespace

BENCHMARK_MAIN();
