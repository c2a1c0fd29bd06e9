// Writes the seed corpora of the fuzz targets: valid blobs built record by
// record with the host codec, and valid library files. Deterministic: the
// same bytes on every run and machine, so the seeds need not be checked in.
//
//   norva-fuzz-seeds <folder>      writes <folder>/blobs/* and <folder>/libraries/*
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/serialization/BlobFormat.h"

namespace {

namespace host = corvane::platform::assets::host;
namespace fs = std::filesystem;

// The base the other property helpers build on. The kind names which value vector of the record
// counts, so a caller must fill the matching one: strings for kStrings, scalars for kScalars. With
// kNone no value vector counts. Flags, unit, bounds and connections keep the record's defaults
// until the caller sets them.
host::PropertyRecord Property(const std::string& name, int type, host::ValueKind kind) {
  host::PropertyRecord property;
  property.name = name;
  property.type = type;
  property.kind = kind;
  return property;
}

// The type stays a parameter because several type codes carry their values as strings; this file
// uses 2, 3, 4 and 11 with kStrings.
host::PropertyRecord Strings(const std::string& name, int type, std::vector<std::string> values,
                             unsigned int flags = 0) {
  host::PropertyRecord property = Property(name, type, host::ValueKind::kStrings);
  property.strings = std::move(values);
  property.flags = flags;
  return property;
}

// Scalar properties here share type code 7, so callers give just the numbers and, where there is
// one, the unit code.
host::PropertyRecord Scalars(const std::string& name, std::vector<double> values, int unit = 0) {
  host::PropertyRecord property = Property(name, 7, host::ValueKind::kScalars);
  property.scalars = std::move(values);
  property.unit = unit;
  return property;
}

// Makes a property that has a connection and no value of its own. The target is a position, not an
// id: for kAsset it counts into the blob's assets, for kLibrary into its libraries, where assetId
// then picks the asset. The kEmpty caller passes 0.
host::PropertyRecord Connection(const std::string& name, host::ConnectionKind kind, std::uint32_t target,
                                const std::string& assetId = std::string()) {
  host::PropertyRecord property = Property(name, 9, host::ValueKind::kNone);
  // The flag is stored apart from the connection list, so both have to be set for the record to
  // agree with itself.
  property.connected = true;
  host::ConnectionRecord connection;
  connection.kind = kind;
  connection.target = target;
  connection.assetId = assetId;
  property.connections.push_back(connection);
  return property;
}

host::AssetRecord Asset(const std::string& id, const std::string& schema, const std::string& type) {
  host::AssetRecord asset;
  asset.id = id;
  asset.schemaName = schema;
  asset.assetType = type;
  // The GUID's last digit comes from the id's length, which keeps the output the same on each run.
  // The remainder holds it to one digit: the ten characters of "material-1" give 0, the eight of
  // "bitmap-1" give 8. Ids of equal length share a GUID, as the six materials of Diamond do.
  asset.versionGuid = "00000000-0000-4000-8000-00000000000" + std::to_string(id.size() % 10);
  return asset;
}

// The URIs go in exactly as given. A caller that packs an image must repeat the same string in
// index.files, since that entry is tied to the texture by its URI text.
host::AssetRecord Bitmap(const std::string& id, std::vector<std::string> uris) {
  host::AssetRecord bitmap = Asset(id, "UnifiedBitmapSchema", "texture");
  bitmap.properties.push_back(Strings("unifiedbitmap_Bitmap", 4, std::move(uris), 1));
  bitmap.properties.push_back(Scalars("texture_RealWorldScaleX", {2.5}, 0x2016));
  bitmap.properties.push_back(Scalars("texture_RealWorldScaleY", {1.0}, 0x200D));
  bitmap.properties.push_back(Scalars("unifiedbitmap_UScale", {2.0}));
  bitmap.properties.push_back(Scalars("unifiedbitmap_WAngle", {45.0}));
  return bitmap;
}

// A Generic material with one property of every value kind, its diffuse
// texture packed in the blob and its bump map in the system library.
std::string EveryKind() {
  host::BlobIndex index;
  // This is library 0, the target that the bump map's connection names below.
  index.libraries.push_back({"", "system-library"});
  host::AssetRecord material = Asset("material-1", "GenericSchema", "materialappearance");
  material.hasDefinition = true;
  material.definitionId = "Generic";
  material.libraryId = "system-library";
  material.keywords.push_back({"generic", {{"de", "allgemein"}}});
  material.categories.push_back({"Default", {}});
  material.properties.push_back(Strings("UIName", 2, {"Oak"}));
  material.properties.push_back(Strings("description", 3, {"An oak floor"}));
  material.properties.push_back(Strings("generic_swatch_uuid", 11, {"8f2c3e51-6a0b-4d27-9c1e-3b5a7d9f0e24"}));
  // Built by hand because it holds a colour and a connection at once, while Connection makes a
  // property without a value.
  host::PropertyRecord diffuse = Property("generic_diffuse", 8, host::ValueKind::kColors);
  diffuse.colors.push_back({0.5, 0.25, 0.125, 1.0});
  diffuse.connected = true;
  host::ConnectionRecord toBitmap;
  toBitmap.kind = host::ConnectionKind::kAsset;
  // Position 1 is the bitmap, so the material must be pushed first and the bitmap second. Another
  // asset put between them would redirect this connection.
  toBitmap.target = 1;
  diffuse.connections.push_back(toBitmap);
  material.properties.push_back(diffuse);
  host::PropertyRecord glossiness = Scalars("generic_glossiness", {0.875});
  glossiness.hasMinimum = glossiness.hasMaximum = true;
  glossiness.minimum = 0.0;
  glossiness.maximum = 1.0;
  material.properties.push_back(glossiness);
  material.properties.push_back(Scalars("generic_transparency", {0.25}));
  host::PropertyRecord metal = Property("generic_is_metal", 5, host::ValueKind::kBooleans);
  metal.booleans = {false, true};
  material.properties.push_back(metal);
  host::PropertyRecord samples = Property("generic_refraction_samples", 6, host::ValueKind::kIntegers);
  samples.integers = {8, -1};
  material.properties.push_back(samples);
  host::PropertyRecord application = Property("generic_application", 10, host::ValueKind::kChoices);
  application.hasChoiceList = true;
  application.choiceEntries = {"generic_application_general", "generic_application_interior"};
  application.selections = {1};
  material.properties.push_back(application);
  material.properties.push_back(
      Connection("generic_bump_map", host::ConnectionKind::kLibrary, 0, "UnifiedBitmap"));
  material.properties.push_back(Property("generic_environment", 12, host::ValueKind::kNone));
  index.assets.push_back(material);
  // The first two URIs differ only in the slash, since the doubled backslash is one character in
  // the string. Each has its own packed entry below; the third, a plain relative path, has none.
  index.assets.push_back(Bitmap("bitmap-1", {"zem:?asset=/oak.png", "zem:?asset=\\oak.png", "maps/checker.png"}));

  const std::string packed = "\x89PNG\r\n\x1a\n-oak-";
  // Offsets count from the first byte after the index. The 13 packed bytes are split without a
  // gap: bytes 0 to 5 go to the first entry, and the 7 from offset 6 to the second.
  index.files.push_back({"zem:?asset=/oak.png", 0, 6});
  index.files.push_back({"zem:?asset=\\oak.png", 6, packed.size() - 6});
  return host::EncodeIndex(index, true) + packed;
}

// A material and its texture, without the header.
std::string Headerless() {
  host::BlobIndex index;
  host::AssetRecord material = Asset("m", "GenericSchema", "materialappearance");
  material.properties.push_back(Connection("generic_diffuse", host::ConnectionKind::kAsset, 1));
  // An empty connection still counts as one: the property is connected and its list has one
  // record, though it leads to no asset.
  material.properties.push_back(Connection("generic_cutout_opacity", host::ConnectionKind::kEmpty, 0));
  index.assets.push_back(material);
  index.assets.push_back(Bitmap("t", {"zem:?asset=/Wood Grain.PNG"}));
  index.files.push_back({"zem:?asset=/Wood Grain.PNG", 0, 4});
  // Without the header the index length stands at the very start of the blob. The four bytes of
  // "wood" match the length given in the file entry.
  return host::EncodeIndex(index, false) + "wood";
}

// Materials sharing one texture along two paths, three levels deep.
std::string Diamond() {
  // Assets are numbered 2 * level + side, giving 0 to 5 for the materials and 6 for the leaf. Both
  // materials of a level connect to both of the next: level 0 to 2 and 3, level 1 to 4 and 5,
  // level 2 twice to 6. Targets always lie further on, so there is no cycle, yet each top material
  // reaches the leaf by eight paths.
  host::BlobIndex index;
  for (int level = 0; level < 3; ++level) {
    for (int side = 0; side < 2; ++side) {
      host::AssetRecord asset = Asset("d" + std::to_string(level) + std::to_string(side), "GenericSchema",
                                      "materialappearance");
      for (int next = 0; next < 2; ++next) {
        asset.properties.push_back(Connection(next == 0 ? "generic_diffuse" : "generic_bump_map",
                                              host::ConnectionKind::kAsset,
                                              static_cast<std::uint32_t>(level < 2 ? 2 * (level + 1) + next : 6)));
      }
      index.assets.push_back(asset);
    }
  }
  // Must be the seventh asset pushed, because level 2 names it as target 6. Changing the number of
  // levels or sides changes that number too.
  index.assets.push_back(Bitmap("leaf", {"zem:?asset=/leaf.png"}));
  index.files.push_back({"zem:?asset=/leaf.png", 0, 4});
  return host::EncodeIndex(index, true) + "leaf";
}

// Texts that are not plain: empty, control bytes, invalid UTF-8, long.
std::string OddTexts() {
  host::BlobIndex index;
  // The byte 0xFF occurs nowhere in valid UTF-8, so even the asset's id is not proper text. Schema
  // and type are empty.
  host::AssetRecord asset = Asset("odd\xff", "", "");
  // The explicit length 3 keeps the leading zero byte; built from the bare literal, the string
  // would end there and be empty. In the last value 0xC3 opens a two-byte sequence that 0x28
  // cannot continue.
  asset.properties.push_back(Strings("", 2, {"", std::string("\0\x01\x7f", 3), "\xc3\x28"}));
  // A URI with nothing after the slash, one that climbs out of its folder, and 300 characters with
  // no scheme. No file is packed for them.
  asset.properties.push_back(Strings("uri", 4, {"zem:?asset=/", "zem:?asset=/../../x", std::string(300, 'a')}));
  asset.properties.push_back(Property("odd-code", 99, host::ValueKind::kNone));
  index.assets.push_back(asset);
  return host::EncodeIndex(index, true);
}

// Not a file of zero bytes: the header and the index length are still written, around an index
// without records.
std::string Empty() { return host::EncodeIndex(host::BlobIndex(), true); }

// A raw string, so the escapes reach the JSON parser untouched: "maps\\wood.png" there means one
// backslash. Connections name assets by id, and "Wood" refers to "WoodBitmap" before it is listed.
// Colours come with three or four components, units as a name or a number, and the integers are
// the 32-bit limits. The image paths match the two files the library fuzz target writes beside its
// library.json.
const char kEveryTypeLibrary[] = R"({
  "format": 1,
  "identifier": "fuzz-library",
  "assets": [
    {
      "id": "Wood",
      "schema": "GenericSchema",
      "type": "materialappearance",
      "keywords": ["wood", {"text": "oak", "translations": {"de": "Eiche", "fr": "ch\u00eane"}}],
      "categories": [{"text": "Wood"}],
      "properties": [
        {"name": "UIName", "type": "text", "values": ["Wood"]},
        {"name": "description", "type": "furthertext", "values": ["A wood", "second"], "flags": 2},
        {"name": "generic_diffuse", "type": "color", "values": [[0.5, 0.4, 0.3], [1, 1, 1, 0.5]]},
        {"name": "generic_glossiness", "type": "scalar", "values": [0.25], "minimum": 0, "maximum": 1},
        {"name": "generic_transparency", "type": "scalar", "values": []},
        {"name": "generic_is_metal", "type": "boolean", "values": [true, false]},
        {"name": "generic_refraction_samples", "type": "integer", "values": [-2147483648, 2147483647]},
        {"name": "generic_application", "type": "choicelist", "entries": ["a", "b"], "values": [1, -1]},
        {"name": "generic_swatch_uuid", "type": "uuid", "values": ["8f2c3e51-6a0b-4d27-9c1e-3b5a7d9f0e24"]},
        {"name": "generic_bump_map", "type": "texture", "connections": ["WoodBitmap"]},
        {"name": "generic_cutout_opacity", "type": "texture", "connections": []},
        {"name": "generic_environment", "type": "reference", "connections": ["WoodBitmap", "WoodBitmap"]}
      ]
    },
    {
      "id": "WoodBitmap",
      "schema": "UnifiedBitmapSchema",
      "type": "texture",
      "properties": [
        {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/wood.png", "zem:?asset=/wood.png", "maps\\wood.png"], "flags": 1},
        {"name": "unifiedbitmap_Bitmap_Preview", "type": "uri", "values": ["zem:?asset=\\maps\\wood.png"], "flags": 512},
        {"name": "texture_RealWorldScaleX", "type": "scalar", "values": [10.0], "unit": "cm", "minimum": 0},
        {"name": "texture_RealWorldScaleY", "type": "scalar", "values": [2.0], "unit": 8214},
        {"name": "unifiedbitmap_WAngle", "type": "scalar", "values": [90], "unit": ""}
      ]
    }
  ]
})";

// Leaves out "format" and the asset's "properties", so mutations also start from a file without
// these members.
const char kSmallLibrary[] = R"({"identifier": "small", "assets": [{"id": "a", "schema": "S", "type": "t"}]})";

// With no asset listed, the library fuzz target falls back to the id "Generic" for the blob it
// connects to this library.
const char kEmptyLibrary[] = R"({"format": 1, "identifier": "empty", "assets": []})";

// Binary mode matters: the packed image bytes contain line feeds, which text mode would expand on
// Windows, shifting the offsets in the index. An existing file is replaced. A failure ends the
// whole program with status 1, so callers need no check; files written earlier stay.
void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "norva-fuzz-seeds: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

// Stream buffer iterators copy the bytes as they are, without skipping white space as formatted
// reading would.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: norva-fuzz-seeds <folder>\n");
    return 2;
  }
  const fs::path out(argv[1]);
  // The folders must exist before the first Write, as an output stream creates files but not
  // folders. Missing parents are made too, and folders left from an earlier run are accepted.
  fs::create_directories(out / "blobs");
  fs::create_directories(out / "libraries");
  Write(out / "blobs" / "every-kind", EveryKind());
  Write(out / "blobs" / "headerless", Headerless());
  Write(out / "blobs" / "diamond", Diamond());
  Write(out / "blobs" / "odd-texts", OddTexts());
  Write(out / "blobs" / "empty", Empty());
  Write(out / "libraries" / "every-type.json", kEveryTypeLibrary);
  Write(out / "libraries" / "small.json", kSmallLibrary);
  Write(out / "libraries" / "empty.json", kEmptyLibrary);
  // The built-in system library: the largest real library file there is.
  Write(out / "libraries" / "system.json", ReadFile(NORVA_SYSTEM_LIBRARY_FILE));
  return 0;
}
