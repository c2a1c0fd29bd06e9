// The glTF export: material records (AssetReading.h) through the mapping
// (GltfMapping.h) straight into the document's text (GltfJsonWriter.h), one
// sphere node per material, as a .gltf text or a .glb. Each section of the
// document is written as its items are made; the sphere's buffer, its
// base64 and its accessors are the same in every document and are made once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gltf/AssetReading.h"
#include "gltf/Base64.h"
#include "gltf/GltfJsonWriter.h"
#include "gltf/GltfMapping.h"
#include "gltf/ImageCodec.h"
#include "gltf/PreviewSphere.h"
#include "gltf/PropertyText.h"
#include "norva/Gltf.h"
#include "norva/Version.h"

namespace Norva {

namespace {

using gltf::AssetRecord;
using gltf::GltfJsonWriter;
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

// glTF's codes.
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kComponentFloat = 5126;
constexpr int kComponentUnsignedShort = 5123;
constexpr int kModeTriangles = 4;
constexpr int kFilterLinear = 9729;
constexpr int kFilterLinearMipmapLinear = 9987;
constexpr int kWrapRepeat = 10497;
constexpr int kWrapClampToEdge = 33071;

// A value that differs from a member's default by less than this is left
// out as the default.
constexpr double kDefaultTolerance = 1e-12;

bool IsDefault(double value, double fallback) { return std::fabs(fallback - value) < kDefaultTolerance; }

template <std::size_t N>
bool AllDefault(const std::array<double, N>& values, double fallback) {
  return std::all_of(values.begin(), values.end(), [fallback](double value) { return IsDefault(value, fallback); });
}

struct ViewRecord {
  std::size_t offset;
  std::size_t length;
  // kArrayBuffer, kElementArrayBuffer or 0 (image data, no vertex data).
  int target;
};

// The preview sphere as every document holds it: the first bytes of the
// one buffer, its five views, its accessors' text in each form, and the
// buffer's data URI as a quoted JSON string.
struct SphereParts {
  std::string bytes;
  std::vector<ViewRecord> views;
  std::string accessors[2];
  std::string quotedUri;
  // The members of a .gltf from "accessors" to "buffers", which hold the
  // sphere alone (GltfJsonWriter::Members).
  std::string textHead;
};

GltfJsonWriter::Form FormOf(bool binary) {
  return binary ? GltfJsonWriter::Form::kCompact : GltfJsonWriter::Form::kPretty;
}

struct Attribute {
  const char* type;
  int componentType;
  std::size_t count;
  // POSITION's bounds, which glTF requires; empty for the others.
  std::vector<double> minimum, maximum;
};

template <class Vector>
void AppendView(SphereParts& parts, const Vector& values, int target) {
  while (parts.bytes.size() % 4 != 0) parts.bytes += '\0';
  const std::size_t size = values.size() * sizeof(values[0]);
  parts.views.push_back(ViewRecord{parts.bytes.size(), size, target});
  parts.bytes.append(reinterpret_cast<const char*>(values.data()), size);
}

template <std::size_t N>
Attribute FloatAttribute(const std::vector<std::array<float, N>>& values, const char* type, bool bounds) {
  Attribute attribute{type, kComponentFloat, values.size(), {}, {}};
  if (bounds && !values.empty()) {
    for (std::size_t component = 0; component < N; ++component) {
      double low = values.front()[component], high = low;
      for (const auto& value : values) {
        low = std::min<double>(low, value[component]);
        high = std::max<double>(high, value[component]);
      }
      attribute.minimum.push_back(low);
      attribute.maximum.push_back(high);
    }
  }
  return attribute;
}

// The document's members from "accessors" to "buffers": the sphere's
// accessors, the asset, the views (the sphere's, then a .glb's images') and
// the one buffer (with the sphere's data URI in a .gltf).
void WriteHead(GltfJsonWriter& document, const SphereParts& sphere, const std::vector<ViewRecord>& views,
               std::size_t imageBytes, bool binary) {
  document.Key("accessors");
  document.Raw(sphere.accessors[binary ? 1 : 0]);
  document.Key("asset");
  document.BeginObject();
  document.Key("generator");
  document.String(std::string("norva-velmar ") + NORVA_VELMAR_VERSION_STRING);
  document.Key("version");
  document.String("2.0");
  document.EndObject();
  document.Key("bufferViews");
  document.BeginArray();
  for (const ViewRecord& view : views) {
    document.BeginObject();
    document.Key("buffer");
    document.Integer(0);
    document.Key("byteLength");
    document.Integer(static_cast<long long>(view.length));
    if (view.offset > 0) {
      document.Key("byteOffset");
      document.Integer(static_cast<long long>(view.offset));
    }
    if (view.target != 0) {
      document.Key("target");
      document.Integer(view.target);
    }
    document.EndObject();
  }
  document.EndArray();
  document.Key("buffers");
  document.BeginArray();
  document.BeginObject();
  document.Key("byteLength");
  document.Integer(static_cast<long long>(sphere.bytes.size() + imageBytes));
  if (!binary) {
    // Only the sphere: images are files or data URIs of their own.
    document.Key("uri");
    document.Raw(sphere.quotedUri);
  }
  document.EndObject();
  document.EndArray();
}

SphereParts MakeSphereParts() {
  const gltf::SphereMesh sphere = gltf::MakeSphere(kSphereSegments, kSphereRings);
  SphereParts parts;
  AppendView(parts, sphere.positions, kArrayBuffer);
  AppendView(parts, sphere.normals, kArrayBuffer);
  AppendView(parts, sphere.tangents, kArrayBuffer);
  AppendView(parts, sphere.texcoords, kArrayBuffer);
  AppendView(parts, sphere.indices, kElementArrayBuffer);
  const Attribute attributes[] = {
      FloatAttribute(sphere.positions, "VEC3", true), FloatAttribute(sphere.normals, "VEC3", false),
      FloatAttribute(sphere.tangents, "VEC4", false), FloatAttribute(sphere.texcoords, "VEC2", false),
      Attribute{"SCALAR", kComponentUnsignedShort, sphere.indices.size(), {}, {}}};
  for (bool binary : {false, true}) {
    GltfJsonWriter writer(parts.accessors[binary ? 1 : 0], FormOf(binary), 1);
    writer.BeginArray();
    for (std::size_t index = 0; index < std::size(attributes); ++index) {
      const Attribute& attribute = attributes[index];
      writer.BeginObject();
      writer.Key("bufferView");
      writer.Integer(static_cast<long long>(index));
      writer.Key("componentType");
      writer.Integer(attribute.componentType);
      writer.Key("count");
      writer.Integer(static_cast<long long>(attribute.count));
      if (!attribute.maximum.empty()) {
        writer.Key("max");
        writer.BeginArray();
        for (double value : attribute.maximum) writer.Number(value);
        writer.EndArray();
        writer.Key("min");
        writer.BeginArray();
        for (double value : attribute.minimum) writer.Number(value);
        writer.EndArray();
      }
      writer.Key("type");
      writer.String(attribute.type);
      writer.EndObject();
    }
    writer.EndArray();
  }
  {
    GltfJsonWriter uri(parts.quotedUri, GltfJsonWriter::Form::kCompact);
    uri.String("data:application/octet-stream;base64," + gltf::Base64(parts.bytes));
  }
  {
    // A .gltf's head does not change from one document to the next.
    GltfJsonWriter head(parts.textHead, GltfJsonWriter::Form::kPretty);
    head.BeginObject();
    WriteHead(head, parts, parts.views, 0, false);
  }
  parts.textHead.erase(0, 1);  // the object's "{", which the document opens
  return parts;
}

// The same sphere goes into every document: made once per process, under
// thread-safe static initialization.
const SphereParts& Sphere() {
  static const SphereParts parts = MakeSphereParts();
  return parts;
}

// The accessor indices of the sphere's attributes, as MakeSphereParts
// writes them.
constexpr int kPositionAccessor = 0;
constexpr int kNormalAccessor = 1;
constexpr int kTangentAccessor = 2;
constexpr int kTexcoordAccessor = 3;
constexpr int kIndexAccessor = 4;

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

// One top-level array of the document, written as its items are made, at
// the level it takes in the document; made at its first item, so that an
// array a document has none of costs nothing.
class Section {
 public:
  explicit Section(GltfJsonWriter::Form form) : form_(form) {}

  GltfJsonWriter& Writer() {
    if (!writer_) {
      writer_.emplace(text_, form_, 1);
      writer_->BeginArray();
    }
    return *writer_;
  }
  // The array's text, closed; empty when it has no item.
  std::string_view Closed() {
    if (writer_ && !closed_) {
      writer_->EndArray();
      writer_->Finish();
      closed_ = true;
    }
    return text_;
  }
  const GltfJsonWriter* Written() const { return writer_ ? &*writer_ : nullptr; }
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }
  std::size_t Size() const { return text_.size(); }

  int count = 0;

 private:
  const GltfJsonWriter::Form form_;
  std::string text_;
  std::optional<GltfJsonWriter> writer_;
  bool closed_ = false;
};

// Writes little-endian, as a .glb is.
void AppendWord(std::string& bytes, std::uint32_t word) {
  const char little[] = {static_cast<char>(word & 0xFF), static_cast<char>((word >> 8) & 0xFF),
                         static_cast<char>((word >> 16) & 0xFF), static_cast<char>((word >> 24) & 0xFF)};
  bytes.append(little, sizeof little);
}

class Exporter {
 public:
  explicit Exporter(const GltfExportOptions& options)
      : options_(options),
        stem_(PlainStem(options.imageStem)),
        form_(FormOf(options.binary)),
        sphere_(Sphere()),
        views_(sphere_.views),
        images_(form_),
        samplers_(form_),
        textures_(form_),
        materials_(form_),
        meshes_(form_),
        nodes_(form_) {}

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
    // About what a material, its mesh and its node take as text: room made
    // once instead of in steps.
    materials_.Reserve(records.size() * 3072);
    meshes_.Reserve(records.size() * 384);
    nodes_.Reserve(records.size() * 192);
    for (std::size_t index = 0; index < records.size(); ++index) {
      const int material = AddMaterial(*records[index]);
      AddSwatch(records[index]->id, material, index);
    }
    // Written: the records go before the document is put together, so that
    // it may take their memory instead of growing the heap past them.
    const std::size_t swatches = records.size();
    records.clear();

    std::string text;
    text.reserve((options_.binary ? 0 : sphere_.textHead.size()) + images_.Size() + samplers_.Size() +
                 textures_.Size() + materials_.Size() + meshes_.Size() + nodes_.Size() + 4096);
    GltfJsonWriter document(text, form_);
    WriteDocument(document, swatches);
    document.Finish();
    for (const GltfJsonWriter* writer : {static_cast<const GltfJsonWriter*>(&document), images_.Written(),
                                         samplers_.Written(), textures_.Written(), materials_.Written(),
                                         meshes_.Written(), nodes_.Written()}) {
      if (writer == nullptr) continue;
      if (writer->Misused()) {
        result.error = "the glTF document cannot be written: its writer was misused";
        return result;
      }
      if (!writer->NotUtf8().empty()) {
        result.error = "the glTF document cannot be written: the text \"" + writer->NotUtf8() + "\" is not UTF-8";
        return result;
      }
    }
    if (options_.binary) {
      if (!Container(text, result.document)) {
        result.error = "the glTF document cannot be written: its images make it larger than a .glb can hold";
        return result;
      }
    } else {
      text += '\n';
      result.document = std::move(text);
    }
    result.images = std::move(files_);
    result.dropped = std::move(dropped_);
    result.kept = std::move(kept_);
    result.succeeded = true;
    return result;
  }

 private:
  // A top-level member that is an array of items, left out when it has none.
  static void Member(GltfJsonWriter& document, const char* name, Section& section) {
    const std::string_view text = section.Closed();
    if (section.count == 0) return;
    document.Key(name);
    document.Raw(text);
  }

  // Members by name, as in every object of the document.
  void WriteDocument(GltfJsonWriter& document, std::size_t swatches) {
    document.BeginObject();
    if (options_.binary) {
      WriteHead(document, sphere_, views_, imageBytes_.size(), true);
    } else {
      document.Members(sphere_.textHead);
    }
    if (!extensionsUsed_.empty()) {
      document.Key("extensionsUsed");
      document.BeginArray();
      for (const std::string& extension : extensionsUsed_) document.String(extension);
      document.EndArray();
    }
    Member(document, "images", images_);
    Member(document, "materials", materials_);
    Member(document, "meshes", meshes_);
    Member(document, "nodes", nodes_);
    Member(document, "samplers", samplers_);
    document.Key("scene");
    document.Integer(0);
    document.Key("scenes");
    document.BeginArray();
    document.BeginObject();
    document.Key("nodes");
    document.BeginArray();
    for (std::size_t node = 0; node < swatches; ++node) document.Integer(static_cast<long long>(node));
    document.EndArray();
    document.EndObject();
    document.EndArray();
    Member(document, "textures", textures_);
    document.EndObject();
  }

  // The .glb: its header, the JSON chunk (padded with spaces) and the
  // binary chunk (the buffer, padded with zeros). False when it would pass
  // the 4 GiB that its lengths can count.
  bool Container(const std::string& json, std::string& glb) const {
    // Counted in 64 bits, which no sum of two string sizes passes.
    const std::uint64_t jsonLength = (std::uint64_t{json.size()} + 3) / 4 * 4;
    const std::uint64_t binary = std::uint64_t{sphere_.bytes.size()} + imageBytes_.size();
    const std::uint64_t binaryLength = (binary + 3) / 4 * 4;
    const std::uint64_t total = 12 + 8 + jsonLength + 8 + binaryLength;
    if (total > 0xFFFFFFFFu) return false;
    glb.reserve(static_cast<std::size_t>(total));
    glb += "glTF";
    AppendWord(glb, 2);
    AppendWord(glb, static_cast<std::uint32_t>(total));
    AppendWord(glb, static_cast<std::uint32_t>(jsonLength));
    AppendWord(glb, 0x4E4F534Au);  // "JSON"
    glb += json;
    glb.append(static_cast<std::size_t>(jsonLength - json.size()), ' ');
    AppendWord(glb, static_cast<std::uint32_t>(binaryLength));
    AppendWord(glb, 0x004E4942u);  // "BIN\0"
    glb += sphere_.bytes;
    glb += imageBytes_;
    glb.append(static_cast<std::size_t>(binaryLength - binary), '\0');
    return true;
  }

  // A mesh of the sphere with the material, and its node in the row.
  void AddSwatch(const std::string& id, int material, std::size_t index) {
    GltfJsonWriter& mesh = meshes_.Writer();
    mesh.BeginObject();
    if (!id.empty()) {
      mesh.Key("name");
      mesh.String(id);
    }
    mesh.Key("primitives");
    mesh.BeginArray();
    mesh.BeginObject();
    mesh.Key("attributes");
    mesh.BeginObject();
    mesh.Key("NORMAL");
    mesh.Integer(kNormalAccessor);
    mesh.Key("POSITION");
    mesh.Integer(kPositionAccessor);
    mesh.Key("TANGENT");
    mesh.Integer(kTangentAccessor);
    mesh.Key("TEXCOORD_0");
    mesh.Integer(kTexcoordAccessor);
    mesh.EndObject();
    mesh.Key("indices");
    mesh.Integer(kIndexAccessor);
    mesh.Key("material");
    mesh.Integer(material);
    mesh.Key("mode");
    mesh.Integer(kModeTriangles);
    mesh.EndObject();
    mesh.EndArray();
    mesh.EndObject();

    GltfJsonWriter& node = nodes_.Writer();
    node.BeginObject();
    node.Key("mesh");
    node.Integer(meshes_.count++);
    if (!id.empty()) {
      node.Key("name");
      node.String(id);
    }
    node.Key("translation");
    node.BeginArray();
    node.Number(kSwatchSpacing * static_cast<double>(index));
    node.Number(0.0);
    node.Number(0.0);
    node.EndArray();
    node.EndObject();
    ++nodes_.count;
  }

  // Appends image bytes to the one buffer (a .glb's), each view starting at
  // a multiple of 4; image data is no vertex or index data, so the view has
  // no target.
  int AddImageView(const std::string& bytes) {
    while ((sphere_.bytes.size() + imageBytes_.size()) % 4 != 0) imageBytes_ += '\0';
    views_.push_back(ViewRecord{sphere_.bytes.size() + imageBytes_.size(), bytes.size(), 0});
    imageBytes_ += bytes;
    return static_cast<int>(views_.size() - 1);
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
    auto known = imageIndices_.find(key);
    if (known != imageIndices_.end()) return known->second;
    const char* mimeType = gltf::MimeTypeOf(encoded.kind);
    GltfJsonWriter& image = images_.Writer();
    image.BeginObject();
    if (options_.binary) {
      image.Key("bufferView");
      image.Integer(AddImageView(encoded.bytes));
      image.Key("mimeType");
      image.String(mimeType);
    }
    if (!name.empty()) {
      image.Key("name");
      image.String(name);
    }
    if (!options_.binary) {
      image.Key("uri");
      if (options_.embedImages) {
        image.String(std::string("data:") + mimeType + ";base64," + gltf::Base64(encoded.bytes));
      } else {
        const std::string file = stem_ + "-" + std::to_string(files_.size()) + gltf::ExtensionOf(encoded.kind);
        image.String(file);
        files_.push_back(GltfImageFile{file, std::move(encoded.bytes)});
      }
    }
    image.EndObject();
    const int index = images_.count++;
    imageIndices_.emplace(key, index);
    return index;
  }

  int SamplerOf(const TextureLook& texture) {
    const int wrapS = texture.repeatU ? kWrapRepeat : kWrapClampToEdge;
    const int wrapT = texture.repeatV ? kWrapRepeat : kWrapClampToEdge;
    const auto key = std::make_pair(wrapS, wrapT);
    auto known = samplerIndices_.find(key);
    if (known != samplerIndices_.end()) return known->second;
    GltfJsonWriter& sampler = samplers_.Writer();
    sampler.BeginObject();
    sampler.Key("magFilter");
    sampler.Integer(kFilterLinear);
    sampler.Key("minFilter");
    sampler.Integer(kFilterLinearMipmapLinear);
    sampler.Key("wrapS");
    sampler.Integer(wrapS);
    sampler.Key("wrapT");
    sampler.Integer(wrapT);
    sampler.EndObject();
    const int index = samplers_.count++;
    samplerIndices_.emplace(key, index);
    return index;
  }

  // The properties no row names, under "properties", by name; of two with
  // one name the later is kept. Each is noted as kept, in the asset's order.
  void Kept(GltfJsonWriter& writer, const std::vector<const gltf::PropertyRecord*>& kept, const std::string& assetId,
            const char* where) {
    if (kept.empty()) return;
    std::vector<const gltf::PropertyRecord*> byName(kept);
    std::stable_sort(byName.begin(), byName.end(),
                     [](const gltf::PropertyRecord* a, const gltf::PropertyRecord* b) { return a->name < b->name; });
    writer.Key("properties");
    writer.BeginObject();
    for (std::size_t index = 0; index < byName.size(); ++index) {
      if (index + 1 < byName.size() && byName[index + 1]->name == byName[index]->name) continue;
      writer.Key(byName[index]->name);
      gltf::WriteProperty(writer, *byName[index]);
    }
    writer.EndObject();
    // Grown by doubling still: a reserve of the exact size for each material
    // would copy the notes again for every one.
    const std::size_t notes = kept_.size() + kept.size();
    if (kept_.capacity() < notes) kept_.reserve(std::max(notes, 2 * kept_.capacity()));
    for (const gltf::PropertyRecord* property : kept) kept_.push_back(GltfNote{assetId, property->name, where});
  }

  int TextureOf(int image, const TextureLook& look) {
    const int sampler = SamplerOf(look);
    const auto key = std::make_pair(image, sampler);
    for (std::size_t index = 0; index < textureKeys_.size(); ++index) {
      if (textureKeys_[index] == key) return static_cast<int>(index);
    }
    GltfJsonWriter& texture = textures_.Writer();
    texture.BeginObject();
    if (look.bitmap != nullptr) {
      texture.Key("extras");
      texture.BeginObject();
      texture.Key("assetId");
      texture.String(look.bitmap->id);
      Kept(texture, look.kept, look.bitmap->id, "kept under the texture's extras");
      texture.EndObject();
    }
    texture.Key("sampler");
    texture.Integer(sampler);
    texture.Key("source");
    texture.Integer(image);
    texture.EndObject();
    textureKeys_.push_back(key);
    return textures_.count++;
  }

  // A texture's "extensions" member, when it has a transform.
  void Transform(GltfJsonWriter& writer, const TextureLook& look) {
    if (!look.HasTransform()) return;
    writer.Key("extensions");
    writer.BeginObject();
    writer.Key("KHR_texture_transform");
    writer.BeginObject();
    writer.Key("offset");
    writer.BeginArray();
    writer.Number(look.offset[0]);
    writer.Number(look.offset[1]);
    writer.EndArray();
    writer.Key("rotation");
    writer.Number(look.rotation);
    writer.Key("scale");
    writer.BeginArray();
    writer.Number(look.scale[0]);
    writer.Number(look.scale[1]);
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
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

  int AddMaterial(const AssetRecord& record) {
    const MaterialLook look = gltf::LookOf(record);
    // The images and textures first, in the order their notes come.
    int image = -1;
    int baseTexture = -1;
    const TextureLook* placed = nullptr;
    if ((look.baseTexture || look.cutoutTexture) && BaseImage(look, image, placed)) baseTexture = TextureOf(image, *placed);
    int normalTexture = -1;
    if (look.normalTexture && NormalImage(look, image)) normalTexture = TextureOf(image, *look.normalTexture);

    // The extensions by name, each with its one member.
    struct Extension {
      const char* name;
      const char* member;
      std::optional<double> value;
    } const extensions[] = {
        {"KHR_materials_emissive_strength", "emissiveStrength",
         look.emissiveStrength > 1.0 ? std::optional<double>(look.emissiveStrength) : std::nullopt},
        {"KHR_materials_ior", "ior", look.ior},
        {"KHR_materials_specular", "specularFactor", look.specular},
        {"KHR_materials_transmission", "transmissionFactor", look.transmission},
    };

    GltfJsonWriter& material = materials_.Writer();
    material.BeginObject();
    if (baseTexture >= 0 && look.cutoutTexture) {
      material.Key("alphaMode");
      material.String("MASK");
    }
    if (!AllDefault(look.emissive, 0.0)) {
      material.Key("emissiveFactor");
      material.BeginArray();
      for (double component : look.emissive) material.Number(component);
      material.EndArray();
    }
    bool anyExtension = false;
    for (const Extension& extension : extensions) {
      if (!extension.value) continue;
      if (!anyExtension) {
        material.Key("extensions");
        material.BeginObject();
        anyExtension = true;
      }
      material.Key(extension.name);
      material.BeginObject();
      material.Key(extension.member);
      material.Number(*extension.value);
      material.EndObject();
      extensionsUsed_.insert(extension.name);
    }
    if (anyExtension) material.EndObject();

    material.Key("extras");
    material.BeginObject();
    material.Key("assetId");
    material.String(record.id);
    if (!record.categories.empty()) {
      material.Key("categories");
      material.BeginArray();
      for (const std::string& category : record.categories) material.String(category);
      material.EndArray();
    }
    if (!record.keywords.empty()) {
      material.Key("keywords");
      material.BeginArray();
      for (const std::string& keyword : record.keywords) material.String(keyword);
      material.EndArray();
    }
    if (!look.displayName.empty()) {
      material.Key("name");
      material.String(look.displayName);
    }
    Kept(material, look.kept, record.id, "kept under the material's extras");
    material.Key("schema");
    material.String(record.schema);
    material.EndObject();

    if (!record.id.empty()) {
      material.Key("name");
      material.String(record.id);
    }
    if (normalTexture >= 0) {
      material.Key("normalTexture");
      material.BeginObject();
      Transform(material, *look.normalTexture);
      material.Key("index");
      material.Integer(normalTexture);
      if (!IsDefault(look.normalScale, 1.0)) {
        material.Key("scale");
        material.Number(look.normalScale);
      }
      material.EndObject();
    }
    const bool baseColor = !AllDefault(look.baseColor, 1.0);
    const bool metallic = !IsDefault(look.metallic, 1.0);
    const bool roughness = !IsDefault(look.roughness, 1.0);
    if (baseColor || baseTexture >= 0 || metallic || roughness) {
      material.Key("pbrMetallicRoughness");
      material.BeginObject();
      if (baseColor) {
        material.Key("baseColorFactor");
        material.BeginArray();
        for (double component : look.baseColor) material.Number(component);
        material.EndArray();
      }
      if (baseTexture >= 0) {
        material.Key("baseColorTexture");
        material.BeginObject();
        Transform(material, *placed);
        material.Key("index");
        material.Integer(baseTexture);
        material.EndObject();
      }
      if (metallic) {
        material.Key("metallicFactor");
        material.Number(look.metallic);
      }
      if (roughness) {
        material.Key("roughnessFactor");
        material.Number(look.roughness);
      }
      material.EndObject();
    }
    material.EndObject();
    return materials_.count++;
  }

  const GltfExportOptions& options_;
  const std::string stem_;
  const GltfJsonWriter::Form form_;
  const SphereParts& sphere_;
  // The sphere's views, then one per image of a .glb.
  std::vector<ViewRecord> views_;
  // A .glb's image bytes, which follow the sphere's in its buffer.
  std::string imageBytes_;
  Section images_;
  Section samplers_;
  Section textures_;
  Section materials_;
  Section meshes_;
  Section nodes_;
  std::map<std::string, int> imageIndices_;
  std::map<std::pair<int, int>, int> samplerIndices_;
  // (image, sampler) of each texture, by index.
  std::vector<std::pair<int, int>> textureKeys_;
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
    // A string grown past its maximum size, for one.
    GltfExportResult result;
    result.error = std::string("the glTF document cannot be written: ") + error.what();
    return result;
  }
}

}  // namespace Norva
