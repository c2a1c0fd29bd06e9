// The glTF export against its baselines, in one run:
//   BM_GltfExportGeneric     the glTF document (text, mesh embedded) of the
//                            system library's Generic material, no images
//   BM_JsonExportGeneric     the JSON document of the same instance: the
//                            baseline of the export
//   BM_GltfExportGenerics/N  the document of N such materials, per
//                            material: the mesh and the frame of the
//                            document shared out over N
//   BM_HeightToNormal/N      the normal map of an N x N height image, from
//                            its decoded pixels: the conversion
//   BM_DecodeHeight/N        decoding the PNG file of the same image: the
//                            baseline of the conversion
//   BM_HeightToNormalPng/N   the whole road of the export: decoding, the
//                            conversion and the PNG encoding of the result
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "corvane/platform/assets/AssetApi.h"
#include "gltf/ImageCodec.h"
#include "norva/Gltf.h"
#include "norva/VelmarUtil.h"

namespace {

namespace assets = corvane::platform::assets;

struct Released {
  void operator()(const assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};

std::unique_ptr<assets::IAssetInstance, Released> Generic() {
  return std::unique_ptr<assets::IAssetInstance, Released>(
      Norva::VelmarUtil::GetAssetInstance(corvane::platform::core::string::UTF8String("Generic")));
}

void BM_GltfExportGeneric(benchmark::State& state) {
  auto material = Generic();
  const Norva::GltfExportOptions options;
  for (auto _ : state) {
    Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials({material.get()}, options);
    if (!result.succeeded) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result.document.data());
  }
}
BENCHMARK(BM_GltfExportGeneric);

void BM_GltfExportGenerics(benchmark::State& state) {
  auto material = Generic();
  const std::vector<const assets::IAssetInstance*> materials(static_cast<std::size_t>(state.range(0)), material.get());
  const Norva::GltfExportOptions options;
  for (auto _ : state) {
    Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials(materials, options);
    if (!result.succeeded) state.SkipWithError(result.error.c_str());
    benchmark::DoNotOptimize(result.document.data());
  }
  benchsupport::ReportTimePerItem(state, "per_material", static_cast<std::size_t>(state.range(0)));
}
BENCHMARK(BM_GltfExportGenerics)->Arg(1)->Arg(16)->Arg(256);

void BM_JsonExportGeneric(benchmark::State& state) {
  auto material = Generic();
  for (auto _ : state) {
    Norva::UTF8String json;
    std::vector<Norva::FileReference> files;
    if (!Norva::VelmarUtil::MaterialToJSON(material.get(), json, files)) state.SkipWithError("no document");
    benchmark::DoNotOptimize(json.Value());
  }
}
BENCHMARK(BM_JsonExportGeneric);

// A height image with some relief, as a PNG file's bytes.
std::string HeightPng(int size) {
  Norva::gltf::Pixels height;
  height.width = height.height = size;
  height.channels = 1;
  height.data.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double value = 127.5 + 60.0 * std::sin(x * 0.21) * std::cos(y * 0.13) + ((x * 7 + y * 13) % 17);
      height.data[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
          static_cast<unsigned char>(value);
    }
  }
  return Norva::gltf::EncodePng(height);
}

void BM_HeightToNormal(benchmark::State& state) {
  const std::string png = HeightPng(static_cast<int>(state.range(0)));
  Norva::gltf::Pixels height;
  std::string problem;
  if (!Norva::gltf::DecodeImage(png, 1, height, problem)) state.SkipWithError(problem.c_str());
  for (auto _ : state) {
    Norva::gltf::Pixels normal = Norva::gltf::HeightToNormal(height, 4.0, true, true);
    benchmark::DoNotOptimize(normal.data.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_HeightToNormal)->Arg(256)->Arg(1024);

void BM_HeightToNormalPng(benchmark::State& state) {
  const std::string png = HeightPng(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Norva::gltf::Pixels height;
    std::string problem;
    if (!Norva::gltf::DecodeImage(png, 1, height, problem)) state.SkipWithError(problem.c_str());
    const std::string normal = Norva::gltf::EncodePng(Norva::gltf::HeightToNormal(height, 4.0, true, true));
    benchmark::DoNotOptimize(normal.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_HeightToNormalPng)->Arg(256)->Arg(1024);

void BM_DecodeHeight(benchmark::State& state) {
  const std::string png = HeightPng(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Norva::gltf::Pixels height;
    std::string problem;
    if (!Norva::gltf::DecodeImage(png, 1, height, problem)) state.SkipWithError(problem.c_str());
    benchmark::DoNotOptimize(height.data.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_DecodeHeight)->Arg(256)->Arg(1024);

}  // namespace

int main(int argc, char** argv) { return benchsupport::RunWithSystemLibrary(argc, argv); }
