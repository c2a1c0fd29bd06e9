// The glTF export: material records (AssetReading.h) through the mapping
// (GltfMapping.h) into a tinygltf model, one sphere node per material, then
// written by tinygltf as a .gltf text or a .glb.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <tiny_gltf.h>

#include "gltf/AssetReading.h"
#include "gltf/Base64.h"
#include "gltf/GltfMapping.h"
#include "gltf/ImageCodec.h"
#include "gltf/PreviewSphere.h"
#include "gltf/PropertyText.h"
#include "norva/Gltf.h"
#include "norva/Version.h"

namespace Norva {

namespace {

using gltf::AssetRecord;
using gltf::ImageKind;
using gltf::MaterialLook;
using gltf::Pixels;
using gltf::TextureLook;

// The steepness of the normals made from a height image: a full step from
// black to white across two pixels tilts the normal by about 63 degrees.
constexpr double kHeightToNormalStrength = 4.0;
// Swatches stand this far apart along x, in metres.
constexpr double kSwatchSpacing = 1.25;
constexpr int kSphereSegments = 32;
constexpr int kSphereRings = 16;

// The same sphere goes into every document: made once per process.
const gltf::SphereMesh& PreviewSphere() {
  static const gltf::SphereMesh sphere = gltf::MakeSphere(kSphereSegments, kSphereRings);
  return sphere;
}

constexpr int kArrayBuffer = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int kElementArrayBuffer = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;

struct EncodedImage {
  ImageKind kind = ImageKind::kNone;
  std::string bytes;
};

// The stem as a plain file name that is also a plain URI: anything but
// letters, digits, '-' and '_' becomes '_', so that no stem names another
// folder or needs escaping in the document.
std::string PlainStem(const std::string& stem) {
  std::string plain;
  for (char c : stem) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    plain += keep ? c : '_';
  }
  return plain.empty() ? std::string("texture") : plain;
}

class Exporter {
 public:
  explicit Exporter(const GltfExportOptions& options) : options_(options), stem_(PlainStem(options.imageStem)) {}

  GltfExportResult Run(const std::vector<const GltfExport::IAssetInstance*>& materials) {
    GltfExportResult result;
    std::vector<std::shared_ptr<AssetRecord>> records;
    for (const GltfExport::IAssetInstance* material : materials) {
      std::shared_ptr<AssetRecord> record = gltf::ReadAsset(material);
      if (!record) {
        result.error = "a material cannot be read (null, or without an asset definition)";
        return result;
      }
      records.push_back(std::move(record));
    }
    if (records.empty()) {
      result.error = "no material to export";
      return result;
    }
    model_.asset.version = "2.0";
    model_.asset.generator = std::string("norva-velmar ") + NORVA_VELMAR_VERSION_STRING;
    model_.buffers.emplace_back();
    AddSphere();
    tinygltf::Scene scene;
    for (std::size_t index = 0; index < records.size(); ++index) {
      const int material = AddMaterial(*records[index]);
      tinygltf::Mesh mesh;
      mesh.name = records[index]->id;
      tinygltf::Primitive primitive = spherePrimitive_;
      primitive.material = material;
      mesh.primitives.push_back(primitive);
      model_.meshes.push_back(std::move(mesh));
      tinygltf::Node node;
      node.name = records[index]->id;
      node.mesh = static_cast<int>(model_.meshes.size() - 1);
      node.translation = {kSwatchSpacing * static_cast<double>(index), 0.0, 0.0};
      model_.nodes.push_back(std::move(node));
      scene.nodes.push_back(static_cast<int>(model_.nodes.size() - 1));
    }
    model_.scenes.push_back(std::move(scene));
    model_.defaultScene = 0;
    for (const std::string& extension : extensionsUsed_) model_.extensionsUsed.push_back(extension);

    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&model_, stream, true, options_.binary)) {
      result.error = "the glTF document cannot be written";
      return result;
    }
    result.document = stream.str();
    result.images = std::move(files_);
    result.dropped = std::move(dropped_);
    result.kept = std::move(kept_);
    result.succeeded = true;
    return result;
  }

 private:
  // Appends bytes to the one buffer, each view starting at a multiple of 4.
  int AddView(const void* data, std::size_t size, int target) {
    std::vector<unsigned char>& buffer = model_.buffers[0].data;
    while (buffer.size() % 4 != 0) buffer.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buffer.size();
    view.byteLength = size;
    view.target = target;
    const auto* bytes = static_cast<const unsigned char*>(data);
    buffer.insert(buffer.end(), bytes, bytes + size);
    model_.bufferViews.push_back(view);
    return static_cast<int>(model_.bufferViews.size() - 1);
  }

  template <std::size_t N>
  int AddAttribute(const std::vector<std::array<float, N>>& values, int type, bool bounds) {
    tinygltf::Accessor accessor;
    accessor.bufferView = AddView(values.data(), values.size() * sizeof(values[0]), kArrayBuffer);
    accessor.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    accessor.count = values.size();
    accessor.type = type;
    if (bounds) {
      accessor.minValues.assign(N, 0.0);
      accessor.maxValues.assign(N, 0.0);
      for (std::size_t component = 0; component < N; ++component) {
        double low = values.front()[component], high = low;
        for (const auto& value : values) {
          low = std::min<double>(low, value[component]);
          high = std::max<double>(high, value[component]);
        }
        accessor.minValues[component] = low;
        accessor.maxValues[component] = high;
      }
    }
    model_.accessors.push_back(std::move(accessor));
    return static_cast<int>(model_.accessors.size() - 1);
  }

  void AddSphere() {
    const gltf::SphereMesh& sphere = PreviewSphere();
    spherePrimitive_.mode = TINYGLTF_MODE_TRIANGLES;
    spherePrimitive_.attributes["POSITION"] = AddAttribute(sphere.positions, TINYGLTF_TYPE_VEC3, true);
    spherePrimitive_.attributes["NORMAL"] = AddAttribute(sphere.normals, TINYGLTF_TYPE_VEC3, false);
    spherePrimitive_.attributes["TANGENT"] = AddAttribute(sphere.tangents, TINYGLTF_TYPE_VEC4, false);
    spherePrimitive_.attributes["TEXCOORD_0"] = AddAttribute(sphere.texcoords, TINYGLTF_TYPE_VEC2, false);
    tinygltf::Accessor indices;
    indices.bufferView =
        AddView(sphere.indices.data(), sphere.indices.size() * sizeof(sphere.indices[0]), kElementArrayBuffer);
    indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
    indices.count = sphere.indices.size();
    indices.type = TINYGLTF_TYPE_SCALAR;
    model_.accessors.push_back(std::move(indices));
    spherePrimitive_.indices = static_cast<int>(model_.accessors.size() - 1);
  }

  void Drop(const std::string& assetId, const std::string& property, const std::string& message) {
    dropped_.push_back(GltfNote{assetId, property, message});
  }

  // The bytes of a bitmap's image file, as they are.
  bool ImageFileOf(const TextureLook& texture, std::string& bytes, gltf::ImageHeader& header, std::string& problem) {
    const AssetRecord& bitmap = *texture.bitmap;
    if (bitmap.imagePath.empty()) {
      problem = bitmap.imageProblem.empty() ? "the bitmap names no file" : bitmap.imageProblem;
      return false;
    }
    if (!gltf::ReadImageFile(bitmap.imagePath, bytes, problem)) return false;
    if (!gltf::ProbeImage(bytes, header, problem)) {
      problem = "\"" + bitmap.imagePath + "\": " + problem;
      return false;
    }
    return true;
  }

  bool Decoded(const TextureLook& texture, int channels, Pixels& pixels, std::string& problem) {
    std::string bytes;
    gltf::ImageHeader header;
    if (!ImageFileOf(texture, bytes, header, problem)) return false;
    if (!gltf::DecodeImage(bytes, channels, pixels, problem)) {
      problem = "\"" + texture.bitmap->imagePath + "\": " + problem;
      return false;
    }
    return true;
  }

  // The image index of encoded, made once per distinct key.
  int AddImage(const std::string& key, EncodedImage encoded, const std::string& name) {
    auto known = images_.find(key);
    if (known != images_.end()) return known->second;
    tinygltf::Image image;
    image.name = name;
    image.mimeType = gltf::MimeTypeOf(encoded.kind);
    if (options_.binary) {
      // A view without target: image data is no vertex or index data.
      image.bufferView = AddView(encoded.bytes.data(), encoded.bytes.size(), 0);
    } else if (options_.embedImages) {
      image.uri = std::string("data:") + image.mimeType + ";base64," + gltf::Base64(encoded.bytes);
      image.mimeType.clear();
    } else {
      const std::string file = stem_ + "-" + std::to_string(files_.size()) + gltf::ExtensionOf(encoded.kind);
      image.uri = file;
      image.mimeType.clear();
      files_.push_back(GltfImageFile{file, std::move(encoded.bytes)});
    }
    model_.images.push_back(std::move(image));
    const int index = static_cast<int>(model_.images.size() - 1);
    images_.emplace(key, index);
    return index;
  }

  int SamplerOf(const TextureLook& texture) {
    const int wrapS = texture.repeatU ? TINYGLTF_TEXTURE_WRAP_REPEAT : TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    const int wrapT = texture.repeatV ? TINYGLTF_TEXTURE_WRAP_REPEAT : TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    const auto key = std::make_pair(wrapS, wrapT);
    auto known = samplers_.find(key);
    if (known != samplers_.end()) return known->second;
    tinygltf::Sampler sampler;
    sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
    sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
    sampler.wrapS = wrapS;
    sampler.wrapT = wrapT;
    model_.samplers.push_back(sampler);
    const int index = static_cast<int>(model_.samplers.size() - 1);
    samplers_.emplace(key, index);
    return index;
  }

  int TextureOf(int image, const TextureLook& look) {
    const int sampler = SamplerOf(look);
    for (std::size_t index = 0; index < model_.textures.size(); ++index) {
      if (model_.textures[index].source == image && model_.textures[index].sampler == sampler) {
        return static_cast<int>(index);
      }
    }
    tinygltf::Texture texture;
    texture.source = image;
    texture.sampler = sampler;
    if (look.bitmap != nullptr) {
      tinygltf::Value::Object extras;
      extras["assetId"] = tinygltf::Value(look.bitmap->id);
      if (!look.kept.empty()) {
        tinygltf::Value::Object properties;
        for (const gltf::PropertyRecord* property : look.kept) {
          properties[property->name] = gltf::ValueOfProperty(*property);
          kept_.push_back(GltfNote{look.bitmap->id, property->name, "kept under the texture's extras"});
        }
        extras["properties"] = tinygltf::Value(std::move(properties));
      }
      texture.extras = tinygltf::Value(std::move(extras));
    }
    model_.textures.push_back(std::move(texture));
    return static_cast<int>(model_.textures.size() - 1);
  }

  template <class Info>
  void Transform(const TextureLook& look, Info& info) {
    if (!look.HasTransform()) return;
    tinygltf::Value::Object transform;
    transform["offset"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(look.offset[0]), tinygltf::Value(look.offset[1])});
    transform["rotation"] = tinygltf::Value(look.rotation);
    transform["scale"] = tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(look.scale[0]), tinygltf::Value(look.scale[1])});
    info.extensions["KHR_texture_transform"] = tinygltf::Value(std::move(transform));
    extensionsUsed_.insert("KHR_texture_transform");
  }

  // The base colour image: the diffuse image as it is, or baked with the
  // image fade and the cutout's opacity when there are any.
  bool BaseImage(const MaterialLook& look, int& image, const TextureLook*& placed) {
    const bool fades = look.baseTexture && look.imageFade < 1.0;
    std::string problem;
    if (look.baseTexture && !look.cutoutTexture && !fades) {
      EncodedImage encoded;
      gltf::ImageHeader header;
      if (!ImageFileOf(*look.baseTexture, encoded.bytes, header, problem)) {
        Drop(look.assetId, "diffuse texture", problem);
        return false;
      }
      encoded.kind = header.kind;
      placed = &*look.baseTexture;
      image = AddImage("file:" + look.baseTexture->bitmap->imagePath, std::move(encoded), look.baseTexture->bitmap->id);
      return true;
    }

    Pixels base;
    bool haveBase = false;
    if (look.baseTexture) {
      haveBase = Decoded(*look.baseTexture, 4, base, problem);
      if (!haveBase) Drop(look.assetId, "diffuse texture", problem);
    }
    Pixels opacity;
    bool haveOpacity = false;
    if (look.cutoutTexture) {
      haveOpacity = Decoded(*look.cutoutTexture, 4, opacity, problem);
      if (!haveOpacity) Drop(look.assetId, "cutout opacity", problem);
    }
    if (!haveBase && !haveOpacity) return false;
    if (!haveBase) {
      // The colour stays in the factor; the image carries the opacity alone.
      base.width = opacity.width;
      base.height = opacity.height;
      base.channels = 4;
      base.data.assign(opacity.data.size(), 255);
    }
    const double fade = haveBase ? look.imageFade : 1.0;
    std::string key = "base:";
    if (haveBase) {
      key += look.baseTexture->bitmap->imagePath;
      for (std::size_t index = 0; index < base.data.size(); index += 4) {
        for (std::size_t channel = 0; channel < 3; ++channel) {
          // The image fades toward white: the factor's colour then tints it.
          const double value = fade * base.data[index + channel] + (1.0 - fade) * 255.0;
          base.data[index + channel] = static_cast<unsigned char>(std::clamp(value + 0.5, 0.0, 255.0));
        }
      }
      key += "|fade=" + std::to_string(fade);
    }
    if (haveOpacity) {
      key += "|cutout=" + look.cutoutTexture->bitmap->imagePath;
      bool hasAlpha = false;
      for (std::size_t index = 3; index < opacity.data.size() && !hasAlpha; index += 4) hasAlpha = opacity.data[index] != 255;
      for (int y = 0; y < base.height; ++y) {
        for (int x = 0; x < base.width; ++x) {
          // Nearest pixel of the cutout image, whatever its size.
          const int sx = static_cast<int>(static_cast<long long>(x) * opacity.width / base.width);
          const int sy = static_cast<int>(static_cast<long long>(y) * opacity.height / base.height);
          const unsigned char* source =
              &opacity.data[(static_cast<std::size_t>(sy) * static_cast<std::size_t>(opacity.width) + static_cast<std::size_t>(sx)) * 4u];
          const unsigned char alpha = hasAlpha ? source[3]
                                               : static_cast<unsigned char>((299 * source[0] + 587 * source[1] + 114 * source[2] + 500) / 1000);
          base.data[(static_cast<std::size_t>(y) * static_cast<std::size_t>(base.width) + static_cast<std::size_t>(x)) * 4u + 3u] = alpha;
        }
      }
    }
    EncodedImage encoded;
    encoded.kind = ImageKind::kPng;
    encoded.bytes = gltf::EncodePng(base);
    if (encoded.bytes.empty()) {
      Drop(look.assetId, "diffuse texture", "the baked image cannot be encoded");
      return false;
    }
    placed = haveBase ? &*look.baseTexture : &*look.cutoutTexture;
    image = AddImage(key, std::move(encoded), placed->bitmap->id);
    return true;
  }

  bool NormalImage(const MaterialLook& look, int& image) {
    const TextureLook& texture = *look.normalTexture;
    std::string problem;
    EncodedImage encoded;
    if (texture.isNormalMap) {
      gltf::ImageHeader header;
      if (!ImageFileOf(texture, encoded.bytes, header, problem)) {
        Drop(look.assetId, "bump map", problem);
        return false;
      }
      encoded.kind = header.kind;
      image = AddImage("file:" + texture.bitmap->imagePath, std::move(encoded), texture.bitmap->id);
      return true;
    }
    Pixels height;
    if (!Decoded(texture, 1, height, problem)) {
      Drop(look.assetId, "bump map", problem);
      return false;
    }
    encoded.kind = ImageKind::kPng;
    encoded.bytes = gltf::EncodePng(gltf::HeightToNormal(height, kHeightToNormalStrength, texture.repeatU, texture.repeatV));
    if (encoded.bytes.empty()) {
      Drop(look.assetId, "bump map", "the normal map cannot be encoded");
      return false;
    }
    const std::string key = "normal:" + texture.bitmap->imagePath + (texture.repeatU ? "|u" : "") + (texture.repeatV ? "|v" : "");
    image = AddImage(key, std::move(encoded), texture.bitmap->id + "-normal");
    return true;
  }

  void Extension(tinygltf::Material& material, const char* name, const char* member, double value) {
    tinygltf::Value::Object object;
    object[member] = tinygltf::Value(value);
    material.extensions[name] = tinygltf::Value(std::move(object));
    extensionsUsed_.insert(name);
  }

  int AddMaterial(const AssetRecord& record) {
    const MaterialLook look = gltf::LookOf(record);
    tinygltf::Material material;
    material.name = record.id;
    material.pbrMetallicRoughness.baseColorFactor.assign(look.baseColor.begin(), look.baseColor.end());
    material.pbrMetallicRoughness.metallicFactor = look.metallic;
    material.pbrMetallicRoughness.roughnessFactor = look.roughness;

    int image = -1;
    const TextureLook* placed = nullptr;
    if ((look.baseTexture || look.cutoutTexture) && BaseImage(look, image, placed)) {
      tinygltf::TextureInfo& info = material.pbrMetallicRoughness.baseColorTexture;
      info.index = TextureOf(image, *placed);
      Transform(*placed, info);
      if (look.cutoutTexture) material.alphaMode = "MASK";
    }
    if (look.normalTexture && NormalImage(look, image)) {
      material.normalTexture.index = TextureOf(image, *look.normalTexture);
      material.normalTexture.scale = look.normalScale;
      Transform(*look.normalTexture, material.normalTexture);
    }
    material.emissiveFactor.assign(look.emissive.begin(), look.emissive.end());
    if (look.emissiveStrength > 1.0) Extension(material, "KHR_materials_emissive_strength", "emissiveStrength", look.emissiveStrength);
    if (look.transmission) Extension(material, "KHR_materials_transmission", "transmissionFactor", *look.transmission);
    if (look.ior) Extension(material, "KHR_materials_ior", "ior", *look.ior);
    if (look.specular) Extension(material, "KHR_materials_specular", "specularFactor", *look.specular);

    tinygltf::Value::Object extras;
    extras["assetId"] = tinygltf::Value(record.id);
    if (!look.displayName.empty()) extras["name"] = tinygltf::Value(look.displayName);
    extras["schema"] = tinygltf::Value(record.schema);
    tinygltf::Value::Array keywords, categories;
    for (const std::string& keyword : record.keywords) keywords.emplace_back(keyword);
    for (const std::string& category : record.categories) categories.emplace_back(category);
    if (!keywords.empty()) extras["keywords"] = tinygltf::Value(std::move(keywords));
    if (!categories.empty()) extras["categories"] = tinygltf::Value(std::move(categories));
    if (!look.kept.empty()) {
      tinygltf::Value::Object properties;
      for (const gltf::PropertyRecord* property : look.kept) {
        properties[property->name] = gltf::ValueOfProperty(*property);
        kept_.push_back(GltfNote{record.id, property->name, "kept under the material's extras"});
      }
      extras["properties"] = tinygltf::Value(std::move(properties));
    }
    material.extras = tinygltf::Value(std::move(extras));
    model_.materials.push_back(std::move(material));
    return static_cast<int>(model_.materials.size() - 1);
  }

  const GltfExportOptions& options_;
  const std::string stem_;
  tinygltf::Model model_;
  tinygltf::Primitive spherePrimitive_;
  std::map<std::string, int> images_;
  std::map<std::pair<int, int>, int> samplers_;
  std::set<std::string> extensionsUsed_;
  std::vector<GltfImageFile> files_;
  std::vector<GltfNote> dropped_;
  std::vector<GltfNote> kept_;
};

}  // namespace

GltfExportResult GltfExport::ExportMaterials(const std::vector<const IAssetInstance*>& materials,
                                             const GltfExportOptions& options) {
  try {
    Exporter exporter(options);
    return exporter.Run(materials);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    // The JSON library refuses text that is not UTF-8, for one.
    GltfExportResult result;
    result.error = std::string("the glTF document cannot be written: ") + error.what();
    return result;
  }
}

}  // namespace Norva
