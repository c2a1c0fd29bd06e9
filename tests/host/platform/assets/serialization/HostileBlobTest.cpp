// Truncated and corrupted blobs through the whole deserializer: read answers
// false or gives instances and files that can be used and released; nothing
// crashes, nothing leaks (the test main counts live host objects; the
// sanitizer build checks memory).
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/Model.h"
#include "assets/serialization/Serialization.h"
#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
using assets::testing::InstanceBuilder;
using corvane::platform::core::string::UTF8String;

class HostileBlob : public ::testing::Test {
 protected:
  // Builds one blob that reaches many branches of the reader: several property types, two
  // connected assets, a packed file and a reference left unresolved. The tests then spoil copies
  // of it, so what is not put in here is not exercised.
  HostileBlob() {
    const std::string image = folder.write("wood.png", std::string("\x89PNG\r\n\x1a\n-wood-image-bytes", 25));
    InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                           .uri("unifiedbitmap_Bitmap", {image}, assets::kFlagFilePath)
                           .scalar("texture_RealWorldScaleX", {1.5}, assets::kUnitCodeCentimeter)
                           .build());
    InstancePtr library(InstanceBuilder("UnifiedBitmapSchema", "texture").assetId("Bump").libraryId("lib").build());
    InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                             .keyword("generic")
                             .text("common_Name", {"Wood"})
                             .boolean("generic_is_metal", {false})
                             .choiceList("generic_mode", {"a", "b"}, {1})
                             .color("generic_diffuse", {{0.5, 0.4, 0.3, 1.0}})
                             .connect(bitmap.get())
                             .texture("generic_bump_map")
                             .connect(library.get())
                             .build());
    // The cast is needed to reach property and addUnresolvedConnection on the host's own class.
    // This entry gives Exercise something to resolve.
    dynamic_cast<host::Instance*>(material.get())
        ->property("generic_bump_map")
        ->addUnresolvedConnection({"/libraries/lib.json", "lib", "Bump"});

    assets::IAssetSerializer::Options options;
    options.packReferencedFiles = 1;
    SerializerPtr serializer(host::CreateSerializer(options));
    UTF8String id;
    EXPECT_TRUE(serializer->addAsset(material.get(), id));
    // Only the material is added by hand; the ids of the two connected assets are taken from the
    // instances themselves.
    ids = {id.string(), Text(bitmap.get()), Text(library.get())};
    TestStream stream;
    stream.open();
    EXPECT_TRUE(serializer->write(&stream, 0));
    blob = stream.bytes();
    // Packed URIs carry the blob's token: "zem:?asset=/<token>/wood.png".
    const std::size_t at = blob.find("zem:?asset=/");
    EXPECT_NE(at, std::string::npos);
    // The prefix "zem:?asset=/" is 12 characters, and 17 more cover a token of 16 and the slash
    // after it. The guard matters because substr throws when its start lies past the end, as npos
    // does.
    if (at != std::string::npos) packedUri = blob.substr(at, 12 + 17) + "wood.png";
  }

  static std::string Text(const assets::IAssetInstance* instance) {
    UTF8String id;
    instance->getInstanceId(id);
    return id.string();
  }

  // Reads a blob and uses whatever it gives; answers what read answered.
  bool Exercise(const std::string& bytes) {
    TestStream stream(bytes);
    DeserializerPtr deserializer(host::CreateDeserializer());
    if (!deserializer->read(&stream, &request)) return false;
    for (const std::string& id : ids) {
      InstancePtr instance(deserializer->getAsset(UTF8String(id)));
      if (instance != nullptr && instance->hasUnresolvedReferences()) instance->resolveReferences(&request);
    }
    UTF8String path;
    if (deserializer->extractFile(path, UTF8String(packedUri), UTF8String(out), 0)) {
      // Even when a spoiled blob yields a file, it must lie directly in the output folder.
      EXPECT_EQ(boost::filesystem::path(path.string()).parent_path(), boost::filesystem::path(out));
      extracted = path.string();
    }
    return true;
  }

  // Has to stay ahead of out, whose initializer calls it.
  testsupport::TempDir folder;
  std::string out = folder.file("out");
  ::testing::NiceMock<testsupport::MockLibraryRequest> request;  // answers no library
  std::vector<std::string> ids;
  std::string blob;
  std::string packedUri;
  // Keeps its former value when a later extraction fails.
  std::string extracted;  // the last file extracted
};

// Guards the other tests: if the intact blob were refused, or packedUri were cut out wrongly,
// their refusals would say nothing about the damage.
TEST_F(HostileBlob, TheIntactBlobReadsBack) {
  ASSERT_FALSE(blob.empty());
  EXPECT_TRUE(Exercise(blob));
  EXPECT_EQ(testsupport::ReadFile(extracted),
            std::string("\x89PNG\r\n\x1a\n-wood-image-bytes", 25));
}

// Runs from the empty blob to one that lacks only its last byte. All must be refused by read
// itself, so a cut within the packed bytes may not wait for extraction to be noticed.
TEST_F(HostileBlob, EveryPrefixIsRefused) {
  for (std::size_t length = 0; length < blob.size(); ++length) {
    EXPECT_FALSE(Exercise(blob.substr(0, length))) << "prefix of " << length << " bytes";
  }
}

TEST_F(HostileBlob, FlippedBytesNeverCrashOrLeak) {
  // A fixed seed, so that a failing round comes back on the next run.
  std::mt19937 random(6u);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string flipped = blob;
    const int flips = 1 + static_cast<int>(random() % 4);
    // The mask is 1 to 255 and never 0, so each flip changes its byte, though two flips on one
    // byte can cancel out. Accepted and refused blobs are both fine here.
    for (int i = 0; i < flips; ++i) flipped[random() % flipped.size()] ^= static_cast<char>(1 + random() % 255);
    if (Exercise(flipped)) ++accepted;
  }
  // Flips inside texts, numbers and packed bytes leave a readable blob.
  EXPECT_GT(accepted, 0);
}

// Lengths and counts that claim far more than the blob holds.
TEST_F(HostileBlob, LengthsBeyondTheBlobAreRefused) {
  // Offsets count from the start of the blob: the version at 4, the index length in 8 bytes at 8,
  // and the library count in 4 bytes at 16. Empty bytes mark the case whose value depends on the
  // blob's size and is worked out in the loop.
  struct Case {
    const char* name;
    std::size_t offset;
    std::string bytes;
  };
  const Case cases[] = {
      {"index length of all ones", 8, std::string(8, '\xff')},
      {"index length one past the end", 8, std::string()},
      {"library count of all ones", 16, std::string(4, '\xff')},
      {"other version", 4, std::string("\x02\x00\x00\x00", 4)},
  };
  for (const Case& c : cases) {
    std::string spoiled = blob;
    if (c.bytes.empty()) {
      // The index starts after 16 bytes, so a blob of 1000 bytes has 984 left and the claim
      // becomes 985, the smallest length that does not fit. It is stored lowest byte first: D9,
      // 03, then six zeros.
      std::uint64_t length = blob.size() - 16 + 1;
      for (int i = 0; i < 8; ++i) spoiled[c.offset + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    } else {
      // Replaces as many bytes as it puts in, so the blob keeps its size and only the field
      // changes.
      spoiled.replace(c.offset, c.bytes.size(), c.bytes);
    }
    EXPECT_FALSE(Exercise(spoiled)) << c.name;
  }
  // A missing stream is answered with false as well, like a damaged blob.
  DeserializerPtr deserializer(host::CreateDeserializer());
  EXPECT_FALSE(deserializer->read(nullptr, nullptr));
}

}  // namespace
}  // namespace hostserialtest
