// Helpers of the glTF tests: libraries written into a temporary folder and
// opened, glTF documents read back with tinygltf, and the materials of two
// documents compared as glTF sees them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Gltf.h"
#include "norva/VelmarAssetLibrary.h"

namespace gltftest {

struct InstanceReleaser {
  void operator()(const corvane::platform::assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using Instance = std::unique_ptr<corvane::platform::assets::IAssetInstance, InstanceReleaser>;

// The library folder's materials (assets of type materialappearance), new
// instances, in the library's order.
std::vector<Instance> MaterialsOf(const Norva::VelmarAssetLibrary& library);

std::vector<const corvane::platform::assets::IAssetInstance*> Borrowed(const std::vector<Instance>& instances);

// The document read back; fails the test when tinygltf cannot read it.
tinygltf::Model Parse(const Norva::GltfExportResult& result, bool binary);

// The bytes of the image of a texture index, wherever the document keeps it
// (data URI, buffer view, or a file of the result).
std::string ImageBytes(const tinygltf::Model& model, const Norva::GltfExportResult& result, int texture);

// Expects the same materials: names, factors within 1e-6, extensions,
// alpha modes and the same image bytes.
void ExpectSameMaterials(const tinygltf::Model& a, const Norva::GltfExportResult& aResult, const tinygltf::Model& b,
                         const Norva::GltfExportResult& bResult);

}  // namespace gltftest
