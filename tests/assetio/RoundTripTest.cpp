// Round trips on the host's own serializer and deserializer: a material with
// two connected textures is written with its texture files packed, the
// written bytes travel as a blob, a file, or a blob saved and loaded as a
// file, and are read back and extracted.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "norva/LastError.h"
#include "norva/VelmarAssetIO.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetIO;
using Norva::VelmarAssetReader;
using Norva::VelmarAssetWriter;
using assets::IAssetInstance;
using assets::testing::InstanceBuilder;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;
using testsupport::ReadFile;
using testsupport::TempDir;

// The property that holds a texture's image URI. The builders below set it and UriOf reads it, so
// both must use this one name.
const char kBitmap[] = "unifiedbitmap_Bitmap";

UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

using Owned = testsupport::Owned<IAssetInstance>;

// The id set that asks for the one asset `id`.
IdSet OneId(const std::string& id) {
  IdSet ids;
  ids.AddWithUniquenessCheck(UTF8String(id.c_str()));
  return ids;
}

// Bytes that differ from file to file and are not text.
std::string ImageBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  // Unsigned arithmetic wraps at 32 bits, so a given seed yields the same bytes on each run, and
  // different seeds start from different states.
  std::uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state = state * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Gives the first URI of the bitmap property. A missing property or one of another kind leaves the
// string as constructed, so a comparison in the caller fails instead of a null being dereferenced
// here.
std::string UriOf(const IAssetInstance* instance) {
  const assets::IProperty* property = instance->findProperty(PlatformUTF8String(kBitmap));
  const auto* value = property ? dynamic_cast<const assets::IUriValue*>(property->getValue()) : nullptr;
  PlatformUTF8String uri;
  if (value != nullptr) value->getUri(uri, 0);
  return uri.string();
}

// Every property's name, type, flags and values as text, connections
// described recursively; a texture's URI is described by the bytes of the
// file it names, so that an extracted copy compares equal to its source.
std::string Describe(const IAssetInstance* instance, int depth = 0) {
  std::ostringstream out;
  const assets::ISchemaDefinition* schema = instance->getDefinition();
  PlatformUTF8String schemaName;
  if (schema != nullptr) schema->getSchemaName(schemaName);
  out << "schema " << schemaName.string() << "\n";
  assets::IPropertyIterator* iterator = instance->createPropertyIterator(1);
  for (; iterator != nullptr && iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    PlatformUTF8String name;
    property->getName(name);
    out << std::string(depth * 2, ' ') << name.string() << " type " << property->getType() << " flags "
        << property->getFlags() << " connected " << property->isConnected() << ":";
    const assets::IValue* value = property->getValue();
    // A property without a value counts as zero values, so its line ends after the colon and the
    // loop never touches the null pointer.
    const unsigned int count = value != nullptr ? value->getCount() : 0;
    for (unsigned int i = 0; i < count; ++i) {
      PlatformUTF8String text;
      // The first interface that matches decides how the value is printed; a value of none of
      // these kinds adds nothing to the line.
      if (const auto* uri = dynamic_cast<const assets::IUriValue*>(value)) {
        uri->getUri(text, i);
        // Just URIs flagged as file paths are replaced by size and hash, so the 70000-byte wood
        // image reads "file of 70000 bytes, hash ..." wherever it lies. Other URIs are compared
        // literally. std::hash need not agree between runs, which is enough here because both
        // descriptions are made in the same process.
        const bool isFile = (property->getFlags() & assets::kFlagFilePath) != 0;
        out << " [" << (isFile ? "file of " + std::to_string(ReadFile(text.string()).size()) + " bytes, hash " +
                                     std::to_string(std::hash<std::string>()(ReadFile(text.string())))
                               : text.string())
            << "]";
      } else if (const auto* string = dynamic_cast<const assets::IStringValue*>(value)) {
        string->getString(text, i);
        out << " [" << text.string() << "]";
      } else if (const auto* scalar = dynamic_cast<const assets::IScalarValue*>(value)) {
        // Doubles go out with the stream's default six significant digits, so the comparison does
        // not see differences smaller than that.
        out << " " << scalar->getScalar(i) << " unit " << scalar->getUnit();
      } else if (const auto* color = dynamic_cast<const assets::IColorValue*>(value)) {
        double r = 0, g = 0, b = 0, a = 0;
        color->getColor(r, g, b, a, i);
        out << " (" << r << " " << g << " " << b << " " << a << ")";
      } else if (const auto* integer = dynamic_cast<const assets::IIntegerValue*>(value)) {
        out << " " << integer->getInteger(i);
      } else if (const auto* boolean = dynamic_cast<const assets::IBooleanValue*>(value)) {
        out << " " << boolean->getBoolean(i);
      }
    }
    out << "\n";
    for (unsigned int c = 0; c < property->getConnectedInstanceCount(); ++c) {
      Owned connected(property->getConnectedInstance(c));
      // Indentation is two spaces per depth: at depth 0 the arrow is indented by 2 and the
      // connected asset's properties, at depth 2, by 4. The recursion ends where an instance has
      // no connections, so the graph passed in must not contain a cycle.
      if (connected) out << std::string(depth * 2 + 2, ' ') << "-> " << Describe(connected.get(), depth + 2);
    }
  }
  // The iterator goes back to the instance that made it, after its last use.
  if (iterator != nullptr) instance->releasePropertyIterator(iterator);
  return out.str();
}

// `material` written with packing on into a blob; `ids` gets what the writer
// gives.
std::vector<unsigned char> WritePacked(IAssetInstance* material, IdSet& ids) {
  VelmarAssetInstanceSet set;
  set.Add(material);
  VelmarAssetWriter writer(set, true);
  // Both start out as zero and null, so a failed write that sets neither yields an empty vector
  // below.
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns one.
  EXPECT_TRUE(writer.Write(size, bytes, ids));
  std::vector<unsigned char> blob(bytes, bytes + size);
  // The writer hands over an array that the caller must free with delete[], here after the copy is
  // made.
  delete[] bytes;
  return blob;
}

// `set` written with its connected assets left out (library assets go by
// reference); true when the writer succeeded, `blob` and `ids` getting what
// it gives.
bool WriteWithoutConnected(const VelmarAssetInstanceSet& set, std::vector<unsigned char>& blob, IdSet& ids) {
  assets::IAssetSerializer::Options options;
  options.includeConnectedAssets = 0;
  VelmarAssetWriter writer(set, options);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  const bool written = writer.Write(size, bytes, ids);
  blob.assign(bytes, bytes + size);
  delete[] bytes;
  return written;
}

// Gives each test two image files on disk, a texture for each and a material connected to both.
// The tests differ in how the written material travels, then share CheckExtracted to compare the
// result with the original.
class RoundTripTest : public ::testing::Test {
 protected:
  // Each initializer uses members set before it: the files are written first, their paths go into
  // the textures, and the textures are connected to the material. The space in "wood grain.png" is
  // deliberate input: the packed name has an underscore there, as the listing test checks.
  RoundTripTest()
      : woodBytes(ImageBytes(70000, 1)), bumpBytes(ImageBytes(3000, 2)),
        woodPath(source.write("maps/wood grain.png", woodBytes)), bumpPath(source.write("maps/bump.jpg", bumpBytes)),
        wood(Texture(woodPath)), bump(Texture(bumpPath)),
        material(InstanceBuilder("GenericSchema", "material")
                     .assetId("Generic")
                     .keyword("wood")
                     .color("generic_diffuse", {{0.25, 0.5, 0.75, 1.0}})
                     .connect(wood.get())
                     .scalar("generic_glossiness", {0.625})
                     .scalar("generic_bump_amount", {0.3}, assets::kUnitCodeCentimeter)
                     .text("common_Tint_color_name", {"warm"})
                     .boolean("generic_is_metal", {false})
                     .texture("generic_bump_map")
                     .connect(bump.get())
                     .build()) {
    PlatformUTF8String id;
    material->getInstanceId(id);
    materialId = id.string();
  }

  // Static, since it is called from the constructor's initializer list and needs no member. The
  // caller takes over the returned instance. The file path flag makes Describe compare the image
  // by content.
  static IAssetInstance* Texture(const std::string& path) {
    return InstanceBuilder("UnifiedBitmapSchema", "texture")
        .assetId("UnifiedBitmap")
        .uri(kBitmap, {path}, assets::kFlagFilePath)
        .scalar("texture_RealWorldScaleX", {12.0}, assets::kUnitCodeInch)
        .build();
  }

  // Writes the material with packing on into a blob; asserts the one id.
  std::vector<unsigned char> WriteBlob() {
    IdSet ids;
    std::vector<unsigned char> blob = WritePacked(material.get(), ids);
    // The writer reports the root's id alone, although two textures are connected to it. The
    // following `if` keeps At(0) from being reached when the count is wrong, since EXPECT carries
    // on after a failure.
    EXPECT_EQ(1u, ids.Size());
    if (ids.Size() == 1) {
      EXPECT_EQ(materialId, ids.At(0).Value());
    }
    return blob;
  }

  // Extracts the material from a reader that has read it and checks it
  // against the original: properties equal, files byte-identical copies in
  // the extraction folder.
  void CheckExtracted(VelmarAssetReader& reader) {
    // The reader must already have read the material successfully. A failed ASSERT leaves just
    // this function, not the test that called it, so the callers make this their last step.
    VelmarAssetInstanceSet set;
    ASSERT_TRUE(reader.ExtractAssets(OneId(materialId), set));
    ASSERT_EQ(1u, set.Size());
    // The set does not release what it holds, so the extracted instance is taken over here.
    Owned extracted(set.At(0));
    ASSERT_NE(nullptr, extracted);
    EXPECT_EQ(Describe(material.get()), Describe(extracted.get()));

    ASSERT_EQ(2u, reader.ExtractedTextureFileCount());
    // The reader allocates this array and the delete[] below frees it. The count was asserted to
    // be two beforehand, which is what makes the fixed loop bound valid.
    UTF16String* files = nullptr;
    reader.ExtractedTextureFiles(0, files);
    ASSERT_NE(nullptr, files);
    std::vector<std::string> contents;
    for (unsigned int i = 0; i < 2; ++i) {
      const boost::filesystem::path file(UTF8String(files[i]).Value());
      // Both sides are made canonical so that a temporary folder reached through a symbolic link
      // still compares equal. This also needs both folders to exist.
      EXPECT_EQ(boost::filesystem::canonical(extractTo.path()), boost::filesystem::canonical(file.parent_path()));
      contents.push_back(ReadFile(file.string()));
    }
    delete[] files;
    // Listed by URI: "zem:?asset=/bump.jpg" before "zem:?asset=/wood_grain.png".
    EXPECT_TRUE(contents[0] == bumpBytes);
    // EXPECT_TRUE with == keeps a failure from printing 70000 bytes of binary data, as EXPECT_EQ
    // would.
    EXPECT_TRUE(contents[1] == woodBytes);

    // The extracted textures name the extracted files, not the sources.
    const assets::IProperty* diffuse = extracted->findProperty(PlatformUTF8String("generic_diffuse"));
    ASSERT_NE(nullptr, diffuse);
    Owned texture(diffuse->getConnectedInstance(0));
    ASSERT_NE(nullptr, texture);
    // Describe treats equal files at different paths as equal, so it cannot tell whether the URI
    // was rewritten; this checks the path itself.
    EXPECT_NE(woodPath, UriOf(texture.get()));
    EXPECT_TRUE(ReadFile(UriOf(texture.get())) == woodBytes);
  }

  // The order of these members matters: they are initialized from top to bottom, whatever order
  // the constructor lists, and each group needs the one above it. Destruction runs the other way,
  // so the instances go before the folders that hold their files.
  TempDir source;
  TempDir extractTo;
  std::string woodBytes, bumpBytes;
  std::string woodPath, bumpPath;
  Owned wood, bump, material;
  std::string materialId;
};

TEST_F(RoundTripTest, ThroughABlob) {
  std::vector<unsigned char> blob = WriteBlob();
  // More than 73000 bytes, the two images together, which shows that their contents are in the
  // blob.
  ASSERT_GT(blob.size(), woodBytes.size() + bumpBytes.size());
  // The first path is the reader's own library, empty for none; the second is the folder that
  // receives extracted files.
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
  // The reader holds its own copy.
  std::vector<unsigned char>().swap(blob);
  CheckExtracted(reader);
}

// Without extracting, the blob still tells what it holds: every asset id,
// connected ones too, and the size of each packed file its URIs name.
TEST_F(RoundTripTest, TheBlobListsItsIdsAndPackedFilesWithoutExtracting) {
  std::vector<unsigned char> blob = WriteBlob();
  // This folder is not created beforehand, so its absence at the end shows that listing and
  // reading wrote nothing to it.
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.file("never")));
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
  IdSet ids;
  ASSERT_TRUE(reader.AssetIds(ids));
  // The material and its two textures, whereas the writer reported one id for the same blob. The
  // material comes first, then the textures in the order of the properties they are connected to:
  // wood, then bump.
  ASSERT_EQ(3u, ids.Size());
  EXPECT_EQ(materialId, ids.At(0).Value());

  VelmarAssetInstanceSet set;
  // Unlike ExtractAssets, this leaves the URIs in their packed form, which the checks below rely
  // on.
  ASSERT_TRUE(reader.GetAssets(ids, set));
  ASSERT_EQ(3u, set.Size());
  std::vector<Owned> read;
  // Taken over in set order, so index 1 is the wood texture and index 2 the bump texture.
  for (unsigned int i = 0; i < set.Size(); ++i) read.emplace_back(set.At(i));
  // Packed URIs as stored: the file's own name after a part of the blob's.
  const struct {
    unsigned int index;
    const char* name;
    std::size_t size;
  } kTextures[] = {{1, "/wood_grain.png", 70000}, {2, "/bump.jpg", 3000}};
  for (const auto& texture : kTextures) {
    SCOPED_TRACE(texture.name);
    const std::string uri = UriOf(read[texture.index].get());
    // Searching backwards from position 0 can match just at the start, so this is a prefix test.
    EXPECT_EQ(0u, uri.rfind("zem:?asset=/", 0));
    EXPECT_GT(uri.size(), std::strlen(texture.name));
    // The part between prefix and file name depends on the blob, so just the tail is compared: for
    // "/bump.jpg", the last nine characters.
    EXPECT_EQ(texture.name, uri.substr(uri.size() - std::strlen(texture.name)));
    unsigned long long size = 0;
    EXPECT_TRUE(reader.PackedFileSize(UTF8String(uri.c_str()), size));
    EXPECT_EQ(texture.size, size);
  }
  EXPECT_EQ(0u, reader.ExtractedTextureFileCount());
  EXPECT_FALSE(boost::filesystem::exists(extractTo.path() / "never"));
}

TEST_F(RoundTripTest, ThroughAFile) {
  const std::string path = source.file("material.cvab");
  {
    // The set and the writer end with this block, before the reader is made, so the material has
    // to come from the file.
    VelmarAssetInstanceSet set;
    set.Add(material.get());
    VelmarAssetWriter writer(set, true);
    IdSet ids;
    ASSERT_TRUE(writer.Write(PathOf(path), ids));
    ASSERT_EQ(1u, ids.Size());
  }
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(PathOf(path)));
  CheckExtracted(reader);
}

TEST_F(RoundTripTest, ThroughABlobSavedAsAFile) {
  const std::string path = source.file("saved.blob");
  {
    std::vector<unsigned char> blob = WriteBlob();
    ASSERT_TRUE(VelmarAssetIO::SaveBlobToFile(static_cast<unsigned int>(blob.size()), blob.data(), PathOf(path)));
  }
  // The loader fills a buffer the caller provides, so the size is taken from the file on disk and
  // the buffer allocated first. The same size is then passed to Read.
  const auto size = static_cast<unsigned int>(boost::filesystem::file_size(path));
  std::vector<unsigned char> loaded(size);
  ASSERT_TRUE(VelmarAssetIO::LoadFileIntoBlob(PathOf(path), size, loaded.data()));
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(size, loaded.data()));
  CheckExtracted(reader);
}

// The writer's blob form and file form give the same bytes, and writing
// twice writes the same again.
TEST_F(RoundTripTest, BlobAndFileFormsAgree) {
  VelmarAssetInstanceSet set;
  set.Add(material.get());
  // One writer serves all three forms in turn, so this also shows that a write leaves it ready for
  // the next.
  VelmarAssetWriter writer(set, true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet ids;
  ASSERT_TRUE(writer.Write(size, bytes, ids));
  // Built with an explicit length, because the bytes may contain zeros at which a plain C string
  // would end.
  const std::string blob(reinterpret_cast<char*>(bytes), size);
  delete[] bytes;
  const std::string path = source.file("again.cvab");
  ASSERT_TRUE(writer.Write(PathOf(path), ids));
  EXPECT_TRUE(blob == ReadFile(path));
  UTF8String text;
  EXPECT_TRUE(writer.Write(text));
  // The text form is checked for the material's id alone, not against the bytes of the other two
  // forms.
  EXPECT_NE(nullptr, std::strstr(text.Value(), materialId.c_str()));
}

TEST_F(RoundTripTest, WithoutPackingTheSourceFilesAreNamed) {
  VelmarAssetInstanceSet set;
  set.Add(material.get());
  VelmarAssetWriter writer(set, false);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet ids;
  ASSERT_TRUE(writer.Write(size, bytes, ids));
  // Smaller than the 70000 bytes of the wood image alone, so the image cannot have been stored in
  // it as it is.
  EXPECT_LT(size, woodBytes.size());
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(size, bytes));
  // Freed before extraction, so the reader must not depend on the caller's buffer after Read.
  delete[] bytes;
  VelmarAssetInstanceSet extracted;
  ASSERT_TRUE(reader.ExtractAssets(ids, extracted));
  ASSERT_EQ(1u, extracted.Size());
  Owned instance(extracted.At(0));
  // Equal because the URIs still lead to the source files, which must therefore exist when the
  // blob is read; nothing is copied to the extraction folder.
  EXPECT_EQ(Describe(material.get()), Describe(instance.get()));
  EXPECT_EQ(0u, reader.ExtractedTextureFileCount());
}

TEST_F(RoundTripTest, AnEmptySetWritesABlobThatHoldsNothing) {
  VelmarAssetWriter writer(VelmarAssetInstanceSet(), true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet ids;
  // An id left from earlier use: the count of zero after the write shows that the writer replaces
  // the contents of the set instead of adding to them.
  ids.AddWithUniquenessCheck("stale");
  ASSERT_TRUE(writer.Write(size, bytes, ids));
  EXPECT_EQ(0u, ids.Size());
  ASSERT_NE(nullptr, bytes);
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  EXPECT_TRUE(reader.Read(size, bytes));
  delete[] bytes;
  VelmarAssetInstanceSet set;
  // Asking for an id the reader does not hold is not a failure: the call succeeds and the set
  // stays empty.
  EXPECT_TRUE(reader.ExtractAssets(OneId(materialId), set));
  EXPECT_TRUE(set.IsEmpty());
}

TEST_F(RoundTripTest, ACorruptedBlobIsRefused) {
  std::vector<unsigned char> blob = WriteBlob();
  // With more than 16 bytes at least 8 remain after halving, so what is refused is a truncated
  // blob and not an empty one.
  ASSERT_GT(blob.size(), 16u);
  blob.resize(blob.size() / 2);
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  EXPECT_FALSE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
  VelmarAssetInstanceSet set;
  // After a refused read the reader can still be asked, and it has kept nothing of the broken
  // blob.
  EXPECT_TRUE(reader.ExtractAssets(OneId(materialId), set));
  EXPECT_TRUE(set.IsEmpty());
}

// One reader that holds several blobs answers each asset from its own blob:
// two materials, written apart, whose texture files share a name.
TEST(SeveralBlobsTest, EachMaterialKeepsTheTextureOfItsOwnBlob) {
  TempDir source, extractTo;
  // Different seeds and lengths, so a texture taken from the wrong blob cannot pass the comparison
  // below.
  const std::vector<std::string> images = {ImageBytes(3000, 7), ImageBytes(2000, 8)};
  std::vector<std::vector<unsigned char>> blobs;
  std::vector<std::string> ids;
  for (std::size_t i = 0; i < images.size(); ++i) {
    // The folders are run0 and run1 but the file is wood.png in both, so the bare file name would
    // not tell the two packed images apart.
    const std::string path = source.write("run" + std::to_string(i) + "/wood.png", images[i]);
    Owned texture(InstanceBuilder("UnifiedBitmapSchema", "texture").uri(kBitmap, {path}, assets::kFlagFilePath).build());
    Owned material(
        InstanceBuilder("GenericSchema", "material").texture("generic_diffuse").connect(texture.get()).build());
    IdSet written;
    blobs.push_back(WritePacked(material.get(), written));
    ASSERT_EQ(1u, written.Size());
    ids.push_back(written.At(0).Value());
  }
  EXPECT_NE(ids[0], ids[1]);

  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  // Each Read adds to what the reader holds, so the first blob must still answer after the second
  // has been read.
  for (std::vector<unsigned char>& blob : blobs) ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
  for (std::size_t i = 0; i < images.size(); ++i) {
    VelmarAssetInstanceSet set;
    ASSERT_TRUE(reader.ExtractAssets(OneId(ids[i]), set));
    ASSERT_EQ(1u, set.Size()) << i;
    Owned material(set.At(0));
    Owned texture(material->findProperty(PlatformUTF8String("generic_diffuse"))->getConnectedInstance(0));
    ASSERT_NE(nullptr, texture) << i;
    EXPECT_TRUE(ReadFile(UriOf(texture.get())) == images[i]) << i;
  }
  // Both images exist side by side in one folder; had the shared name been reused, the second
  // would have replaced the first.
  EXPECT_EQ(2u, reader.ExtractedTextureFileCount());
}

// A blob written before asset ids were UUIDs and packed URIs carried a part
// of their blob still reads: its counter ids, its plain packed URI.
TEST(OldFormatBlobTest, StillReadsAndUnpacks) {
  TempDir extractTo;
  const std::string blob = ReadFile(std::string(NORVA_TEST_DATA_DIR) + "/assetio/old-format-oak.blob");
  // Checked first, so that missing test data is reported here and not as a blob the reader
  // refuses.
  ASSERT_FALSE(blob.empty());
  std::vector<unsigned char> bytes(blob.begin(), blob.end());
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(bytes.size()), bytes.data()));
  VelmarAssetInstanceSet set;
  ASSERT_TRUE(reader.ExtractAssets(OneId("asset-2"), set));
  ASSERT_EQ(1u, set.Size());
  Owned material(set.At(0));
  PlatformUTF8String name;
  dynamic_cast<const assets::IStringValue*>(material->findProperty(PlatformUTF8String("common_Name"))->getValue())
      ->getString(name, 0);
  EXPECT_EQ("Old oak", name.string());
  Owned texture(material->findProperty(PlatformUTF8String("generic_diffuse"))->getConnectedInstance(0));
  ASSERT_NE(nullptr, texture);
  // A packed URI without a blob part is extracted under its plain name, directly in the extraction
  // folder.
  EXPECT_EQ(extractTo.file("wood.png"), UriOf(texture.get()));
  EXPECT_EQ("old-oak-image-bytes\n", ReadFile(UriOf(texture.get())));
}

// A texture of an asset library of its own, connected to a material that
// is written without its connected assets: the blob refers to the library.
class LibraryReferenceTest : public ::testing::Test {
 protected:
  // Initializes the manager before any library is opened and lays out a library folder whose one
  // asset names the image by a path inside that folder. The URI and the file written here must
  // agree, and the tests look the library up by the identifier in the JSON. A null manager is
  // tolerated here, since each test asserts it before use.
  LibraryReferenceTest() : manager(assets::GetIAssetLibraryManager()) {
    if (manager != nullptr) manager->initialize();
    imageBytes = ImageBytes(5000, 3);
    library.write("maps/wood.png", imageBytes);
    library.write("library.json", R"({
  "format": 1,
  "identifier": "wood-library",
  "assets": [
    {"id": "WoodBitmap", "schema": "UnifiedBitmapSchema", "type": "texture",
     "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["zem:?asset=/maps/wood.png"], "flags": 1}]}
  ]
})");
  }
  // Pairs with the initialize() in the constructor. The body runs before the members are
  // destroyed, so the manager is released while the library folder still exists.
  ~LibraryReferenceTest() override {
    if (manager != nullptr) manager->release();
  }

  // The material, written with its texture as a reference into the library;
  // the library is open while this runs and closed after.
  std::vector<unsigned char> WriteMaterial(std::string& materialId) {
    std::vector<unsigned char> blob;
    assets::IAssetLibrary* opened = manager->openLibrary(PlatformUTF8String(library.path().string().c_str()));
    EXPECT_NE(nullptr, opened);
    if (opened == nullptr) return blob;
    assets::AssetLookupResult* found = opened->findAsset(PlatformUTF8String("WoodBitmap"));
    assets::IAssetDefinition* definition = found->isEmpty() ? nullptr : found->getAsset();
    opened->releaseResult(found);
    Owned texture(definition ? opened->instantiate(definition) : nullptr);
    if (definition != nullptr) definition->release();
    EXPECT_NE(nullptr, texture);
    Owned material(InstanceBuilder("GenericSchema", "material")
                       .scalar("generic_glossiness", {0.25})
                       .texture("generic_diffuse")
                       .connect(texture.get())
                       .build());
    PlatformUTF8String id;
    material->getInstanceId(id);
    materialId = id.string();
    {
      VelmarAssetInstanceSet set;
      set.Add(material.get());
      IdSet ids;
      EXPECT_TRUE(WriteWithoutConnected(set, blob, ids));
    }
    material.reset();
    texture.reset();
    manager->closeLibrary(opened);
    return blob;
  }

  assets::IAssetLibraryManager* manager;
  TempDir library;
  TempDir extractTo;
  std::string imageBytes;
};

// The reader's request finds the library that is open, resolves the
// reference through it, and the reader's own library (the same one) provides
// the file; neither the request nor the reader closes an open too many.
TEST_F(LibraryReferenceTest, TheReferenceResolvesThroughAnOpenLibrary) {
  ASSERT_NE(nullptr, manager);
  std::string materialId;
  const std::vector<unsigned char> blob = WriteMaterial(materialId);
  ASSERT_FALSE(blob.empty());
  // Held open by the test as well, so that a close too many would show.
  assets::IAssetLibrary* held = manager->openLibrary(PlatformUTF8String(library.path().string().c_str()));
  ASSERT_NE(nullptr, held);
  {
    // The reader gets the same library folder as its own, which lets it extract the image as well
    // as resolve the reference.
    VelmarAssetReader reader(PathOf(library.path().string()), PathOf(extractTo.path().string()));
    ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), const_cast<unsigned char*>(blob.data())));
    VelmarAssetInstanceSet set;
    ASSERT_TRUE(reader.ExtractAssets(OneId(materialId), set));
    ASSERT_EQ(1u, set.Size());
    Owned material(set.At(0));
    EXPECT_FALSE(material->hasUnresolvedReferences());
    const assets::IProperty* diffuse = material->findProperty(PlatformUTF8String("generic_diffuse"));
    ASSERT_NE(nullptr, diffuse);
    Owned texture(diffuse->getConnectedInstance(0));
    ASSERT_NE(nullptr, texture);
    const std::string extracted = UriOf(texture.get());
    EXPECT_EQ(boost::filesystem::canonical(extractTo.path()),
              boost::filesystem::canonical(boost::filesystem::path(extracted).parent_path()));
    EXPECT_TRUE(ReadFile(extracted) == imageBytes);
    EXPECT_EQ(1u, reader.ExtractedTextureFileCount());
  }
  // The reader closed its own open only.
  EXPECT_EQ(held, manager->findLibrary(PlatformUTF8String("wood-library")));
  // Opens are counted: this closes the last one, so the library can no longer be found. Had the
  // reader left an open behind, the lookup below would still succeed.
  manager->closeLibrary(held);
  EXPECT_EQ(nullptr, manager->findLibrary(PlatformUTF8String("wood-library")));
}

// A library that is not open is opened by the reader's request from the path
// the blob records, and closed again when the reader ends. Its file is not
// extracted: the reader was given no library of its own to extract from.
TEST_F(LibraryReferenceTest, TheRequestOpensAClosedLibraryAndClosesItAgain) {
  ASSERT_NE(nullptr, manager);
  std::string materialId;
  const std::vector<unsigned char> blob = WriteMaterial(materialId);
  ASSERT_FALSE(blob.empty());
  // WriteMaterial has closed the library again, so a lookup that succeeds later must be due to the
  // reader.
  ASSERT_EQ(nullptr, manager->findLibrary(PlatformUTF8String("wood-library")));
  {
    VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
    ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), const_cast<unsigned char*>(blob.data())));
    VelmarAssetInstanceSet set;
    ASSERT_TRUE(reader.ExtractAssets(OneId(materialId), set));
    ASSERT_EQ(1u, set.Size());
    // Declared after the reader and therefore destroyed before it, so the instances are gone when
    // the reader closes the library.
    Owned material(set.At(0));
    EXPECT_NE(nullptr, manager->findLibrary(PlatformUTF8String("wood-library")));
    Owned texture(material->findProperty(PlatformUTF8String("generic_diffuse"))->getConnectedInstance(0));
    ASSERT_NE(nullptr, texture);
    // The reference is resolved, but the URI keeps the library's form and does not name a file in
    // the extraction folder.
    EXPECT_EQ("zem:?asset=/maps/wood.png", UriOf(texture.get()));
    EXPECT_EQ(0u, reader.ExtractedTextureFileCount());
  }
  EXPECT_EQ(nullptr, manager->findLibrary(PlatformUTF8String("wood-library")));
}

TEST_F(LibraryReferenceTest, WithoutTheLibraryTheInstanceIsLeftOut) {
  ASSERT_NE(nullptr, manager);
  std::string materialId;
  const std::vector<unsigned char> blob = WriteMaterial(materialId);
  ASSERT_FALSE(blob.empty());
  // Removed after the material is written, so the blob still records the library's path but there
  // is nothing left there to open.
  boost::filesystem::remove(library.path() / "library.json");
  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), const_cast<unsigned char*>(blob.data())));
  VelmarAssetInstanceSet set;
  // An asset whose reference cannot be resolved is dropped without failing the call, so callers
  // must look at the set and not just at the result.
  EXPECT_TRUE(reader.ExtractAssets(OneId(materialId), set));
  EXPECT_TRUE(set.IsEmpty());
  // Runs just when the expectation above has failed, and then gives back the instances the set
  // would not release.
  for (unsigned int i = 0; i < set.Size(); ++i) set.At(i)->release();
}

// Blobs a writer makes for ordinary libraries, of shapes that a reader once
// refused for what building them would cost: materials made of little but
// library maps, many materials sharing one big asset, and many sharing one
// big asset that leads to a library. Whatever their size, such a blob is
// written, read and extracted whole, each material with its maps resolved
// and the library's one file extracted once.
struct OrdinaryShape {
  const char* name;
  int materials;
  int scalars;
  int libraryMaps;   // each connected to the library's one bitmap
  int sharedLeaves;  // > 0: every material connects to one hub of so many leaves
  // The hub's first and last leaves map the library's bitmap: the reader
  // extracts the files of first connections only, and the last is the one
  // that a walk through the hub reaches last.
  bool hubLeadsToTheLibrary = false;
};

class OrdinaryShapeTest : public LibraryReferenceTest {
 protected:
  void WriteAndReadBack(const OrdinaryShape& c, IAssetInstance* texture) {
    std::vector<Owned> leaves;
    for (int leaf = 0; leaf < c.sharedLeaves; ++leaf) {
      InstanceBuilder builder("UnifiedBitmapSchema", "texture");
      builder.withoutAssetDefinition().integer("n", {leaf});
      if (c.hubLeadsToTheLibrary && (leaf == 0 || leaf + 1 == c.sharedLeaves)) {
        builder.texture("generic_map").connect(texture);
      }
      leaves.emplace_back(builder.build());
    }
    // Of no library: written into the blob.
    InstanceBuilder hubBuilder("GenericSchema", "material");
    hubBuilder.withoutAssetDefinition().texture("leaves");
    for (const Owned& leaf : leaves) hubBuilder.connect(leaf.get());
    Owned hub(hubBuilder.build());
    std::vector<Owned> materials;
    VelmarAssetInstanceSet set;
    for (int m = 0; m < c.materials; ++m) {
      InstanceBuilder builder("GenericSchema", "materialappearance");
      for (int s = 0; s < c.scalars; ++s) builder.scalar("generic_scalar_" + std::to_string(s), {0.5});
      for (int map = 0; map < c.libraryMaps; ++map) builder.texture("generic_map_" + std::to_string(map)).connect(texture);
      if (c.sharedLeaves > 0) builder.texture("generic_hub").connect(hub.get());
      materials.emplace_back(builder.build());
      set.Add(materials.back().get());
    }
    std::vector<unsigned char> blob;
    IdSet ids;
    // Library assets by reference, the others in the blob, once each.
    ASSERT_TRUE(WriteWithoutConnected(set, blob, ids));
    ASSERT_EQ(static_cast<unsigned int>(c.materials), ids.Size());
    VelmarAssetReader reader(PathOf(library.path().string()), PathOf(extractTo.path().string()));
    ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
    VelmarAssetInstanceSet extracted;
    ASSERT_TRUE(reader.ExtractAssets(ids, extracted));
    std::vector<Owned> read;
    for (unsigned int i = 0; i < extracted.Size(); ++i) read.emplace_back(extracted.At(i));
    ASSERT_EQ(static_cast<std::size_t>(c.materials), read.size());
    std::set<std::string> files;
    for (const Owned& material : read) {
      ASSERT_FALSE(material->hasUnresolvedReferences());
      for (int map = 0; map < c.libraryMaps; ++map) {
        const std::string name = "generic_map_" + std::to_string(map);
        Owned connected(material->findProperty(PlatformUTF8String(name.c_str()))->getConnectedInstance(0));
        ASSERT_NE(nullptr, connected) << name;
        files.insert(UriOf(connected.get()));
      }
      if (c.sharedLeaves > 0) {
        Owned readHub(material->findProperty(PlatformUTF8String("generic_hub"))->getConnectedInstance(0));
        ASSERT_NE(nullptr, readHub);
        const assets::IProperty* readLeaves = readHub->findProperty(PlatformUTF8String("leaves"));
        ASSERT_EQ(static_cast<unsigned int>(c.sharedLeaves), readLeaves->getConnectedInstanceCount());
        for (unsigned int leaf : {0u, static_cast<unsigned int>(c.sharedLeaves - 1)}) {
          if (!c.hubLeadsToTheLibrary) break;
          Owned read(readLeaves->getConnectedInstance(leaf));
          ASSERT_NE(nullptr, read);
          Owned map(read->findProperty(PlatformUTF8String("generic_map"))->getConnectedInstance(0));
          ASSERT_NE(nullptr, map) << leaf;
          if (leaf == 0) files.insert(UriOf(map.get()));
        }
      }
    }
    const unsigned int expectedFiles = c.libraryMaps > 0 || c.hubLeadsToTheLibrary ? 1u : 0u;
    EXPECT_EQ(expectedFiles, reader.ExtractedTextureFileCount());
    EXPECT_EQ(expectedFiles, files.size());
    for (const std::string& file : files) EXPECT_TRUE(ReadFile(file) == imageBytes) << file;
  }
};

// The refusal hung on proportions alone, so these small blobs stand for
// libraries of any size: 1,000 maps-only materials were 0.43 MiB, and a hub
// shared by 500 was refused as one shared by 3,000 was. A hub that leads to
// a library, shared by 3,000, was refused at write and at read whether or
// not the library was there.
TEST_F(OrdinaryShapeTest, BlobsOfOrdinaryShapesAreWrittenAndReadWhole) {
  ASSERT_NE(nullptr, manager);
  const OrdinaryShape cases[] = {
      {"materials with six library maps and nothing else", 1000, 0, 6, 0},
      {"materials with a scalar and six library maps", 2000, 1, 6, 0},
      {"materials with ten scalars and 24 library maps", 500, 10, 24, 0},
      {"materials sharing one hub with as many leaves", 500, 0, 0, 500},
      {"materials sharing one hub of as many leaves that leads to the library", 3000, 0, 0, 3000, true},
  };
  auto close = [this](assets::IAssetLibrary* open) { manager->closeLibrary(open); };
  std::unique_ptr<assets::IAssetLibrary, decltype(close)> opened(
      manager->openLibrary(PlatformUTF8String(library.path().string().c_str())), close);
  ASSERT_NE(nullptr, opened);
  assets::AssetLookupResult* found = opened->findAsset(PlatformUTF8String("WoodBitmap"));
  testsupport::Owned<assets::IAssetDefinition> definition(found->isEmpty() ? nullptr : found->getAsset());
  opened->releaseResult(found);
  ASSERT_NE(nullptr, definition);
  Owned texture(opened->instantiate(definition.get()));
  ASSERT_NE(nullptr, texture);
  for (const OrdinaryShape& c : cases) {
    SCOPED_TRACE(c.name);
    WriteAndReadBack(c, texture.get());
  }
}

// The hub that leads to the library, shared by 3,000 materials, read once
// the library is gone: every material that shares it is left out for the
// same reason, the materials that do not are read, and the record names the
// first and counts the others.
TEST_F(OrdinaryShapeTest, AHubLeadingToAMissingLibraryLeavesOutEveryMaterialThatSharesIt) {
  ASSERT_NE(nullptr, manager);
  constexpr int kSharing = 3000;
  constexpr int kPlain = 10;
  std::vector<unsigned char> blob;
  IdSet ids;
  {
    assets::IAssetLibrary* opened = manager->openLibrary(PlatformUTF8String(library.path().string().c_str()));
    ASSERT_NE(nullptr, opened);
    assets::AssetLookupResult* found = opened->findAsset(PlatformUTF8String("WoodBitmap"));
    testsupport::Owned<assets::IAssetDefinition> definition(found->isEmpty() ? nullptr : found->getAsset());
    opened->releaseResult(found);
    Owned texture(definition ? opened->instantiate(definition.get()) : nullptr);
    ASSERT_NE(nullptr, texture);
    std::vector<Owned> leaves;
    InstanceBuilder hubBuilder("GenericSchema", "material");
    hubBuilder.withoutAssetDefinition().texture("leaves");
    for (int leaf = 0; leaf < kSharing; ++leaf) {
      InstanceBuilder builder("UnifiedBitmapSchema", "texture");
      builder.withoutAssetDefinition().integer("n", {leaf});
      if (leaf + 1 == kSharing) builder.texture("generic_map").connect(texture.get());
      leaves.emplace_back(builder.build());
      hubBuilder.connect(leaves.back().get());
    }
    Owned hub(hubBuilder.build());
    std::vector<Owned> materials;
    VelmarAssetInstanceSet set;
    for (int m = 0; m < kSharing + kPlain; ++m) {
      InstanceBuilder builder("GenericSchema", "materialappearance");
      builder.scalar("generic_glossiness", {0.5});
      // The plain ones come first, so that a failure of the others is not
      // what the record names for them.
      if (m >= kPlain) builder.texture("generic_hub").connect(hub.get());
      materials.emplace_back(builder.build());
      set.Add(materials.back().get());
    }
    ASSERT_TRUE(WriteWithoutConnected(set, blob, ids));
    ASSERT_EQ(static_cast<unsigned int>(kSharing + kPlain), ids.Size());
    manager->closeLibrary(opened);
  }
  boost::filesystem::remove(library.path() / "library.json");

  VelmarAssetReader reader(UTF16String(), PathOf(extractTo.path().string()));
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
  VelmarAssetInstanceSet extracted;
  ASSERT_TRUE(reader.ExtractAssets(ids, extracted));
  std::vector<Owned> read;
  for (unsigned int i = 0; i < extracted.Size(); ++i) read.emplace_back(extracted.At(i));
  ASSERT_EQ(static_cast<std::size_t>(kPlain), read.size());
  for (const Owned& material : read) {
    EXPECT_EQ(nullptr, material->findProperty(PlatformUTF8String("generic_hub")));
  }
  const Norva::ErrorInfo error = Norva::LastError();
  EXPECT_EQ(Norva::ErrorCode::kLibraryNotOpen, error.code);
  EXPECT_EQ("asset \"" + std::string(ids.At(kPlain).Value()) +
                "\" refers to assets of a library that is not open (and 2999 more faults)",
            error.message);
}

// Enough roots, and library assets, that the id set, the serializer's index
// of its roots and the library's index of its assets rehash many times. The
// ids come in set order, once each; extraction answers the roots in the
// order asked, each with its own values and its own library asset.
TEST(LargeSetRoundTripTest, OrderOfIdsAndAssetsHolds) {
  const int count = 3000;
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(nullptr, manager);
  TempDir library;
  std::string text = R"({"identifier": "large-library", "assets": [)";
  std::vector<std::string> assetIds;
  for (int i = 0; i < count; ++i) {
    assetIds.push_back("bitmap" + std::to_string((i * 1237) % count));
    text += std::string(i == 0 ? "" : ",") + R"({"id": ")" + assetIds.back() +
            R"(", "schema": "UnifiedBitmapSchema", "type": "texture"})";
  }
  library.write("library.json", text + "]}");
  auto close = [manager](assets::IAssetLibrary* open) { manager->closeLibrary(open); };
  std::unique_ptr<assets::IAssetLibrary, decltype(close)> opened(
      manager->openLibrary(PlatformUTF8String(library.path().string().c_str())), close);
  ASSERT_NE(nullptr, opened);

  std::vector<Owned> roots;
  std::vector<std::string> expectedIds;
  VelmarAssetInstanceSet set;
  for (int i = 0; i < count; ++i) {
    assets::AssetLookupResult* found = opened->findAsset(PlatformUTF8String(assetIds[i].c_str()));
    testsupport::Owned<assets::IAssetDefinition> definition(found->getAsset());
    opened->releaseResult(found);
    ASSERT_NE(nullptr, definition) << assetIds[i];
    Owned texture(opened->instantiate(definition.get()));
    ASSERT_NE(nullptr, texture) << assetIds[i];
    roots.emplace_back(InstanceBuilder("GenericSchema", "materialappearance")
                           .text("description", {"material " + std::to_string(i)})
                           .texture("generic_diffuse")
                           .connect(texture.get())
                           .build());
    PlatformUTF8String id;
    roots.back()->getInstanceId(id);
    expectedIds.push_back(id.string());
    set.Add(roots.back().get());
    if (i % 7 == 0) set.Add(roots.back().get());
    if (i % 11 == 0) set.Add(nullptr);
  }

  std::vector<unsigned char> blob;
  IdSet ids;
  EXPECT_TRUE(WriteWithoutConnected(set, blob, ids));
  std::vector<std::string> written;
  for (unsigned int i = 0; i < ids.Size(); ++i) written.emplace_back(ids.At(i).Value());
  EXPECT_EQ(written, expectedIds);

  {
    VelmarAssetReader reader{UTF16String(), UTF16String()};
    ASSERT_TRUE(reader.Read(static_cast<unsigned int>(blob.size()), blob.data()));
    VelmarAssetInstanceSet extracted;
    ASSERT_TRUE(reader.ExtractAssets(ids, extracted));
    std::vector<Owned> materials;
    for (unsigned int i = 0; i < extracted.Size(); ++i) materials.emplace_back(extracted.At(i));
    ASSERT_EQ(materials.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      const Owned& material = materials[static_cast<std::size_t>(i)];
      PlatformUTF8String description;
      const auto* descriptions = dynamic_cast<const assets::IStringValue*>(
          material->findProperty(PlatformUTF8String("description"))->getValue());
      ASSERT_NE(nullptr, descriptions);
      descriptions->getString(description, 0);
      ASSERT_EQ(description.string(), "material " + std::to_string(i));
      Owned texture(material->findProperty(PlatformUTF8String("generic_diffuse"))->getConnectedInstance(0));
      ASSERT_NE(nullptr, texture) << "material " << i;
      testsupport::Owned<assets::IAssetDefinition> definition(texture->getAssetDefinition());
      PlatformUTF8String assetId;
      definition->getId(assetId);
      ASSERT_EQ(assetId.string(), assetIds[i]);
    }
  }
}

}  // namespace
