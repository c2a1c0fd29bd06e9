// The glTF import: tinygltf reads the document (never the file system
// itself: the callbacks below keep it to one folder), the mapping turns each
// glTF material back into a material record, and the records become the
// text of a library file with its images under "maps/".
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include <boost/filesystem.hpp>
#include <boost/filesystem/fstream.hpp>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "assetapi/Units.h"
#include "gltf/GltfMapping.h"
#include "gltf/ImageCodec.h"
#include "gltf/PropertyText.h"
#include "norva/Gltf.h"
#include "norvacore/Strings.h"
#include "streams/NativePath.h"

namespace Norva {

namespace {

namespace assets = corvane::platform::assets;
using gltf::AssetRecord;
using gltf::MaterialLook;
using gltf::PropertyRecord;
using gltf::TextureLook;

// A document or a buffer file larger than this is refused unread.
constexpr std::size_t kMaxDocumentBytes = 256u * 1024u * 1024u;

// The part of path below folder, when path lies there and the part is a
// plain relative path (no "..", no ".", no root, no drive or scheme); empty
// otherwise.
std::vector<std::string> PartsBelow(const std::string& folder, const std::string& path) {
  std::vector<std::string> parts;
  if (folder.empty()) return parts;
  // The closing slash keeps a sibling folder out: with folder "/m", the path "/models/a.bin" does
  // not start with "/m/" and is refused.
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";
  if (path.compare(0, prefix.size(), prefix) != 0) return parts;
  const std::string rest = path.substr(prefix.size());
  std::string part;
  // The loop runs one step past the end and reads a made-up '/' there, which closes the last part.
  // Below "/m", "/m/tex/a.png" gives "tex" and "a.png"; a doubled or trailing slash leaves an
  // empty part, which refuses the whole path.
  for (std::size_t index = 0; index <= rest.size(); ++index) {
    const char c = index < rest.size() ? rest[index] : '/';
    if (c == '/' || c == '\\') {
      if (part.empty() || part == "." || part == ".." || part.find(':') != std::string::npos) return {};
      parts.push_back(part);
      part.clear();
    } else if (c == '\0') {
      return {};
    } else {
      part += c;
    }
  }
  return parts;
}

// Expects parts that PartsBelow accepted, since nothing is checked again here. Both strings are
// taken as UTF-8 and go through UTF-16 to the platform's own path form.
boost::filesystem::path NativeBelow(const std::string& folder, const std::vector<std::string>& parts) {
  boost::filesystem::path path = ToNativePath(UTF16String(UTF8String(folder)));
  for (const std::string& part : parts) path /= ToNativePath(UTF16String(UTF8String(part)));
  return path;
}

// Handed to the callbacks as their untyped user pointer, so it must outlive the loader. With an
// empty path PartsBelow yields no parts, and every outside file is refused.
struct Folder {
  std::string path;
};

bool FileExistsBelow(const std::string& path, void* user) {
  const auto* folder = static_cast<const Folder*>(user);
  const std::vector<std::string> parts = PartsBelow(folder->path, path);
  if (parts.empty()) return false;
  // With the error code overload, a failed lookup counts as "no such file" instead of throwing
  // through the loader.
  boost::system::error_code error;
  return boost::filesystem::is_regular_file(NativeBelow(folder->path, parts), error);
}

// Returns the path untouched, so that a "~" or a variable name in a document's URI is not replaced
// before PartsBelow judges it.
std::string ExpandNothing(const std::string& path, void*) { return path; }

// Serves both the loader, as its read callback, and ImageFileOf, so the folder and size limits
// hold for buffers and images alike. The size is asked for before any memory is taken.
bool ReadBelow(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const auto* folder = static_cast<const Folder*>(user);
  const std::vector<std::string> parts = PartsBelow(folder->path, path);
  if (parts.empty()) {
    if (err != nullptr) *err = "lies outside the glTF's folder";
    return false;
  }
  std::string bytes, problem;
  // The same bounded read as images, with the document's own limit.
  boost::system::error_code error;
  const boost::filesystem::path native = NativeBelow(folder->path, parts);
  const boost::uintmax_t size = boost::filesystem::file_size(native, error);
  if (error || size > kMaxDocumentBytes) {
    if (err != nullptr) *err = error ? error.message() : "is too large";
    return false;
  }
  boost::filesystem::ifstream stream(native, std::ios::binary);
  out->resize(static_cast<std::size_t>(size));
  // A file that shrank since its size was taken makes the read come up short, which counts as a
  // failure. An empty file succeeds with no bytes.
  if (!stream || !stream.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
    if (err != nullptr) *err = "cannot be read";
    // Drops the zero-filled or half-filled buffer, so that a failed read leaves no bytes behind.
    out->clear();
    return false;
  }
  return true;
}

bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err != nullptr) *err = "the import writes no file";
  return false;
}

// Keeps an image's bytes as they are; nothing is decoded. `model` is the
// model being loaded. For an image in a buffer view, the loader hands the
// view's bytes without looking at whether the view lies inside its buffer:
// that is checked here, before a byte is read.
bool KeepImageBytes(tinygltf::Image* image, const int index, std::string* err, std::string*, int, int,
                    const unsigned char* bytes, int size, void* model) {
  if (image->bufferView >= 0) {
    const auto& loading = *static_cast<const tinygltf::Model*>(model);
    const auto view = static_cast<std::size_t>(image->bufferView);
    const bool inside = [&] {
      if (view >= loading.bufferViews.size()) return false;
      const tinygltf::BufferView& range = loading.bufferViews[view];
      if (range.buffer < 0 || static_cast<std::size_t>(range.buffer) >= loading.buffers.size()) return false;
      const std::size_t length = loading.buffers[static_cast<std::size_t>(range.buffer)].data.size();
      // The offset is compared first so that the subtraction cannot wrap around; adding offset and
      // length could. With a buffer of 100 bytes, offset 90 and length 20, the test is 20 <= 10
      // and the view is refused.
      return range.byteOffset <= length && range.byteLength <= length - range.byteOffset &&
             static_cast<std::size_t>(size) == range.byteLength;
    }();
    // A negative size turns into a huge number in the cast above, so it is tested by itself as
    // well.
    if (!inside || size < 0) {
      if (err != nullptr) *err += "image " + std::to_string(index) + ": its buffer view lies outside its buffer";
      return false;
    }
  }
  // The raw file bytes stand where pixels would normally be; ImageFileOf later probes them and
  // moves them on as a file. The flag marks them as undecoded.
  image->image.assign(bytes, bytes + size);
  image->as_is = true;
  return true;
}

// Gives a shared null value for a missing member or a non-object, so calls can be nested without
// checks between them. Otherwise the reference points into the given object and lives no longer
// than that object does.
const tinygltf::Value& Member(const tinygltf::Value& object, const char* name) {
  static const tinygltf::Value kNull;
  if (!object.IsObject() || !object.Has(name)) return kNull;
  return object.Get(name);
}

std::string Text(const tinygltf::Value& value) { return value.IsString() ? value.Get<std::string>() : std::string(); }

// Takes integers and reals alike. A missing member arrives as the null value from Member and so
// ends in the fallback, as does an infinity or NaN.
double Number(const tinygltf::Value& value, double fallback) {
  if (!value.IsNumber()) return fallback;
  const double number = value.GetNumberAsDouble();
  return std::isfinite(number) ? number : fallback;
}

// The fallback covers three cases: no such extension, no such member, and a member that is not a
// finite number.
double ExtensionNumber(const tinygltf::ExtensionMap& extensions, const char* name, const char* member, double fallback) {
  auto found = extensions.find(name);
  if (found == extensions.end()) return fallback;
  return Number(Member(found->second, member), fallback);
}

bool HasExtension(const tinygltf::ExtensionMap& extensions, const char* name) {
  return extensions.find(name) != extensions.end();
}

// Holds the state of one import. Run loads the model, ReadMaterial turns each material into a
// record and adds bitmaps and image files on the way, and LibraryText writes the records out. Run
// moves the collected files and notes into its result, so an Importer serves for one run.
class Importer {
 public:
  Importer(std::string folder, std::string identifier) : folder_{std::move(folder)}, identifier_(std::move(identifier)) {}

  GltfImportResult Run(const std::string& document) {
    GltfImportResult result;
    // This limit also keeps the casts to unsigned int below exact: 256 MiB is 268435456, well
    // under 2^32.
    if (document.size() > kMaxDocumentBytes) {
      result.error = "the document is larger than " + std::to_string(kMaxDocumentBytes / (1024u * 1024u)) + " MiB";
      return result;
    }
    if (identifier_.empty()) {
      result.error = "the library needs an identifier";
      return result;
    }
    tinygltf::TinyGLTF loader;
    // The loader keeps the address of folder_, and the image callback that of model_. Both are
    // members, so they stay in place while the local loader is at work.
    loader.SetFsCallbacks(tinygltf::FsCallbacks{&FileExistsBelow, &ExpandNothing, &ReadBelow, &WriteNothing, &folder_});
    loader.SetImageLoader(&KeepImageBytes, &model_);
    std::string error, warning;
    bool loaded = false;
    // A binary glTF starts with these four bytes, which no JSON text can start with; anything else
    // is tried as JSON.
    if (document.size() >= 4 && document.compare(0, 4, "glTF") == 0) {
      if (document.size() > 0xFFFFFFFFu) {
        result.error = "the document is too large";
        return result;
      }
      loaded = loader.LoadBinaryFromMemory(&model_, &error, &warning, reinterpret_cast<const unsigned char*>(document.data()),
                                           static_cast<unsigned int>(document.size()), folder_.path);
    } else {
      loaded = loader.LoadASCIIFromString(&model_, &error, &warning, document.data(),
                                          static_cast<unsigned int>(document.size()), folder_.path);
    }
    if (!loaded) {
      // The loader may report several lines; the first is enough for the result. Without a line
      // break the whole text is taken.
      const std::string first = error.substr(0, error.find('\n'));
      result.error = "not a glTF document that can be read" + (first.empty() ? std::string() : ": " + first);
      return result;
    }
    if (model_.materials.empty()) {
      result.error = "the glTF holds no material";
      return result;
    }

    // The order matters: materials read earlier get first claim on an id and the lower image
    // numbers.
    for (std::size_t index = 0; index < model_.materials.size(); ++index) ReadMaterial(index);
    result.library = LibraryText();
    result.images = std::move(files_);
    result.dropped = std::move(dropped_);
    result.succeeded = true;
    return result;
  }

 private:
  // Ids are shared by materials and bitmaps, so they are unique across the library. Three assets
  // that want "oak" become "oak", "oak-2" and "oak-3"; a suffix that is already taken is passed
  // over. The fallback goes through the same loop.
  std::string UniqueId(std::string wanted, const std::string& fallback) {
    if (wanted.empty()) wanted = fallback;
    std::string id = wanted;
    for (int suffix = 2; ids_.count(id) != 0; ++suffix) id = wanted + "-" + std::to_string(suffix);
    ids_.insert(id);
    return id;
  }

  // The texture look of a texture info; false when it names no texture
  // with an image.
  template <class Info>
  bool LookOfTexture(const Info& info, TextureLook& look) {
    // An unset index is -1, and a document can name one past the end; both mean "no texture", here
    // and for the image below.
    if (info.index < 0 || static_cast<std::size_t>(info.index) >= model_.textures.size()) return false;
    const tinygltf::Texture& texture = model_.textures[static_cast<std::size_t>(info.index)];
    if (texture.source < 0 || static_cast<std::size_t>(texture.source) >= model_.images.size()) return false;
    look.image = texture.source;
    if (texture.sampler >= 0 && static_cast<std::size_t>(texture.sampler) < model_.samplers.size()) {
      const tinygltf::Sampler& sampler = model_.samplers[static_cast<std::size_t>(texture.sampler)];
      // glTF has three wrap modes; mirrored repeat counts as repeat here. Without a valid sampler
      // the look keeps its own defaults.
      look.repeatU = sampler.wrapS != TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
      look.repeatV = sampler.wrapT != TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
    }
    auto transform = info.extensions.find("KHR_texture_transform");
    if (transform != info.extensions.end()) {
      const tinygltf::Value& offset = Member(transform->second, "offset");
      const tinygltf::Value& scale = Member(transform->second, "scale");
      // A list that is not exactly two long leaves the look's defaults alone. Inside a proper
      // pair, an entry that is not a number becomes 0 for the offset or 1 for the scale.
      for (int axis = 0; axis < 2; ++axis) {
        if (offset.IsArray() && offset.ArrayLen() == 2) look.offset[axis] = Number(offset.Get(axis), 0.0);
        if (scale.IsArray() && scale.ArrayLen() == 2) look.scale[axis] = Number(scale.Get(axis), 1.0);
      }
      look.rotation = Number(Member(transform->second, "rotation"), 0.0);
    }
    // BitmapOf looks the extras up by image, so the entry must be in place before the properties
    // are built. The pointer leads into model_, which must not change after loading.
    textureExtras_[look.image] = &texture.extras;
    return true;
  }

  void ReadMaterial(std::size_t index) {
    const tinygltf::Material& material = model_.materials[index];
    MaterialLook look;
    const tinygltf::Value& extras = material.extras;
    look.schema = Text(Member(extras, "schema"));
    // An absent or non-text schema arrives here as an empty string and is judged like any other
    // name.
    if (!gltf::IsKnownSchema(look.schema)) look.schema = gltf::kFallbackSchema;
    look.displayName = Text(Member(extras, "name"));
    // The kept asset id comes first, then the glTF name, then "material-" with the index. The id
    // is settled before the textures, whose fallback ids and notes are built from it.
    const std::string id = UniqueId(Text(Member(extras, "assetId")).empty() ? material.name : Text(Member(extras, "assetId")),
                                    "material-" + std::to_string(index));
    look.assetId = id;

    const tinygltf::PbrMetallicRoughness& pbr = material.pbrMetallicRoughness;
    // The factor is a vector of whatever length the document led to, so both bounds are checked;
    // channels it lacks keep the look's default.
    for (std::size_t channel = 0; channel < 4 && channel < pbr.baseColorFactor.size(); ++channel) {
      look.baseColor[channel] = std::isfinite(pbr.baseColorFactor[channel]) ? pbr.baseColorFactor[channel] : 1.0;
    }
    look.metallic = std::isfinite(pbr.metallicFactor) ? pbr.metallicFactor : 1.0;
    look.roughness = std::isfinite(pbr.roughnessFactor) ? pbr.roughnessFactor : 1.0;
    TextureLook base;
    if (LookOfTexture(pbr.baseColorTexture, base)) {
      look.baseTexture = base;
      // In mask mode glTF cuts out by the alpha of the base colour texture, so the same look
      // serves both places and BitmapOf returns one shared record for the two.
      if (material.alphaMode == "MASK") look.cutoutTexture = base;
    }
    TextureLook normal;
    if (LookOfTexture(material.normalTexture, normal)) {
      // Set before the look is copied, because the flag is part of BitmapOf's key: an image used
      // both as colour and as normal map gets two bitmap records but one file.
      normal.isNormalMap = true;
      look.normalTexture = normal;
      look.normalScale = std::isfinite(material.normalTexture.scale) ? material.normalTexture.scale : 1.0;
    }
    for (std::size_t channel = 0; channel < 3 && channel < material.emissiveFactor.size(); ++channel) {
      look.emissive[channel] = std::isfinite(material.emissiveFactor[channel]) ? material.emissiveFactor[channel] : 0.0;
    }
    look.emissiveStrength = ExtensionNumber(material.extensions, "KHR_materials_emissive_strength", "emissiveStrength", 1.0);
    // Transmission, ior and specular are touched only when their extension is present, so the
    // mapping sees the look's initial state otherwise. The fallbacks are the extensions' own
    // defaults for a member left out.
    if (HasExtension(material.extensions, "KHR_materials_transmission")) {
      look.transmission = ExtensionNumber(material.extensions, "KHR_materials_transmission", "transmissionFactor", 0.0);
    }
    if (HasExtension(material.extensions, "KHR_materials_ior")) {
      look.ior = ExtensionNumber(material.extensions, "KHR_materials_ior", "ior", 1.5);
    }
    if (HasExtension(material.extensions, "KHR_materials_specular")) {
      look.specular = ExtensionNumber(material.extensions, "KHR_materials_specular", "specularFactor", 1.0);
    }
    // What cannot be carried over is noted under the material's id and does not stop the import.
    if (pbr.metallicRoughnessTexture.index >= 0) dropped_.push_back({id, "metallicRoughnessTexture", "has no asset counterpart"});
    if (material.occlusionTexture.index >= 0) dropped_.push_back({id, "occlusionTexture", "has no asset counterpart"});
    if (material.emissiveTexture.index >= 0) dropped_.push_back({id, "emissiveTexture", "has no asset counterpart"});
    if (material.alphaMode == "BLEND") dropped_.push_back({id, "alphaMode", "BLEND has no asset counterpart"});

    auto record = std::make_shared<AssetRecord>();
    record->id = id;
    record->schema = look.schema;
    record->type = "materialappearance";
    for (const char* list : {"keywords", "categories"}) {
      const tinygltf::Value& values = Member(extras, list);
      // The array test stands in the loop condition, so a missing list is passed over without
      // being asked for its length. Entries that are not text are skipped.
      for (std::size_t entry = 0; values.IsArray() && entry < values.ArrayLen(); ++entry) {
        if (!values.Get(static_cast<int>(entry)).IsString()) continue;
        (std::string(list) == "keywords" ? record->keywords : record->categories)
            .push_back(values.Get(static_cast<int>(entry)).Get<std::string>());
      }
    }
    // For a texture the mapping calls back into BitmapOf, which may add an image file and a bitmap
    // record, or return null when the image cannot be carried.
    record->properties = gltf::PropertiesOf(look, [&](const TextureLook& texture) { return BitmapOf(id, texture); });
    // Must follow the assignment above: AddKept compares names with the properties already in the
    // record, and the assignment would wipe out anything added before it.
    AddKept(id, Member(extras, "properties"), *record);
    materials_.push_back(record);
  }

  // Properties kept under extras come back, unless the mapping wrote one of
  // the same name or the value is not a property.
  void AddKept(const std::string& id, const tinygltf::Value& properties, AssetRecord& record) {
    if (!properties.IsObject()) return;
    for (const std::string& name : properties.Keys()) {
      if (name.empty() || record.Find(name) != nullptr) continue;
      PropertyRecord property;
      std::string problem;
      if (!gltf::PropertyOfValue(name, properties.Get(name), property, problem)) {
        dropped_.push_back({id, name, "the kept property " + problem});
        continue;
      }
      record.properties.push_back(std::move(property));
    }
  }

  // The image file of a glTF image under "maps/", made once; empty when the
  // image cannot be carried.
  std::string ImageFileOf(const std::string& id, int index) {
    // Failures are remembered too, as an empty name, so a bad image is noted once, under the first
    // material that asks for it.
    auto known = imageFiles_.find(index);
    if (known != imageFiles_.end()) return known->second;
    // Creates the entry empty before anything can fail, so each early return below leaves the mark
    // of a failed image. A reference into a std::map stays valid when other entries are added.
    std::string& name = imageFiles_[index];
    const tinygltf::Image& image = model_.images[static_cast<std::size_t>(index)];
    std::string bytes(image.image.begin(), image.image.end());
    std::string problem;
    // An image that has a URI but got no bytes from the loader is read here, through the same two
    // functions the loader uses. With folder "/m", the URI "../x.png" becomes "/m/../x.png" and is
    // refused for its ".." part.
    if (bytes.empty() && !image.uri.empty()) {
      std::vector<unsigned char> read;
      std::string readProblem;
      const std::string joined = folder_.path.empty() ? std::string() : folder_.path + "/" + image.uri;
      if (!FileExistsBelow(joined, &folder_) || !ReadBelow(&read, &readProblem, joined, &folder_)) {
        dropped_.push_back({id, "image " + std::to_string(index), "\"" + image.uri + "\" is not a file below the glTF's folder"});
        return name;
      }
      bytes.assign(read.begin(), read.end());
    }
    gltf::ImageHeader header;
    // The kind of image, and with it the file extension, comes from the bytes and not from the
    // URI's ending.
    if (!gltf::ProbeImage(bytes, header, problem)) {
      dropped_.push_back({id, "image " + std::to_string(index), problem});
      return name;
    }
    // Numbered by files kept, not by glTF index: if image 0 fails and image 1 is good, image 1
    // becomes "maps/image-0". Names stay distinct because files_ only grows during the run.
    name = "maps/image-" + std::to_string(files_.size()) + gltf::ExtensionOf(header.kind);
    files_.push_back(GltfImageFile{name, std::move(bytes)});
    return name;
  }

  std::shared_ptr<AssetRecord> BitmapOf(const std::string& materialId, const TextureLook& look) {
    const std::string file = ImageFileOf(materialId, look.image);
    if (file.empty()) return nullptr;
    std::ostringstream key;
    // Seventeen digits tell any two different doubles apart, so only equal placements share a
    // bitmap. Image 3 at scale 2, unmoved and unturned, repeating both ways as a normal map, gives
    // "3|2|2|0|0|0|111".
    key.precision(17);
    key << look.image << '|' << look.scale[0] << '|' << look.scale[1] << '|' << look.offset[0] << '|' << look.offset[1]
        << '|' << look.rotation << '|' << look.repeatU << look.repeatV << look.isNormalMap;
    auto known = bitmaps_.find(key.str());
    if (known != bitmaps_.end()) return known->second;
    auto bitmap = std::make_shared<AssetRecord>();
    const tinygltf::Value* extras = textureExtras_[look.image];
    // One image in two placements asks for the same kept id twice; UniqueId then gives the second
    // record a "-2".
    bitmap->id = UniqueId(extras != nullptr ? Text(Member(*extras, "assetId")) : std::string(), materialId + "-texture");
    bitmap->schema = "UnifiedBitmapSchema";
    bitmap->type = "texture";
    bitmap->properties = gltf::BitmapPropertiesOf(look, file);
    if (extras != nullptr) AddKept(bitmap->id, Member(*extras, "properties"), *bitmap);
    // The map finds a bitmap again by its key, while the list keeps the order of creation for
    // LibraryText. Both share the same record.
    bitmaps_.emplace(key.str(), bitmap);
    textures_.push_back(bitmap);
    return bitmap;
  }

  static nlohmann::ordered_json PropertyJson(const PropertyRecord& property) {
    nlohmann::ordered_json object;
    object["name"] = property.name;
    const char* type = gltf::TypeName(property.type);
    // A type without a name is written as "text"; the switch below then adds no values for it
    // unless its case is listed.
    object["type"] = type != nullptr ? type : "text";
    if (property.flags != 0) object["flags"] = property.flags;
    nlohmann::ordered_json values = nlohmann::ordered_json::array();
    switch (property.type) {
      case assets::kPropertyText:
      case assets::kPropertyTextFurther:
      case assets::kPropertyUri:
      case assets::kPropertyUuid:
        for (const std::string& text : property.texts) values.push_back(text);
        break;
      case assets::kPropertyBoolean:
        // Booleans, integers and choices share the list of doubles with scalars, so each is turned
        // back into its own JSON kind here. Any number but zero is true.
        for (double number : property.numbers) values.push_back(number != 0.0);
        break;
      case assets::kPropertyInteger:
      case assets::kPropertyChoiceList:
        for (double number : property.numbers) values.push_back(static_cast<std::int32_t>(number));
        break;
      case assets::kPropertyScalar:
        for (double number : property.numbers) values.push_back(number);
        break;
      case assets::kPropertyColor:
        for (const std::array<double, 4>& colour : property.colors) values.push_back({colour[0], colour[1], colour[2], colour[3]});
        break;
      default:
        break;
    }
    if (property.type == assets::kPropertyTexture || property.type == assets::kPropertyReference) {
      if (!property.connections.empty()) {
        nlohmann::ordered_json connections = nlohmann::ordered_json::array();
        // Connected records are written by id alone; the bitmaps themselves appear as assets of
        // their own in LibraryText. These two types leave here without a "values" member.
        for (const auto& connected : property.connections) connections.push_back(connected->id);
        object["connections"] = connections;
      }
      return object;
    }
    object["values"] = values;
    if (property.type == assets::kPropertyScalar) {
      if (property.unit != assets::kUnitCodeNone) {
        const UnitInfo& unit = UnitOfCode(property.unit);
        // The lookup may hand back a unit with another code, so its symbol is used only on an
        // exact match; otherwise the bare code is written.
        if (unit.code == property.unit) {
          object["unit"] = unit.symbol;
        } else {
          object["unit"] = property.unit;
        }
      }
      // Limits that the values keep to; others would refuse the library.
      bool within = true;
      // One value outside drops both limits: with the value 5, a minimum of 0 and a maximum of 3,
      // neither is written. A property with no values passes this test.
      for (double number : property.numbers) {
        within = within && (!property.minimum || number >= *property.minimum) && (!property.maximum || number <= *property.maximum);
      }
      // A minimum above the maximum drops the pair as well; a single limit cannot be out of order.
      const bool ordered = !property.minimum || !property.maximum || *property.minimum <= *property.maximum;
      if (within && ordered && property.minimum) object["minimum"] = *property.minimum;
      if (within && ordered && property.maximum) object["maximum"] = *property.maximum;
    }
    if (property.type == assets::kPropertyChoiceList) object["entries"] = property.entries;
    return object;
  }

  static nlohmann::ordered_json AssetJson(const AssetRecord& record) {
    nlohmann::ordered_json asset;
    asset["id"] = record.id;
    asset["schema"] = record.schema;
    asset["type"] = record.type;
    if (!record.keywords.empty()) asset["keywords"] = record.keywords;
    if (!record.categories.empty()) asset["categories"] = record.categories;
    nlohmann::ordered_json properties = nlohmann::ordered_json::array();
    std::set<std::string> names;
    for (const PropertyRecord& property : record.properties) {
      // The set refuses a name it already holds, so of several properties with one name the first
      // is written.
      if (names.insert(property.name).second) properties.push_back(PropertyJson(property));
    }
    asset["properties"] = properties;
    return asset;
  }

  // Writes materials first and then their bitmaps, in the order they were made. The ordered JSON
  // type keeps members as inserted, so the text follows the order of the statements here.
  std::string LibraryText() const {
    nlohmann::ordered_json library;
    library["format"] = 1;
    library["identifier"] = identifier_;
    nlohmann::ordered_json assets = nlohmann::ordered_json::array();
    for (const auto& record : materials_) assets.push_back(AssetJson(*record));
    for (const auto& record : textures_) assets.push_back(AssetJson(*record));
    library["assets"] = assets;
    // Text from the document may hold broken UTF-8. By default dump would throw on it; this
    // setting puts the replacement character in its place. Other non-ASCII text is left unescaped.
    return library.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }

  Folder folder_;
  std::string identifier_;
  // Must stay unchanged once loaded, because textureExtras_ points into it.
  tinygltf::Model model_;
  std::set<std::string> ids_;
  // From glTF image index to file name; an empty name marks an image that could not be carried.
  std::map<int, std::string> imageFiles_;
  std::map<int, const tinygltf::Value*> textureExtras_;
  // Keyed by image and placement, as built in BitmapOf.
  std::map<std::string, std::shared_ptr<AssetRecord>> bitmaps_;
  std::vector<std::shared_ptr<AssetRecord>> materials_;
  std::vector<std::shared_ptr<AssetRecord>> textures_;
  std::vector<GltfImageFile> files_;
  std::vector<GltfNote> dropped_;
};

}  // namespace

GltfImportResult GltfImport::ImportMaterials(const std::string& document, const std::string& folder,
                                             const std::string& identifier) {
  // Turns exceptions into an error result, so a caller has to expect only memory exhaustion as an
  // exception.
  try {
    Importer importer(folder, identifier);
    return importer.Run(document);
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so this handler has to come first; otherwise running
    // out of memory would be reported as an unreadable document.
    throw;
  } catch (const std::exception& error) {
    // The JSON library reports what tinygltf does not catch itself.
    GltfImportResult result;
    // Starts from a fresh result, so no images or notes of the broken-off import reach the caller.
    result.error = std::string("not a glTF document that can be read: ") + error.what();
    return result;
  }
}

}  // namespace Norva
