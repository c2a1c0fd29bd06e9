/*
 * Reads exported glTF documents back and compares the materials of two of them, letting numbers
 * differ by up to 1e-6. Parse turns an export result into a tinygltf model whose embedded images
 * keep their encoded bytes. ImageBytes later needs that model together with the result it came
 * from, so ExpectSameMaterials takes both for each side. MaterialsOf owns the instances it makes
 * and Borrowed only points at them, so the owning vector must outlive the borrowed one. A fatal
 * mismatch in a comparison helper ends that helper alone; its caller goes on with the next field.
 */
#include "GltfTestSupport.h"

#include <cmath>

#include <gtest/gtest.h>

#include "norvacore/IdSet.h"

namespace gltftest {

namespace assets = corvane::platform::assets;

std::vector<Instance> MaterialsOf(const Norva::VelmarAssetLibrary& library) {
  Norva::IdSet ids;
  library.AssetIds(ids);
  std::vector<Instance> materials;
  for (unsigned int index = 0; index < ids.Size(); ++index) {
    Instance instance(library.Instantiate(ids.At(index)));
    // An id that gives no instance, or one without a schema definition, is passed over silently:
    // the caller sees a shorter list, not a failure.
    if (!instance || instance->getDefinition() == nullptr) continue;
    corvane::platform::core::string::UTF8String type;
    instance->getDefinition()->getAssetType(type);
    // Only a match is moved out of the loop; the other instances are released when the iteration
    // ends.
    if (type.string() == "materialappearance") materials.push_back(std::move(instance));
  }
  return materials;
}

std::vector<const assets::IAssetInstance*> Borrowed(const std::vector<Instance>& instances) {
  std::vector<const assets::IAssetInstance*> borrowed;
  for (const Instance& instance : instances) borrowed.push_back(instance.get());
  return borrowed;
}

namespace {

// Replaces tinygltf's decoding, so image->image holds the encoded file bytes instead of pixels.
bool KeepBytes(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
               int size, void*) {
  image->image.assign(bytes, bytes + size);
  return true;
}

void ExpectNear(const std::vector<double>& a, const std::vector<double>& b, const std::string& what) {
  // Fatal, because the loop below indexes b by the size of a.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t index = 0; index < a.size(); ++index) EXPECT_NEAR(a[index], b[index], 1e-6) << what << "[" << index << "]";
}

void ExpectNearValue(const tinygltf::Value& a, const tinygltf::Value& b, const std::string& what) {
  // An integer 1 against a real 1.0 already fails here, although both count as numbers.
  ASSERT_EQ(a.Type(), b.Type()) << what;
  if (a.IsNumber()) {
    EXPECT_NEAR(a.GetNumberAsDouble(), b.GetNumberAsDouble(), 1e-6) << what;
  } else if (a.IsArray()) {
    ASSERT_EQ(a.ArrayLen(), b.ArrayLen()) << what;
    for (std::size_t index = 0; index < a.ArrayLen(); ++index) {
      ExpectNearValue(a.Get(static_cast<int>(index)), b.Get(static_cast<int>(index)), what + "[" + std::to_string(index) + "]");
    }
  } else if (a.IsObject()) {
    ASSERT_EQ(a.Keys(), b.Keys()) << what;
    // The path grows with the recursion, so a failure reads like "material Oak extras.name[0]".
    for (const std::string& key : a.Keys()) ExpectNearValue(a.Get(key), b.Get(key), what + "." + key);
  } else {
    EXPECT_TRUE(a == b) << what;
  }
}

void ExpectNearExtensions(const tinygltf::ExtensionMap& a, const tinygltf::ExtensionMap& b, const std::string& what) {
  // Equal sizes and every name of a found in b together mean the same set of names, so b needs no
  // pass of its own.
  ASSERT_EQ(a.size(), b.size()) << what;
  for (const auto& [name, value] : a) {
    auto other = b.find(name);
    ASSERT_NE(other, b.end()) << what << " " << name;
    ExpectNearValue(value, other->second, what + " " + name);
  }
}

}  // namespace

tinygltf::Model Parse(const Norva::GltfExportResult& result, bool binary) {
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(&KeepBytes, nullptr);
  tinygltf::Model model;
  std::string error, warning;
  const bool loaded =
      binary ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                           reinterpret_cast<const unsigned char*>(result.document.data()),
                                           static_cast<unsigned int>(result.document.size()))
             : loader.LoadASCIIFromString(&model, &error, &warning, result.document.data(),
                                          static_cast<unsigned int>(result.document.size()), "");
  // Not fatal: after a failed load the caller still gets the model, as far as it was filled.
  EXPECT_TRUE(loaded) << error;
  return model;
}

std::string ImageBytes(const tinygltf::Model& model, const Norva::GltfExportResult& result, int texture) {
  // A material without a texture has index -1 and gives an empty string, so two such materials
  // compare equal.
  if (texture < 0 || static_cast<std::size_t>(texture) >= model.textures.size()) return std::string();
  const tinygltf::Image& image = model.images.at(static_cast<std::size_t>(model.textures[static_cast<std::size_t>(texture)].source));
  if (!image.image.empty()) return std::string(image.image.begin(), image.image.end());
  // An image kept as a separate file has only its URI in the model; its bytes are in the export
  // result under that name.
  for (const Norva::GltfImageFile& file : result.images) {
    if (file.name == image.uri) return file.bytes;
  }
  return std::string();
}

void ExpectSameMaterials(const tinygltf::Model& a, const Norva::GltfExportResult& aResult, const tinygltf::Model& b,
                         const Norva::GltfExportResult& bResult) {
  ASSERT_EQ(a.materials.size(), b.materials.size());
  // Materials are paired by position, so the same materials in another order fail.
  for (std::size_t index = 0; index < a.materials.size(); ++index) {
    const tinygltf::Material& x = a.materials[index];
    const tinygltf::Material& y = b.materials[index];
    const std::string what = "material " + x.name;
    EXPECT_EQ(x.name, y.name);
    ExpectNear(x.pbrMetallicRoughness.baseColorFactor, y.pbrMetallicRoughness.baseColorFactor, what + " baseColorFactor");
    EXPECT_NEAR(x.pbrMetallicRoughness.metallicFactor, y.pbrMetallicRoughness.metallicFactor, 1e-6) << what;
    EXPECT_NEAR(x.pbrMetallicRoughness.roughnessFactor, y.pbrMetallicRoughness.roughnessFactor, 1e-6) << what;
    ExpectNear(x.emissiveFactor, y.emissiveFactor, what + " emissiveFactor");
    EXPECT_EQ(x.alphaMode, y.alphaMode) << what;
    EXPECT_NEAR(x.normalTexture.scale, y.normalTexture.scale, 1e-6) << what;
    ExpectNearExtensions(x.extensions, y.extensions, what);
    ExpectNearExtensions(x.pbrMetallicRoughness.baseColorTexture.extensions,
                         y.pbrMetallicRoughness.baseColorTexture.extensions, what + " baseColorTexture");
    ExpectNearExtensions(x.normalTexture.extensions, y.normalTexture.extensions, what + " normalTexture");
    // Texture indexes are not compared, only the bytes they lead to, because two documents may
    // number their images differently.
    EXPECT_EQ(ImageBytes(a, aResult, x.pbrMetallicRoughness.baseColorTexture.index),
              ImageBytes(b, bResult, y.pbrMetallicRoughness.baseColorTexture.index))
        << what << " base colour image";
    EXPECT_EQ(ImageBytes(a, aResult, x.normalTexture.index), ImageBytes(b, bResult, y.normalTexture.index))
        << what << " normal image";
    ExpectNearValue(x.extras.Get("properties"), y.extras.Get("properties"), what + " extras");
  }
}

}  // namespace gltftest
