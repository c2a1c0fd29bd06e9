// The material JSON export against its floor and the number form against a
// naive formatter, in one run:
//   BM_ExportGenericWithTwoTextures  the whole document of a Generic material
//                                    with two connected textures naming
//                                    absolute files (walk, text, file list)
//   BM_PrintFinishedTree             printing a finished cJSON tree of the
//                                    same document alone (cJSON_Print and
//                                    the copy into a string): the floor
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
//   BM_ExportConnectedTree/N         the document of a tree of N connected
//                                    instances, per instance (N = 100 is the
//                                    baseline of the larger trees)
//   BM_PrintConnectedTree/N          printing the finished tree of the same
//                                    document alone: the floor at each N
//   BM_RapidJsonPrettyWriter, BM_RapidJsonConnectedTree/N
//                                    the peer: RapidJSON's PrettyWriter
//                                    writing the same documents from a
//                                    finished DOM, tab-indented, arrays on
//                                    one line
//
// The floor is a cJSON tree read back from the exported text, its numbers
// turned into raw items of our number form, and is checked to print the very
// same bytes: it measures printing alone, whatever the export does inside.
// The peer's DOM is read back from the exported text too; it prints numbers
// its own way and puts a space after each colon, so its text differs from
// ours by a few bytes per value. It only writes text: walking the instances
// is ours alone, so the export against the peer is what the whole job costs
// against a fast writer that already holds everything.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <cjson/cJSON.h>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "BenchSupport.h"
#include "assetapi/AssetPtr.h"
#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "jsonexport/JsonNumber.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"

namespace {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using PlatformString = corvane::platform::core::string::UTF8String;

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Puts our number form in place of every number item below item, as a raw
// item, so that the tree prints numbers as the document does.
void UseDocumentNumbers(cJSON* item) {
  for (cJSON* child = item->child; child != nullptr; child = child->next) {
    if (cJSON_IsNumber(child)) {
      // The item keeps its place and its name; it takes over the raw text.
      char text[Norva::kJsonNumberBufferSize];
      Norva::FormatJsonNumber(child->valuedouble, text);
      JsonPtr raw(cJSON_CreateRaw(text));
      if (!raw) throw std::bad_alloc();
      child->type = cJSON_Raw;
      child->valuestring = raw->valuestring;
      raw->valuestring = nullptr;
    } else {
      UseDocumentNumbers(child);
    }
  }
}

// The tree in the document's text form (cJSON's formatted printer), as the
// export once printed it.
std::string PrintTree(const cJSON* tree) {
  std::unique_ptr<char, void (*)(void*)> printed(cJSON_Print(tree), cJSON_free);
  if (!printed) throw std::bad_alloc();
  return std::string(printed.get());
}

// The floor of exporting `document`: printing a finished tree of it, read
// back from the text and checked to print the very same bytes.
void TimePrinting(benchmark::State& state, const std::string& document) {
  JsonPtr tree(cJSON_Parse(document.c_str()));
  if (tree) UseDocumentNumbers(tree.get());
  if (!tree || PrintTree(tree.get()) != document) {
    state.SkipWithError("the document does not read back to the same text");
    return;
  }
  for (auto _ : state) {
    std::string text = PrintTree(tree.get());
    benchmark::DoNotOptimize(text);
  }
}

// The peer writing `document`: RapidJSON's PrettyWriter over a DOM read
// back from it, into a new buffer each time, as each export makes a new
// string.
void TimePeerWriting(benchmark::State& state, const std::string& document) {
  rapidjson::Document dom;
  dom.Parse(document.c_str(), document.size());
  if (dom.HasParseError()) {
    state.SkipWithError("the document does not parse");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent('\t', 1);
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    dom.Accept(writer);
    bytes = buffer.GetSize();
    benchmark::DoNotOptimize(buffer.GetString());
  }
  state.counters["document_bytes"] = static_cast<double>(bytes);
}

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
  TimePrinting(state, exporter.BuildDocument().text);
}
BENCHMARK(BM_PrintFinishedTree);

void BM_RapidJsonPrettyWriter(benchmark::State& state) {
  TexturedMaterial fixture(false);
  if (!fixture.ready) {
    state.SkipWithError("no system library Generic material");
    return;
  }
  Norva::MaterialJsonExporter exporter;
  exporter.AddUserAsset(fixture.material.get());
  TimePeerWriting(state, exporter.BuildDocument().text);
}
BENCHMARK(BM_RapidJsonPrettyWriter);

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

// A tree of `count` instances, each with one value of most kinds and a file,
// instance i connected to instances 4i+1 to 4i+4 through "children". Only the
// root is held; it holds the rest.
Norva::InstancePtr ConnectedTree(std::size_t count) {
  std::vector<assets::IAssetInstance*> nodes(count, nullptr);
  for (std::size_t i = count; i-- > 0;) {
    const std::string number = std::to_string(i);
    InstanceBuilder node("GenericSchema", "materialappearance");
    node.assetId("node" + number)
        .keyword("tree")
        .category("Bench")
        .text("description", {"node " + number})
        .uri("generic_bitmap", {"/textures/node" + number + ".png"}, assets::kFlagFilePath)
        .boolean("generic_is_metal", {i % 2 == 0})
        .integer("count", {static_cast<std::int32_t>(i)})
        .scalar("generic_glossiness", {0.5})
        .scalar("length", {1.5}, assets::kUnitCodeFoot)
        .color("generic_diffuse", {{0.8, 0.6, 0.4, 1.0}})
        .choiceList("generic_mode", {"a", "b"}, {1})
        .uuid("ids", {"6f1c2a9e-" + number})
        .reference("children");
    for (std::size_t child = 4 * i + 1; child <= 4 * i + 4 && child < count; ++child) {
      node.connect(nodes[child]);
      nodes[child]->release();  // the parent holds it now
    }
    nodes[i] = node.build();
  }
  return Norva::InstancePtr(count == 0 ? nullptr : nodes[0]);
}

void BM_ExportConnectedTree(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  Norva::InstancePtr root = ConnectedTree(count);
  std::size_t bytes = 0;
  for (auto _ : state) {
    Norva::MaterialJsonExporter exporter;
    exporter.AddUserAsset(root.get());
    Norva::MaterialJsonExporter::Document document = exporter.BuildDocument();
    bytes = document.text.size();
    benchmark::DoNotOptimize(document);
  }
  state.counters["document_bytes"] = static_cast<double>(bytes);
  benchsupport::ReportTimePerItem(state, "per_instance", count);
}
BENCHMARK(BM_ExportConnectedTree)->Apply(benchsupport::ScaleSweep)->Unit(benchmark::kMillisecond);

void BM_PrintConnectedTree(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string document;
  {
    Norva::InstancePtr root = ConnectedTree(count);
    Norva::MaterialJsonExporter exporter;
    exporter.AddUserAsset(root.get());
    document = exporter.BuildDocument().text;
  }
  TimePrinting(state, document);
  benchsupport::ReportTimePerItem(state, "per_instance", count);
}
BENCHMARK(BM_PrintConnectedTree)->Apply(benchsupport::ScaleSweep)->Unit(benchmark::kMillisecond);

void BM_RapidJsonConnectedTree(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string document;
  {
    Norva::InstancePtr root = ConnectedTree(count);
    Norva::MaterialJsonExporter exporter;
    exporter.AddUserAsset(root.get());
    document = exporter.BuildDocument().text;
  }
  TimePeerWriting(state, document);
  benchsupport::ReportTimePerItem(state, "per_instance", count);
}
BENCHMARK(BM_RapidJsonConnectedTree)->Apply(benchsupport::ScaleSweep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunWithSystemLibrary(argc, argv); }
