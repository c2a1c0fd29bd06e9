// Serializer and deserializer on the real host model: round trips with packed
// files, connections inside the blob and to other libraries, the text form,
// and how the blob reaches the stream.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "TestStream.h"
#include "assets/Model.h"
#include "assets/serialization/Serialization.h"
#include "corvane/platform/assets/Testing.h"
#include "corvane/platform/core/FileDataStream.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
using assets::testing::InstanceBuilder;
using corvane::platform::core::string::UTF8String;
using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

using UriMapper = std::function<std::string(const std::string&)>;

std::string Text(const std::function<bool(corvane::platform::core::string::IString&)>& getter) {
  UTF8String text;
  return getter(text) ? text.string() : "<none>";
}

// Seventeen significant digits are enough to tell any two doubles apart, so a value that changed
// in its last bit on the way through a blob shows as different text: 0.4 prints as
// 0.40000000000000002, while 0.5 stays 0.5. The longest result, sign and exponent included, fits
// well within the 40 characters.
std::string Number(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Everything an instance answers through the asset API, connected instances
// included, one line each; URI values go through `uris`.
void Describe(const assets::IAssetInstance* instance, const UriMapper& uris, const std::string& indent,
              std::string& out) {
  // A connection that is not resolved answers a null instance. It gets a line of its own, so that
  // a connection lost in reading and one that leads nowhere do not look alike.
  if (instance == nullptr) {
    out += indent + "null\n";
    return;
  }
  const assets::ISchemaDefinition* schema = instance->getDefinition();
  out += indent + "schema " + Text([&](auto& t) { return schema->getSchemaName(t); }) + " " +
         Text([&](auto& t) { return schema->getAssetType(t); }) + "\n";
  // An instance may have no asset definition; then the whole line is left out, and a definition
  // that appears or vanishes in a round trip makes the texts differ.
  Owned<const assets::IAssetDefinition> definition(instance->getAssetDefinition());
  if (definition != nullptr) {
    out += indent + "definition " + Text([&](auto& t) { return definition->getId(t); }) + " " +
           Text([&](auto& t) { return definition->getLibraryId(t); });
    // Keywords and categories are asked for without a language, so the description covers their
    // untranslated text alone. DefinitionTextsKeepTheirTranslations checks the translations.
    for (unsigned int i = 0; i < definition->getKeywordCount(); ++i) {
      out += " keyword " + Text([&](auto& t) { return definition->getKeyword(i, t, UTF8String()); });
    }
    for (unsigned int i = 0; i < definition->getCategoryCount(); ++i) {
      out += " category " + Text([&](auto& t) { return definition->getCategory(i, t, UTF8String()); });
    }
    out += "\n";
  }
  out += indent + "version " + Text([&](auto& t) { return instance->getVersionGuid(t); }) + "\n";
  // The iterator belongs to the instance and goes back to it through releasePropertyIterator at
  // the end. Keep the loop free of early returns, or the iterator is not given back.
  assets::IPropertyIterator* it = instance->createPropertyIterator(1);
  for (; it->isValid(); it->next()) {
    assets::IProperty* property = it->current();
    out += indent + "property " + Text([&](auto& t) { return property->getName(t); }) + " type " +
           std::to_string(property->getType()) + " flags " + std::to_string(property->getFlags()) +
           (property->isConnected() ? " connected" : "") + "\n";
    // A property without a value gets no "values" line, while a value that holds no elements still
    // gets a bare one, so the two cases stay apart in the text.
    if (const assets::IValue* value = property->getValue()) {
      const unsigned int count = value->getCount();
      out += indent + "  values";
      for (unsigned int i = 0; i < count; ++i) {
        // The first interface that matches decides how an element is printed, so the order counts:
        // URI and UUID are tried before plain text. A URI value that was a string value as well
        // would otherwise miss the `uris` mapping. A value of none of these kinds leaves just the
        // bare "values" line.
        if (auto* uri = dynamic_cast<const assets::IUriValue*>(value)) {
          out += " " + uris(Text([&](auto& t) { return uri->getUri(t, i); }));
        } else if (auto* uuid = dynamic_cast<const assets::IUuidValue*>(value)) {
          out += " " + Text([&](auto& t) { return uuid->getUuid(t, i); });
        } else if (auto* text = dynamic_cast<const assets::IStringValue*>(value)) {
          out += " " + Text([&](auto& t) { return text->getString(t, i); });
        } else if (auto* boolean = dynamic_cast<const assets::IBooleanValue*>(value)) {
          out += boolean->getBoolean(i) ? " true" : " false";
        } else if (auto* integer = dynamic_cast<const assets::IIntegerValue*>(value)) {
          out += " " + std::to_string(integer->getInteger(i));
        } else if (auto* scalar = dynamic_cast<const assets::IScalarValue*>(value)) {
          // Unit and range belong to the value as a whole but are repeated for each element, which
          // does no harm to a comparison. A range end that is not set prints as "-": with both
          // ends given, generic_glossiness ends in "range 0..1"; without the upper one it would
          // end in "range 0..-".
          out += " " + Number(scalar->getScalar(i)) + " unit " + std::to_string(scalar->getUnit());
          if (const assets::IScalarRange* range = scalar->getRange()) {
            out += " range " + (range->hasMinimum() ? Number(range->getMinimum()) : "-") + ".." +
                   (range->hasMaximum() ? Number(range->getMaximum()) : "-");
          }
        } else if (auto* color = dynamic_cast<const assets::IColorValue*>(value)) {
          double r = 0, g = 0, b = 0, a = 0;
          color->getColor(r, g, b, a, i);
          out += " (" + Number(r) + " " + Number(g) + " " + Number(b) + " " + Number(a) + ")";
        } else if (auto* choice = dynamic_cast<const assets::IChoiceListValue*>(value)) {
          // Prints the selected index and then the names on offer, so a changed list shows even
          // when the selection is the same: generic_mode gives "2 of off on auto".
          out += " " + std::to_string(choice->getSelection(i)) + " of";
          if (const assets::IChoiceList* list = choice->getChoiceList()) {
            for (int e = 0; e < list->getEntryCount(); ++e) {
              out += " " + Text([&](auto& t) { return list->getEntry(e)->getName(t); });
            }
          }
        }
      }
      out += "\n";
    }
    // Goes down into each connected instance, four spaces deeper. An instance reached through two
    // properties is described twice, so sharing has to be checked by comparing pointers. Nothing
    // here stops at an instance already visited: connections that form a cycle would recurse
    // without end, so describe none of those.
    for (unsigned int c = 0; c < property->getConnectedInstanceCount(); ++c) {
      InstancePtr connected(property->getConnectedInstance(c));
      Describe(connected.get(), uris, indent + "    ", out);
    }
  }
  instance->releasePropertyIterator(it);
}

// Two instances count as equal in these tests when their descriptions are the same string. The
// instance's own id is not part of it and has to be compared on its own, through IdOf.
std::string Describe(const assets::IAssetInstance* instance, const UriMapper& uris) {
  std::string out;
  Describe(instance, uris, "", out);
  return out;
}

// This id is what addAsset answers for an instance and what getAsset of a deserializer takes to
// find it again.
std::string IdOf(const assets::IAssetInstance* instance) {
  return Text([&](auto& t) { return instance->getInstanceId(t); });
}

// Packed URIs carry a random token of their blob: "zem:?asset=/<token>/<name>".
// The token of a blob, read from its first packed URI; empty when it packs
// nothing.
std::string BlobToken(const std::string& blob) {
  const std::string prefix = "zem:?asset=/";
  // Searches the raw bytes, which works because URIs stand in the blob as plain text. The first
  // match wins, so a blob that carries a foreign "zem:" value ahead of its own packed URIs would
  // yield the wrong token.
  const std::size_t at = blob.find(prefix);
  if (at == std::string::npos) return std::string();
  // The token is the 16 characters after the 12 of the prefix, with a slash behind it. For a
  // prefix found at offset 40, the token takes 52 to 67 and the slash is at 68. The two
  // expectations report a URI of another shape at the place where it is read, before a test fails
  // on a URI built from it.
  const std::string token = blob.substr(at + prefix.size(), 16);
  EXPECT_EQ(blob.substr(at + prefix.size() + 16, 1), "/");
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  return token;
}

// Takes the name as the serializer writes it, not as the file is called on disk: "oak diffuse.png"
// has to be asked for as "oak_diffuse.png". For a blob that packs nothing the token is empty, and
// the result names no packed file.
std::string PackedUri(const std::string& blob, const std::string& name) {
  return "zem:?asset=/" + BlobToken(blob) + "/" + name;
}

// Writes into a new memory stream, so one serializer can be written several times and the results
// compared. The check is an EXPECT because ASSERT needs a function that returns void; after a
// failed write the caller gets whatever bytes had arrived.
std::string Serialize(assets::IAssetSerializer& serializer) {
  TestStream stream;
  stream.open();
  EXPECT_TRUE(serializer.write(&stream, 0));
  return stream.bytes();
}

// The same with `working` as the working directory while it writes.
std::string SerializeIn(const std::string& working, assets::IAssetSerializer& serializer) {
  // The working directory belongs to the whole process, so no other thread may depend on relative
  // paths in the meantime.
  const boost::filesystem::path previous = boost::filesystem::current_path();
  boost::filesystem::current_path(working);
  TestStream stream;
  stream.open();
  // The answer is kept and checked below, once the old directory is back, so that a failing
  // expectation never leaves later code running in `working`.
  const bool written = serializer.write(&stream, 0);
  boost::filesystem::current_path(previous);
  EXPECT_TRUE(written);
  return stream.bytes();
}

// Sets the two options these tests vary and leaves the others at their defaults. With
// `includeConnected` false, connected instances are not written into the blob but named by library
// and asset id, which is what the CrossLibrary tests rely on.
assets::IAssetSerializer::Options Packing(bool pack, bool includeConnected = true) {
  assets::IAssetSerializer::Options options;
  options.packReferencedFiles = pack ? 1 : 0;
  options.includeConnectedAssets = includeConnected ? 1 : 0;
  return options;
}

// Bytes with every value a byte can take, so that a file that is not copied
// byte for byte shows.
std::string ImageBytes(std::size_t length, unsigned seed) {
  // The same length and seed always give the same bytes, so a test can make the expected content
  // again instead of keeping it.
  std::string bytes(length, '\0');
  std::uint32_t state = seed;
  for (char& byte : bytes) {
    // A linear congruential generator on 32 bits, where unsigned overflow wraps by definition. The
    // top byte is used because the low bits of such a generator repeat after short periods. Seed 1
    // gives the state 1015568748 at first, and so the byte 60.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A material whose diffuse color and bump map connect to two bitmaps whose
// images lie in a temporary folder (one flagged 0x1, one 0x200).
class MaterialWithTextures : public ::testing::Test {
 protected:
  MaterialWithTextures() {
    // The lengths 300000 and 1234 and the seeds come back as numbers in the tests on content,
    // sizes and bytes read, so change them together. The space in the first name makes its packed
    // name differ from the name on disk.
    diffusePath = folder.write("images/oak diffuse.png", ImageBytes(300000, 1));
    bumpPath = folder.write("images/oak-bump.jpg", ImageBytes(1234, 2));
    diffuse.reset(InstanceBuilder("UnifiedBitmapSchema", "texture")
                      .uri("unifiedbitmap_Bitmap", {diffusePath}, assets::kFlagFilePath)
                      .scalar("texture_RealWorldScaleX", {2.5}, assets::kUnitCodeInch)
                      .boolean("texture_URepeat", {true})
                      .build());
    // Flagged as a file by the other of the two flags, so that a serializer that knows just one of
    // them leaves this image unpacked.
    bump.reset(InstanceBuilder("UnifiedBitmapSchema", "texture")
                   .uri("unifiedbitmap_Bitmap", {bumpPath}, assets::kFlagFilePathAlternate)
                   .integer("texture_Count", {-3, 7})
                   .build());
    // Each connect() belongs to the property named just before it, so the bitmaps have to be built
    // first. The material mixes many kinds of property, among them an empty text, a line break and
    // an untyped property, so that a kind lost in the blob shows in its description. common_Link
    // is a URI without a file flag and must come through as it stands.
    material.reset(InstanceBuilder("GenericSchema", "materialappearance")
                       .assetId("Generic")
                       .libraryId("system")
                       .keyword("generic")
                       .category("Default")
                       .versionGuid("8b1f0c2e-0000-4000-8000-000000000001")
                       .text("common_Name", {"Oak", ""})
                       .furtherText("common_Notes", {"line one\nline two"})
                       .uuid("common_Uuid", {"3f2504e0-4f89-41d3-9a0c-0305e82c3301"})
                       .color("generic_diffuse", {{0.8, 0.25, 0.1, 1.0}})
                       .connect(diffuse.get())
                       .scalarInRange("generic_glossiness", 0.4, true, 0.0, true, 1.0)
                       .choiceList("generic_mode", {"off", "on", "auto"}, {2})
                       .texture("generic_bump_map")
                       .connect(bump.get())
                       .uri("common_Link", {"https://example.com/oak"}, 0)
                       .untyped("odd", 42, assets::kFlagHidden)
                       .build());
  }

  // Files by their bytes, so that a path and an extracted copy compare equal.
  static std::string ByContent(const std::string& path) {
    // A path that gives no bytes is returned unchanged, which lets links such as common_Link pass
    // through the same mapper. An empty image would be taken for a missing one, so the images used
    // here must have content.
    std::string bytes = testsupport::ReadFile(path);
    if (bytes.empty()) return path;
    // The 64-bit FNV-1a hash, with its standard starting value and prime. It keeps the
    // descriptions short: an image of 300000 bytes becomes one "<300000 bytes ...>" entry.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    return "<" + std::to_string(bytes.size()) + " bytes " + std::to_string(hash) + ">";
  }

  // Declared first, so that it exists before the constructor writes the images and is destroyed
  // after the members that follow it. Tests put their blobs and extracted files into it too.
  testsupport::TempDir folder;
  std::string diffusePath;
  std::string bumpPath;
  InstancePtr diffuse;
  InstancePtr bump;
  InstancePtr material;
};

TEST_F(MaterialWithTextures, RoundTripPacksBothImagesByteForByte) {
  std::string blob;
  std::string id;
  {
    // The serializer ends with this block. Whatever is read further down therefore comes from the
    // blob and not from state the serializer still holds.
    SerializerPtr serializer(host::CreateSerializer(Packing(true)));
    UTF8String answered;
    ASSERT_TRUE(serializer->addAsset(material.get(), answered));
    id = answered.string();
    EXPECT_EQ(id, IdOf(material.get()));
    blob = Serialize(*serializer);
  }
  // Taken with contents in place of paths, since the paths of the extracted copies differ from
  // these. The description of the instance read back can match it only if the extracted bytes are
  // the same.
  const std::string original = Describe(material.get(), ByContent);
  // The instances themselves keep their paths; only the blob says otherwise.
  EXPECT_NE(original.find(ByContent(diffusePath)), std::string::npos);

  // Both URIs are worked out now because they need the token from `blob`, which is emptied a few
  // lines below.
  const std::string diffuseUri = PackedUri(blob, "oak_diffuse.png");
  const std::string bumpUri = PackedUri(blob, "oak-bump.jpg");
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  blob.clear();  // the deserializer works from the stream alone

  InstancePtr read(deserializer->getAsset(UTF8String(id)));
  ASSERT_NE(read, nullptr);
  const std::string extractTo = folder.file("extracted");
  std::vector<std::string> packedUris;
  UriMapper extracted = [&](const std::string& uri) {
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // URI begins with the prefix. Other URIs return untouched, just as ByContent leaves them in
    // the original's description.
    if (uri.rfind("zem:?asset=/", 0) != 0) return uri;
    packedUris.push_back(uri);
    UTF8String path;
    // A failed extraction becomes part of the text, so the comparison below fails with the URI in
    // view and the rest of the description is still made.
    if (!deserializer->extractFile(path, UTF8String(uri), UTF8String(extractTo), 0)) return "<not extracted>" + uri;
    return ByContent(path.string());
  };
  EXPECT_EQ(Describe(read.get(), extracted), original);
  // The order is that of Describe, which goes into the connection of generic_diffuse before it
  // comes to generic_bump_map. The exact list also shows that common_Link was not packed.
  EXPECT_THAT(packedUris, ::testing::ElementsAre(diffuseUri, bumpUri));
  // These locals hide the fixture's members of the same names. From here on diffusePath and
  // bumpPath are the extracted files, not the source images.
  UTF8String diffusePath, bumpPath;
  ASSERT_TRUE(deserializer->extractFile(diffusePath, UTF8String(diffuseUri), UTF8String(extractTo), 0));
  ASSERT_TRUE(deserializer->extractFile(bumpPath, UTF8String(bumpUri), UTF8String(extractTo), 0));
  EXPECT_EQ(testsupport::ReadFile(diffusePath.string()), ImageBytes(300000, 1));
  EXPECT_EQ(testsupport::ReadFile(bumpPath.string()), ImageBytes(1234, 2));
}

// The same through files on the platform's file stream: the growth seek past
// the end leaves no stray byte, and extraction reads from the open file.
TEST_F(MaterialWithTextures, RoundTripThroughAFile) {
  using corvane::platform::core::io::FileDataStream;
  using corvane::platform::core::string::WideString;
  const std::string blobPath = folder.file("material.blob");
  UTF8String id;
  {
    SerializerPtr serializer(host::CreateSerializer(Packing(true)));
    ASSERT_TRUE(serializer->addAsset(material.get(), id));
    // The stream has to be opened for writing before the serializer gets it, and closed before the
    // file is read back by its path, so that no byte is still waiting in a buffer.
    std::unique_ptr<FileDataStream> file(new FileDataStream(WideString(UTF8String(blobPath)), L"wb+", 4096));
    ASSERT_TRUE(file->openWrite());
    ASSERT_TRUE(serializer->write(file.get(), 0));
    file->close();
    // Writes the same serializer a second time, into memory. Equal bytes show that the kind of
    // stream makes no difference and that a serializer keeps its token from one write to the next.
    EXPECT_EQ(testsupport::ReadFile(blobPath), Serialize(*serializer));
  }
  std::unique_ptr<FileDataStream> file(new FileDataStream(WideString(UTF8String(blobPath)), L"rb", 4096));
  ASSERT_TRUE(file->openRead());
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(file.get(), nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  // Tries to extract each URI and leaves alone those the blob does not pack, so common_Link comes
  // back as it is without a check of its prefix.
  UriMapper extracted = [&](const std::string& uri) {
    UTF8String path;
    if (!deserializer->extractFile(path, UTF8String(uri), UTF8String(folder.file("from-file")), 0)) return uri;
    return ByContent(path.string());
  };
  EXPECT_EQ(Describe(read.get(), extracted), Describe(material.get(), ByContent));
  // The instance and the deserializer go before the file: extraction reads from the open stream,
  // so the stream must outlive the deserializer that was given it.
  read.reset();
  deserializer.reset();
}

TEST_F(MaterialWithTextures, WithoutPackingThePathsStayAndNothingIsPacked) {
  SerializerPtr serializer(host::CreateSerializer(Packing(false)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  // Paths are compared as text here, not by content: without packing the blob must name the very
  // same files.
  UriMapper same = [](const std::string& uri) { return uri; };
  EXPECT_EQ(Describe(read.get(), same), Describe(material.get(), same));
  UTF8String path;
  // Not even the plain name of an image finds anything, and the path stays empty because a failed
  // extraction does not fill it.
  EXPECT_FALSE(deserializer->extractFile(path, UTF8String("zem:?asset=/oak_diffuse.png"), UTF8String(), 0));
  EXPECT_TRUE(path.isEmpty());
}

// Library textures name their images relative to the library directory or a
// texture folder; the manager's settings find them.
TEST_F(MaterialWithTextures, RelativePathIsPackedFromWhereTheSettingsFindIt) {
  // Two values of one property, one that the settings cannot find and one that they can, to show
  // that each value is decided for itself.
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .uri("unifiedbitmap_Bitmap", {"maps/not-here.png", "maps/oak-bump.jpg"}, assets::kFlagFilePath)
                         .build());
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockManagerSettings> settings;
  ON_CALL(manager, getSettings()).WillByDefault(Return(&settings));
  // WillOnce allows exactly one call, so a serializer that looked up the same path twice would
  // fail the test. FillText<1> puts the path into the second argument, counting from zero.
  EXPECT_CALL(settings, resolveFilePath(testsupport::TextIs("maps/oak-bump.jpg"), _))
      .WillOnce(testsupport::FillText<1>(bumpPath));
  EXPECT_CALL(settings, resolveFilePath(testsupport::TextIs("maps/not-here.png"), _)).WillOnce(Return(false));
  // Declared after the two mocks and therefore destroyed before them, so the override never
  // outlives the manager it points to.
  assets::testing::ScopedManagerOverride useManager(&manager);

  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(bitmap.get(), id));
  const std::string blob = Serialize(*serializer);
  const std::string bumpUri = PackedUri(blob, "oak-bump.jpg");
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  UriMapper same = [](const std::string& uri) { return uri; };
  // Library id and version are asked of the source bitmap, since this test does not set them. The
  // path that was not found stays as given and the other becomes a packed URI, both in their old
  // places.
  EXPECT_EQ(Describe(read.get(), same),
            "schema UnifiedBitmapSchema texture\n"
            "definition UnifiedBitmap " + Text([&](auto& t) {
              Owned<const assets::IAssetDefinition> definition(bitmap->getAssetDefinition());
              return definition->getLibraryId(t);
            }) + "\n"
            "version " + Text([&](auto& t) { return bitmap->getVersionGuid(t); }) + "\n"
            "property unifiedbitmap_Bitmap type 4 flags 1\n"
            "  values maps/not-here.png " + bumpUri + "\n");
  UTF8String path;
  ASSERT_TRUE(deserializer->extractFile(path, UTF8String(bumpUri), UTF8String(folder.file("o")), 0));
  EXPECT_EQ(testsupport::ReadFile(path.string()), ImageBytes(1234, 2));
}

// A relative path is found by the settings' rules alone: a file of the same
// name in the working directory neither stands in for the one the settings
// find nor is packed when they find none.
TEST_F(MaterialWithTextures, RelativePathIsNeverTakenFromTheWorkingDirectory) {
  // Under this directory lie files with both relative names. Opened as they stand while it is the
  // working directory, either would be found, so a wrong lookup would show in the blob.
  const std::string working = folder.file("working");
  folder.write("working/maps/oak-bump.jpg", "not the library's");
  folder.write("working/maps/only-here.jpg", "only here");
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .uri("unifiedbitmap_Bitmap", {"maps/oak-bump.jpg", "maps/only-here.jpg"}, assets::kFlagFilePath)
                         .build());
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockManagerSettings> settings;
  ON_CALL(manager, getSettings()).WillByDefault(Return(&settings));
  // No answer is set for maps/only-here.jpg; a NiceMock then returns false, which means not found.
  ON_CALL(settings, resolveFilePath(testsupport::TextIs("maps/oak-bump.jpg"), _))
      .WillByDefault(testsupport::FillText<1>(bumpPath));
  assets::testing::ScopedManagerOverride useManager(&manager);

  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(bitmap.get(), id));
  const std::string blob = SerializeIn(working, *serializer);
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  auto* uris = dynamic_cast<assets::IUriValue*>(read->findProperty(UTF8String("unifiedbitmap_Bitmap"))->getValue());
  UTF8String packed, kept, path;
  uris->getUri(packed, 0);
  uris->getUri(kept, 1);
  EXPECT_EQ(packed.string(), PackedUri(blob, "oak-bump.jpg"));
  EXPECT_EQ(kept.string(), "maps/only-here.jpg");
  ASSERT_TRUE(deserializer->extractFile(path, packed, UTF8String(folder.file("o")), 0));
  // The file in the working directory holds "not the library's", so the bytes tell which of the
  // two files named oak-bump.jpg was packed.
  EXPECT_EQ(testsupport::ReadFile(path.string()), ImageBytes(1234, 2));
}

#ifndef _WIN32
// Writing a read blob again packs no file of this machine through it: not a
// relative path that only the working directory would find (one that climbs
// out with "..", as a hostile blob may hold), and nothing that is no regular
// file, even when named absolutely or through a link.
TEST_F(MaterialWithTextures, RewritingAReadBlobPacksNoLocalFileThroughIt) {
  // Four levels deep, to match the four ".." in the first value: from deep/down/in/here they lead
  // back to the folder itself, where secret.txt lies.
  const std::string working = folder.file("deep/down/in/here");
  boost::filesystem::create_directories(working);
  folder.write("secret.txt", "classified bytes");
  const std::string fifo = folder.file("pipe");
  // Opening a pipe to read waits until someone writes to it, and /dev/zero never comes to an end.
  // A serializer that opened either would hang rather than fail, so the kind of file has to be
  // found out beforehand.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = "/dev/zero";
  boost::filesystem::create_symlink(fifo, folder.file("link-to-pipe"));
  // In turn: a path that climbs out of the working directory, a name that is not in it, a
  // directory, a pipe, a link to that pipe and a device. None of them may be packed, each for its
  // own reason.
  const std::vector<std::string> values = {"../../../../secret.txt", "secret.txt", folder.file("deep"), fifo,
                                           folder.file("link-to-pipe"), device};
  InstancePtr bitmap(
      InstanceBuilder("UnifiedBitmapSchema", "texture").uri("unifiedbitmap_Bitmap", values, assets::kFlagFilePath).build());
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockManagerSettings> settings;  // finds nothing
  ON_CALL(manager, getSettings()).WillByDefault(Return(&settings));
  assets::testing::ScopedManagerOverride useManager(&manager);

  // Written without packing, read back, written again with packing: as a
  // translator would pass on a blob it was given.
  SerializerPtr plain(host::CreateSerializer(Packing(false)));
  UTF8String id;
  ASSERT_TRUE(plain->addAsset(bitmap.get(), id));
  TestStream given(Serialize(*plain));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&given, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  SerializerPtr packing(host::CreateSerializer(Packing(true)));
  UTF8String again;
  // The instance that was read back is added, not the original bitmap. The blob written from it is
  // looked up by the id answered here.
  ASSERT_TRUE(packing->addAsset(read.get(), again));
  const std::string blob = SerializeIn(working, *packing);
  // Two separate signs: no URI was turned into a packed one, and the content of secret.txt did not
  // get into the blob in some other way.
  EXPECT_EQ(blob.find("zem:?asset="), std::string::npos);
  EXPECT_EQ(blob.find("classified bytes"), std::string::npos);
  TestStream stream(blob);
  DeserializerPtr rereader(host::CreateDeserializer());
  ASSERT_TRUE(rereader->read(&stream, nullptr));
  InstancePtr reread(rereader->getAsset(again));
  ASSERT_NE(reread, nullptr);
  auto* uris = dynamic_cast<assets::IUriValue*>(reread->findProperty(UTF8String("unifiedbitmap_Bitmap"))->getValue());
  ASSERT_NE(uris, nullptr);
  // Refusing to pack a file must not change the value either: all six come out as they went in, in
  // the same order.
  for (unsigned int i = 0; i < values.size(); ++i) {
    UTF8String uri;
    uris->getUri(uri, i);
    EXPECT_EQ(uri.string(), values[i]);
  }
}
#endif

TEST_F(MaterialWithTextures, BlobWithoutHeaderReadsBack) {
  assets::IAssetSerializer::Options options = Packing(true);
  options.writeHeader = 0;
  SerializerPtr serializer(host::CreateSerializer(options));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  const std::string blob = Serialize(*serializer);
  // compare() answers 0 for equal, so this makes sure that the header is really missing. The
  // deserializer is not told; it has to recognize a blob of either form through the same read().
  ASSERT_NE(blob.compare(0, 4, "CVAB"), 0);
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  EXPECT_NE(read, nullptr);
}

// The blob reaches the stream in a few large writes and a stream that grows
// on every write past its capacity grows once, however big the images.
TEST_F(MaterialWithTextures, PackedBlobGrowsTheStreamOnce) {
  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  TestStream stream;
  stream.open();
  ASSERT_TRUE(serializer->write(&stream, 0));
  // Makes sure that both images are in the blob, since without them the counts below would prove
  // nothing.
  EXPECT_GT(stream.bytes().size(), 300000u + 1234u);
  EXPECT_EQ(stream.growths(), 1);
  // The fixture has two images, hence three pieces. Another image in the material would raise this
  // limit.
  EXPECT_LE(stream.writes(), 3);  // index, then one piece per image
}

// Named by content, a blob is the same whichever way the stream lets it be
// written: in one pass with the index put back once the token is known (a
// stream that seeks), or with every file read first for the token (one that
// cannot, as a pipe). An image larger than a copy piece is hashed and copied
// piece by piece both ways. A stream that moves its position but writes at
// its end gets no blob with the token still to come: write answers false.
TEST_F(MaterialWithTextures, NamedByContentTheBlobIsTheSameOnEveryStream) {
  // The size is 2621440 + 17 = 2621457 bytes, an odd number, so however many whole pieces of an
  // even size are copied, a shorter one is left at the end.
  const std::string largePath = folder.write("images/large.png", ImageBytes((5u << 20) / 2 + 17, 3));
  InstancePtr large(InstanceBuilder("UnifiedBitmapSchema", "texture")
                        .uri("unifiedbitmap_Bitmap", {largePath}, assets::kFlagFilePath)
                        .build());
  // Reaches three images: the large one directly, and the fixture's two through the material it
  // connects to.
  InstancePtr both(InstanceBuilder("GenericSchema", "materialappearance")
                       .assetId("Generic")
                       .libraryId("system")
                       .texture("generic_diffuse")
                       .connect(large.get())
                       .texture("generic_bump_map")
                       .connect(material.get())
                       .build());
  assets::IAssetSerializer::Options options = Packing(true);
  options.nameByContent = 1;
  // `prepare` is a member function of TestStream that changes how the stream behaves, called after
  // it is opened and before the write; null leaves a stream that seeks. Each call makes its own
  // serializer, so equal results come from the content and not from a token that one serializer
  // remembers.
  const auto written = [&](void (TestStream::*prepare)(), bool expected) {
    SerializerPtr serializer(host::CreateSerializer(options));
    UTF8String id;
    EXPECT_TRUE(serializer->addAsset(both.get(), id));
    TestStream stream;
    stream.open();
    if (prepare != nullptr) (stream.*prepare)();
    EXPECT_EQ(expected, serializer->write(&stream, 0));
    return stream.bytes();
  };
  const std::string seeking = written(nullptr, true);
  EXPECT_GT(seeking.size(), (5u << 20) / 2 + 300000u + 1234u);
  EXPECT_NE("0000000000000000", BlobToken(seeking));
  // Compared with == inside EXPECT_TRUE, because EXPECT_EQ would print both blobs, each of several
  // megabytes, when they differ.
  EXPECT_TRUE(seeking == written(&TestStream::refuseWritingSeeks, true));
  // Only the answer matters here; whatever bytes reached the stream are dropped.
  written(&TestStream::writeAtTheEnd, false);

  TestStream stream(seeking);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  UTF8String path;
  ASSERT_TRUE(deserializer->extractFile(path, UTF8String(PackedUri(seeking, "large.png")),
                                        UTF8String(folder.file("out")), 0));
  EXPECT_TRUE(testsupport::ReadFile(path.string()) == ImageBytes((5u << 20) / 2 + 17, 3));
}

// The index is all that read() takes from the stream; packed bytes are read
// when a file is extracted.
TEST_F(MaterialWithTextures, PackedBytesAreReadOnlyWhenExtracted) {
  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  const std::string blob = Serialize(*serializer);
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  // The count after read() is the cost of the index, and the starting point for the check after
  // extraction.
  const std::uint64_t indexBytes = stream.bytesRead();
  // What was read and the two images together fit into the blob, so read() cannot have gone
  // through the images as well.
  EXPECT_LE(indexBytes + 300000 + 1234, stream.bytes().size());

  UTF8String path;
  ASSERT_TRUE(
      deserializer->extractFile(path, UTF8String(PackedUri(blob, "oak-bump.jpg")), UTF8String(folder.file("out")), 0));
  // Exactly the 1234 bytes of the file asked for: neither the index nor the larger image is read
  // for it.
  EXPECT_EQ(stream.bytesRead(), indexBytes + 1234);
}

TEST_F(MaterialWithTextures, ConnectedInstanceReachedTwiceIsWrittenAndBuiltOnce) {
  host::Instance* hostMaterial = dynamic_cast<host::Instance*>(material.get());
  ASSERT_NE(hostMaterial, nullptr);
  // Gives generic_glossiness a connection to the bitmap that generic_diffuse already has, so the
  // same instance can be reached in two ways. The change stays within this test, as each test gets
  // a fixture of its own.
  hostMaterial->property("generic_glossiness")->addConnection(diffuse.get());

  SerializerPtr serializer(host::CreateSerializer(Packing(false)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  UTF8String text;
  ASSERT_TRUE(serializer->writeToString(text, 0));
  // Material, diffuse and bump make three. Were the shared bitmap written once for each
  // connection, there would be four.
  EXPECT_EQ(text.string().rfind("assets 3\n", 0), 0u) << text.string();

  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  InstancePtr first(read->findProperty(UTF8String("generic_diffuse"))->getConnectedInstance(0));
  InstancePtr second(read->findProperty(UTF8String("generic_glossiness"))->getConnectedInstance(0));
  ASSERT_NE(first, nullptr);
  // The same pointer, not just the same content: both properties of the read material lead to one
  // instance.
  EXPECT_EQ(first.get(), second.get());
  // Two properties, two of ours, the deserializer's.
  EXPECT_EQ(assets::testing::ReferenceCount(first.get()), 5);

  // A connected asset can be asked for by its own id too, as a new instance.
  InstancePtr alone(deserializer->getAsset(UTF8String(IdOf(diffuse.get()))));
  EXPECT_NE(alone, nullptr);
  // Asked for by its id, the bitmap is built anew, so changing it does not touch the one the
  // material connects to.
  EXPECT_NE(alone.get(), first.get());
}

// Each getAsset builds a new instance of its asset; what that connects to is
// built once per deserializer and shared, however many instances reach it,
// and outlives the deserializer as long as its holders keep it.
TEST_F(MaterialWithTextures, EveryGetAssetAnswersANewInstanceConnectedToSharedOnes) {
  SerializerPtr serializer(host::CreateSerializer(Packing(false)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr first(deserializer->getAsset(id));
  InstancePtr second(deserializer->getAsset(id));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), second.get());
  // The caller holds the one reference: the deserializer keeps connected instances, but not those
  // it answers from getAsset.
  EXPECT_EQ(assets::testing::ReferenceCount(first.get()), 1);
  // An id that is not known and an empty one both answer null. No InstancePtr is needed for that,
  // since there is nothing to release.
  EXPECT_EQ(deserializer->getAsset(UTF8String("no such id")), nullptr);
  EXPECT_EQ(deserializer->getAsset(UTF8String("")), nullptr);
  InstancePtr firstTexture(first->findProperty(UTF8String("generic_diffuse"))->getConnectedInstance(0));
  InstancePtr secondTexture(second->findProperty(UTF8String("generic_diffuse"))->getConnectedInstance(0));
  ASSERT_NE(firstTexture, nullptr);
  // Shared although the two materials are separate instances, so a change made to the texture
  // through one is seen through the other.
  EXPECT_EQ(firstTexture.get(), secondTexture.get());
  // Two properties, two of ours, the deserializer's.
  EXPECT_EQ(assets::testing::ReferenceCount(firstTexture.get()), 5);
  deserializer.reset();
  // Five references became four: the deserializer gave back its own and nobody else's. The texture
  // can still be used, as the next line shows.
  EXPECT_EQ(assets::testing::ReferenceCount(firstTexture.get()), 4);
  EXPECT_NE(firstTexture->findProperty(UTF8String("unifiedbitmap_Bitmap")), nullptr);
}

// Both reads answer; their ids are listed each once, in the order first
// read, and the packed files' sizes come from the read that holds them.
TEST_F(MaterialWithTextures, TwoReadsAreBothAvailable) {
  // The first blob holds the material with both bitmaps and their images, the second the bump
  // bitmap alone without its image. The bump's id is therefore in both reads.
  SerializerPtr first(host::CreateSerializer(Packing(true)));
  SerializerPtr second(host::CreateSerializer(Packing(false)));
  UTF8String materialId, bumpId;
  ASSERT_TRUE(first->addAsset(material.get(), materialId));
  ASSERT_TRUE(second->addAsset(bump.get(), bumpId));
  const std::string firstBlob = Serialize(*first);
  TestStream firstStream(firstBlob);
  TestStream secondStream(Serialize(*second));
  TestStream garbage(std::string("not a blob at all"));
  DeserializerPtr deserializer(host::CreateDeserializer());
  EXPECT_EQ(deserializer->getAssetCount(), 0u);
  ASSERT_TRUE(deserializer->read(&firstStream, nullptr));
  // A read that fails between two good ones must neither undo the first nor stand in the way of
  // the second.
  EXPECT_FALSE(deserializer->read(&garbage, nullptr));
  ASSERT_TRUE(deserializer->read(&secondStream, nullptr));
  InstancePtr a(deserializer->getAsset(materialId));
  InstancePtr b(deserializer->getAsset(bumpId));
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  UTF8String path;
  EXPECT_TRUE(
      deserializer->extractFile(path, UTF8String(PackedUri(firstBlob, "oak-bump.jpg")), UTF8String(folder.file("x")), 0));

  std::vector<std::string> ids;
  for (unsigned int i = 0; i < deserializer->getAssetCount(); ++i) {
    UTF8String id;
    ASSERT_TRUE(deserializer->getAssetId(i, id));
    ids.push_back(id.string());
  }
  // Three ids from four assets read: the bump bitmap is already listed from the first blob, so the
  // second read adds nothing to the list.
  EXPECT_THAT(ids, ::testing::ElementsAre(materialId.string(), IdOf(diffuse.get()), bumpId.string()));
  UTF8String untouched("untouched");
  // With three ids the last index is 2. Asking for 3 answers false and leaves the text as it was.
  EXPECT_FALSE(deserializer->getAssetId(3, untouched));
  EXPECT_EQ(untouched.string(), "untouched");

  const struct {
    std::string uri;
    bool held;
    // The size expected after the call. For files that are not held this is 7, the number the
    // variable is set to beforehand and the length of none of the files, so it shows that the
    // output was left alone.
    std::uint64_t size;
  } kFiles[] = {
      {PackedUri(firstBlob, "oak_diffuse.png"), true, 300000},
      {PackedUri(firstBlob, "oak-bump.jpg"), true, 1234},
      {PackedUri(firstBlob, "OAK-BUMP.JPG"), false, 7},
      {"zem:?asset=/oak-bump.jpg", false, 7},
      {"", false, 7},
  };
  // The URI has to match exactly: another case, a missing token or an empty text finds nothing.
  for (const auto& file : kFiles) {
    SCOPED_TRACE(file.uri);
    std::uint64_t size = 7;
    EXPECT_EQ(deserializer->getFileSize(UTF8String(file.uri), size), file.held);
    EXPECT_EQ(size, file.size);
  }
}

TEST_F(MaterialWithTextures, AddAssetAnswersOneIdPerInstance) {
  SerializerPtr serializer(host::CreateSerializer(Packing(false)));
  UTF8String first, again, other;
  // Null is refused with false, and the serializer can be used as before.
  EXPECT_FALSE(serializer->addAsset(nullptr, first));
  ASSERT_TRUE(serializer->addAsset(material.get(), first));
  ASSERT_TRUE(serializer->addAsset(material.get(), again));
  ASSERT_TRUE(serializer->addAsset(bump.get(), other));
  // Adding the same instance again answers its first id instead of making a second entry.
  EXPECT_EQ(first, again);
  EXPECT_EQ(other.string(), IdOf(bump.get()));
  UTF8String text;
  ASSERT_TRUE(serializer->writeToString(text, 0));
  // The material and its two bitmaps, the bump bitmap once although added too.
  EXPECT_EQ(text.string().rfind("assets 3\n", 0), 0u);
}

// Packed names come from the files' own names, made plain and unique.
TEST(Serializer, PackedNamesArePlainAndUnique) {
  testsupport::TempDir folder;
  struct Case {
    const char* file;
    const char* uri;
    bool windowsCanName;  // no reserved device name, no trailing dot
  };
  // Characters outside the plain set become "_" byte by byte: the two UTF-8 bytes of the u umlaut
  // give "Gr__n.png", and a space followed by a bracket gives "__". Dots at either end are
  // dropped, and where nothing is left the name is "file". A device name gets "file" in front. A
  // name already taken gets a number before its extension, so the third oak.png is "oak-3.png".
  // The order of the rows therefore matters.
  const Case table[] = {
      {"a/oak.png", "oak.png", true},
      {"b/oak.png", "oak-2.png", true},
      {"c/oak.png", "oak-3.png", true},
      {"oak wood (1).png", "oak_wood__1_.png", true},
      {".hidden.png", "hidden.png", true},
      {"con.png", "filecon.png", false},
      {"trailing.", "trailing", false},
      {"...", "file", false},
      {"d/...", "file-2", false},
      {"noextension", "noextension", true},
      {"Gr\xc3\xbcn.png", "Gr__n.png", true},
  };
#if defined(_WIN32)
  const bool onWindows = true;
#else
  const bool onWindows = false;
#endif
  std::vector<Case> cases;
  // Leaving rows out keeps the order of the others, and the rows left out share no name with those
  // that stay, so the numbers expected behind repeated names are right on each platform.
  for (const Case& c : table) {
    if (c.windowsCanName || !onWindows) cases.push_back(c);
  }
  std::vector<std::string> paths;
  // Each file holds its own relative name as content, so reading an extracted copy tells which
  // source it came from, also among the three called oak.png.
  for (const Case& c : cases) paths.push_back(folder.write(c.file, c.file));
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .uri("unifiedbitmap_Bitmap", paths, assets::kFlagFilePath)
                         .uri("again", {paths[0]}, assets::kFlagFilePath)
                         .build());
  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(bitmap.get(), id));
  const std::string blob = Serialize(*serializer);
  TestStream stream(blob);
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  auto* uris = dynamic_cast<assets::IUriValue*>(read->findProperty(UTF8String("unifiedbitmap_Bitmap"))->getValue());
  ASSERT_NE(uris, nullptr);
  // Value i of the property was made from paths[i] and so from cases[i]; the check relies on the
  // values keeping their order.
  for (unsigned int i = 0; i < cases.size(); ++i) {
    UTF8String uri, path;
    uris->getUri(uri, i);
    EXPECT_EQ(uri.string(), PackedUri(blob, cases[i].uri)) << cases[i].file;
    ASSERT_TRUE(deserializer->extractFile(path, uri, UTF8String(folder.file("out")), 0)) << cases[i].file;
    EXPECT_EQ(testsupport::ReadFile(path.string()), cases[i].file);
    // The file keeps the packed name readable, with the hash of the whole
    // URI before its extension.
    const std::string name = cases[i].uri;
    const std::string file = boost::filesystem::path(path.string()).filename().string();
    const std::size_t dot = name.rfind('.');
    // For a name without a dot, rfind answers npos; substr then takes the whole name as the stem
    // and the extension is empty.
    const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
    EXPECT_EQ(file.substr(0, stem.size() + 1), stem + "~") << file;
    // The 33 are the "~" and 32 characters of hash. "oak.png" becomes 3 + 33 + 4 = 40 characters
    // long, "noextension" 11 + 33 + 0 = 44.
    EXPECT_EQ(file.size(), stem.size() + 33 + extension.size()) << file;
    EXPECT_EQ(file.substr(file.size() - extension.size()), extension) << file;
  }
  // The same file named twice is packed once.
  auto* again = dynamic_cast<assets::IUriValue*>(read->findProperty(UTF8String("again"))->getValue());
  UTF8String uri;
  again->getUri(uri, 0);
  // The name without a number: a second copy of the first file would have been given a numbered
  // one.
  EXPECT_EQ(uri.string(), PackedUri(blob, "oak.png"));
  // Reached when all the checks above have run, so the skip just reports which rows were left out.
  if (cases.size() < std::size(table)) {
    GTEST_SKIP() << "file names that Windows cannot make (\"...\", \"con.png\", \"trailing.\") left out";
  }
}

// Packing thousands of tiny files would make a blob that the reader refuses
// as too costly to unpack: it is not written. Without packing, the same
// instance names its files and is written.
TEST(Serializer, PackingThatTheReaderWouldRefuseIsNotWritten) {
  testsupport::TempDir folder;
  std::vector<std::string> paths;
  // A hundred files of 8 bytes are 800 bytes in all, far less than the images that other tests
  // pack. It is the number of small files that counts here, not their total size.
  for (int i = 0; i < 100; ++i) paths.push_back(folder.write("tiny/" + std::to_string(i) + ".png", "12345678"));
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .uri("unifiedbitmap_Bitmap", paths, assets::kFlagFilePath)
                         .build());
  for (bool pack : {true, false}) {
    SerializerPtr serializer(host::CreateSerializer(Packing(pack)));
    UTF8String id;
    ASSERT_TRUE(serializer->addAsset(bitmap.get(), id));
    TestStream stream;
    stream.open();
    // The expected answer is the opposite of `pack`: false when the files are to be packed, true
    // when they are only named.
    EXPECT_EQ(serializer->write(&stream, 0), !pack) << pack;
  }
}

TEST(Serializer, EmptySerializerWritesAnEmptyBlob) {
  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  // A blob without assets is still a whole blob: the reader accepts it and does not take it for
  // garbage.
  EXPECT_TRUE(deserializer->read(&stream, nullptr));
  UTF8String text;
  EXPECT_TRUE(serializer->writeToString(text, 0));
  EXPECT_EQ(text.string(), "assets 0\n");
  // Without a stream the answer is false, not a crash.
  EXPECT_FALSE(serializer->write(nullptr, 0));
}

// Keywords and categories keep their translations; the instance keeps its
// version GUID.
TEST(Serializer, DefinitionTextsKeepTheirTranslations) {
  auto schema = std::make_shared<host::SchemaDefinition>("GenericSchema", "materialappearance");
  Owned<host::AssetDefinition> definition(host::AssetDefinition::Create("Oak", "woods", schema));
  // The first text is the one without a language, followed by pairs of language and translation.
  definition->addKeyword(host::LocalizedText{"wood", {{"de", "Holz"}, {"fr", "bois"}}});
  definition->addCategory(host::LocalizedText{"Natural", {{"de", "Natur"}}});
  Owned<host::Instance> instance(host::Instance::Create(nullptr, definition.get()));
  instance->setVersionGuid("4e1c5a52-0000-4000-8000-00000000000a");

  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(instance.get(), id));
  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Text([&](auto& t) { return read->getVersionGuid(t); }), "4e1c5a52-0000-4000-8000-00000000000a");
  Owned<const assets::IAssetDefinition> readDefinition(read->getAssetDefinition());
  ASSERT_NE(readDefinition, nullptr);
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getId(t); }), "Oak");
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getLibraryId(t); }), "woods");
  // French is asked for before German, the reverse of the order in which they were added, so an
  // answer by position would be found out. Asked for without a language, the keyword answers its
  // first text.
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getKeyword(0, t, UTF8String("fr")); }), "bois");
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getKeyword(0, t, UTF8String("de")); }), "Holz");
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getKeyword(0, t, UTF8String()); }), "wood");
  EXPECT_EQ(Text([&](auto& t) { return readDefinition->getCategory(0, t, UTF8String("de")); }), "Natur");
}

TEST(Serializer, TextFormShowsValuesAndConnections) {
  // Has no asset definition, so its part of the expected text lacks the "definition" line. The
  // version GUIDs are set by hand on both instances to make the text predictable.
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .withoutAssetDefinition()
                         .versionGuid("g2")
                         .uri("unifiedbitmap_Bitmap", {"maps/oak.png"}, assets::kFlagFilePath)
                         .build());
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                           .assetId("Generic")
                           .libraryId("system")
                           .versionGuid("g1")
                           .scalar("generic_glossiness", {0.5}, assets::kUnitCodeMeter)
                           .texture("generic_diffuse")
                           .connect(bitmap.get())
                           .build());
  // Packing is switched on, and still the text shows maps/oak.png under its own path.
  SerializerPtr serializer(host::CreateSerializer(Packing(true)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  UTF8String text;
  ASSERT_TRUE(serializer->writeToString(text, 0));
  // The instance ids are not known beforehand and are put in from the instances. The added
  // material comes first and what it connects to follows as an asset of its own, named by its id
  // in the "connection" line. Flags are written in hexadecimal, types and units in decimal.
  const std::string expected = "assets 2\n"
                               "asset \"" + IdOf(material.get()) + "\"\n"
                               "  schema \"GenericSchema\" type \"materialappearance\"\n"
                               "  definition \"Generic\" library \"system\"\n"
                               "  version \"g1\"\n"
                               "  property \"generic_glossiness\" type 7 flags 0x0\n"
                               "    scalars unit 8193 values 0.5\n"
                               "  property \"generic_diffuse\" type 9 flags 0x0 connected\n"
                               "    connection asset \"" + IdOf(bitmap.get()) + "\"\n"
                               "asset \"" + IdOf(bitmap.get()) + "\"\n"
                               "  schema \"UnifiedBitmapSchema\" type \"texture\"\n"
                               "  version \"g2\"\n"
                               "  property \"unifiedbitmap_Bitmap\" type 4 flags 0x1\n"
                               "    strings \"maps/oak.png\"\n";
  EXPECT_EQ(text.string(), expected);
}

TEST(Serializer, ConnectionCycleIsRefused) {
  InstancePtr first(InstanceBuilder("GenericSchema", "materialappearance").texture("next").build());
  InstancePtr second(InstanceBuilder("GenericSchema", "materialappearance").texture("next").connect(first.get()).build());
  // The link that closes the cycle can be made only now, when both instances exist; the builder
  // connects to instances that are already there.
  dynamic_cast<host::Instance*>(first.get())->property("next")->addConnection(second.get());

  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  UTF8String id, text;
  // Adding succeeds, because the connections are followed when the blob or the text is written.
  // That is where the cycle is refused.
  ASSERT_TRUE(serializer->addAsset(first.get(), id));
  TestStream stream;
  stream.open();
  EXPECT_FALSE(serializer->write(&stream, 0));
  // Nothing at all has reached the stream, so the cycle must be noticed before the first byte goes
  // out.
  EXPECT_TRUE(stream.bytes().empty());
  EXPECT_FALSE(serializer->writeToString(text, 0));
  serializer.reset();
  // The two instances hold references to each other, so neither count would come down to zero by
  // itself. Cutting the connections of one is enough: it lets go of the second, which in turn lets
  // go of the first.
  assets::testing::DisconnectAll(first.get());
}

// ---------------------------------------------------------------------------
// Connections to assets of other libraries.

MATCHER_P2(Describes, path, identifier, "") {
  // Null is tested first, so a request without a description is reported as not matching instead
  // of being dereferenced.
  return arg != nullptr && arg->path.string() == path && arg->identifier.string() == identifier;
}

class CrossLibrary : public ::testing::Test {
 protected:
  // Sets up a library that knows one asset. The path to an instance is findAsset, then getAsset on
  // the result, then instantiate. Any other asset id gets the mock's default, a null result.
  CrossLibrary() {
    ON_CALL(library, findAsset(testsupport::TextIs("UnifiedBitmap"))).WillByDefault(Return(&found));
    ON_CALL(found, isEmpty()).WillByDefault(Return(false));
    ON_CALL(found, getAsset()).WillByDefault(Invoke([this] {
      // The caller receives a reference that it will release, so one is added for it; otherwise
      // the fixture's own would be used up by the first lookup.
      bitmapAsset->addReference();
      return bitmapAsset.get();
    }));
    // Makes a real host instance from the definition, so what is resolved can be examined like any
    // other. The cast holds because the definitions handed out here are host ones.
    ON_CALL(library, instantiate(_)).WillByDefault(Invoke([](const assets::IAssetDefinition* asset) {
      return static_cast<assets::IAssetInstance*>(dynamic_cast<const host::AssetDefinition*>(asset)->instantiate());
    }));
    // A default that instances of this asset start with. The tests look for this property to see
    // that a resolved instance was made from the definition.
    bitmapAsset->addDefaultProperty(host::MakeUriProperty("unifiedbitmap_Bitmap", {"maps/wood.png"}));
  }

  NiceMock<testsupport::MockLibraryRequest> request;
  NiceMock<testsupport::MockAssetLibrary> library;
  NiceMock<testsupport::MockAssetLookupResult> found;
  Owned<host::AssetDefinition> bitmapAsset{host::AssetDefinition::Create(
      "UnifiedBitmap", "textures", std::make_shared<host::SchemaDefinition>("UnifiedBitmapSchema", "texture"))};
};

TEST_F(CrossLibrary, ReferenceStaysUnresolvedUntilTheRequestGivesTheLibrary) {
  // A bitmap of the "textures" library, connected but not written into the
  // blob; and a connection that was never resolved, with its library's path.
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                         .assetId("UnifiedBitmap")
                         .libraryId("textures")
                         .uri("unifiedbitmap_Bitmap", {"edited.png"})
                         .build());
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                           .texture("generic_diffuse")
                           .connect(bitmap.get())
                           .texture("generic_bump_map")
                           .build());
  // This connection names its library by path as well as by identifier, while the bitmap connected
  // above knows its library by identifier alone. The two requests expected further down differ in
  // just that.
  dynamic_cast<host::Instance*>(material.get())
      ->property("generic_bump_map")
      ->addUnresolvedConnection({"/libraries/textures.json", "textures", "UnifiedBitmap"});

  // With connected assets left out, the bitmap becomes a reference to its library and asset id.
  // Its edited.png is not carried along.
  SerializerPtr serializer(host::CreateSerializer(Packing(false, false)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  UTF8String text;
  ASSERT_TRUE(serializer->writeToString(text, 0));
  EXPECT_EQ(text.string().rfind("assets 1\n", 0), 0u);
  TestStream stream(Serialize(*serializer));
  // Ended before reading, so the reader has nothing but the stream to go by.
  serializer.reset();

  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, &request));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->hasUnresolvedReferences());
  // An open reference still counts as a connection, but there is no instance behind it yet.
  EXPECT_EQ(read->findProperty(UTF8String("generic_diffuse"))->getConnectedInstance(0), nullptr);

  // Without the library nothing changes.
  NiceMock<testsupport::MockLibraryRequest> empty;
  // A request of its own stands for the missing library. What fails through the request given to
  // read() is remembered by the deserializer, so failing with `request` here could spoil the
  // successful attempt below.
  EXPECT_FALSE(read->resolveReferences(&empty));
  EXPECT_TRUE(read->hasUnresolvedReferences());

  // Asked for by identifier alone, since no open library supplied a path when the blob was
  // written. WillRepeatedly leaves the number of requests open; what counts is that both
  // descriptions lead to the library.
  EXPECT_CALL(request, requestLibrary(Describes("", "textures"))).WillRepeatedly(Return(&library));
  EXPECT_CALL(request, requestLibrary(Describes("/libraries/textures.json", "textures")))
      .WillRepeatedly(Return(&library));
  // One lookup for each of the two connections, and each result has to be given back to the
  // library it came from.
  EXPECT_CALL(library, releaseResult(&found)).Times(2);
  EXPECT_TRUE(read->resolveReferences(&request));
  EXPECT_FALSE(read->hasUnresolvedReferences());
  for (const char* name : {"generic_diffuse", "generic_bump_map"}) {
    InstancePtr resolved(read->findProperty(UTF8String(name))->getConnectedInstance(0));
    ASSERT_NE(resolved, nullptr) << name;
    EXPECT_NE(resolved->findProperty(UTF8String("unifiedbitmap_Bitmap")), nullptr) << name;
  }
}

// A library that the manager has open gives its path to the reference.
TEST_F(CrossLibrary, ReferenceCarriesThePathOfALibraryTheManagerHasOpen) {
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  // The serializer finds the library by the identifier in the bitmap's definition and asks it for
  // its path. The override must therefore be in place before Serialize runs.
  ON_CALL(manager, findLibrary(testsupport::TextIs("textures"))).WillByDefault(Return(&library));
  ON_CALL(library, getPath(_)).WillByDefault(testsupport::FillText<0>("/libraries/textures.json"));
  assets::testing::ScopedManagerOverride useManager(&manager);

  InstancePtr bitmap(
      InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("UnifiedBitmap").libraryId("textures").build());
  InstancePtr material(
      InstanceBuilder("GenericSchema", "materialappearance").texture("generic_diffuse").connect(bitmap.get()).build());
  SerializerPtr serializer(host::CreateSerializer(Packing(false, false)));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(material.get(), id));
  TestStream stream(Serialize(*serializer));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, &request));
  InstancePtr read(deserializer->getAsset(id));
  ASSERT_NE(read, nullptr);

  // Once requestLibrary has an expectation, a call that does not match it fails the test. A
  // reference that had lost its path would thus be caught, as would a second request for the same
  // library.
  EXPECT_CALL(request, requestLibrary(Describes("/libraries/textures.json", "textures"))).WillOnce(Return(&library));
  EXPECT_TRUE(read->resolveReferences(&request));
}

}  // namespace
}  // namespace hostserialtest
