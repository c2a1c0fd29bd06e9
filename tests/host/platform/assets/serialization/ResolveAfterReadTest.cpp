// Resolution of a deserializer's instances through the request given with
// the stream: what fails is remembered by that deserializer alone, for as
// long as it lives.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/serialization/BlobFormat.h"
#include "assets/serialization/Serialization.h"
#include "support/MockAssetApi.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
using corvane::platform::core::string::UTF8String;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

constexpr std::uint32_t kLeaves = 40;
constexpr std::uint32_t kRoots = 30;

host::AssetRecord Asset(const std::string& id) {
  host::AssetRecord asset;
  asset.id = id;
  asset.schemaName = "GenericSchema";
  asset.assetType = "materialappearance";
  return asset;
}

// A hub of kLeaves leaves, the last of which maps an asset of a library that
// the request does not give, shared by kRoots roots.
std::string HubBlob() {
  host::BlobIndex index;
  index.libraries.push_back({"/libraries/none.json", "none"});
  host::AssetRecord hub = Asset("hub");
  host::PropertyRecord leaves;
  leaves.name = "leaves";
  leaves.type = 12;
  for (std::uint32_t leaf = 0; leaf < kLeaves; ++leaf) {
    host::ConnectionRecord connection;
    connection.kind = host::ConnectionKind::kAsset;
    connection.target = 1 + leaf;
    leaves.connections.push_back(connection);
  }
  hub.properties.push_back(leaves);
  index.assets.push_back(hub);
  for (std::uint32_t leaf = 0; leaf < kLeaves; ++leaf) index.assets.push_back(Asset("leaf-" + std::to_string(leaf)));
  host::PropertyRecord map;
  map.name = "map";
  map.type = 9;
  host::ConnectionRecord plate;
  plate.kind = host::ConnectionKind::kLibrary;
  plate.target = 0;
  plate.assetId = "Plate";
  map.connections.push_back(plate);
  index.assets.back().properties.push_back(map);
  for (std::uint32_t root = 0; root < kRoots; ++root) {
    host::AssetRecord record = Asset("root-" + std::to_string(root));
    host::PropertyRecord toHub;
    toHub.name = "hub";
    toHub.type = 12;
    host::ConnectionRecord connection;
    connection.kind = host::ConnectionKind::kAsset;
    connection.target = 0;
    toHub.connections.push_back(connection);
    record.properties.push_back(toHub);
    index.assets.push_back(record);
  }
  return host::EncodeIndex(index, true);
}

// Resolves every root of `deserializer` through `request`; answers how
// many resolved.
int ResolveRoots(assets::IAssetDeserializer& deserializer, assets::ILibraryRequest* request) {
  int resolved = 0;
  for (std::uint32_t root = 0; root < kRoots; ++root) {
    InstancePtr instance(deserializer.getAsset(UTF8String(("root-" + std::to_string(root)).c_str())));
    EXPECT_NE(instance, nullptr) << root;
    if (instance == nullptr) continue;
    EXPECT_TRUE(instance->hasUnresolvedReferences()) << root;
    const bool done = instance->resolveReferences(request);
    EXPECT_NE(instance->hasUnresolvedReferences(), done) << root;
    if (done) ++resolved;
  }
  return resolved;
}

// Each deserializer asks once for the missing library however many roots
// share the hub that leads to it; one that ends leaves its instances to ask
// as any other; a request other than the stream's is asked as before.
TEST(ResolveAfterRead, AMissingLibraryIsAskedForOncePerDeserializer) {
  const std::string blob = HubBlob();
  TestStream firstStream(blob);
  TestStream secondStream(blob);
  NiceMock<testsupport::MockLibraryRequest> request;
  NiceMock<testsupport::MockLibraryRequest> other;
  DeserializerPtr first(host::CreateDeserializer());
  DeserializerPtr second(host::CreateDeserializer());
  ASSERT_TRUE(first->read(&firstStream, &request));
  ASSERT_TRUE(second->read(&secondStream, &request));

  EXPECT_CALL(request, requestLibrary(_)).Times(2).WillRepeatedly(Return(nullptr));
  EXPECT_EQ(ResolveRoots(*first, &request), 0);
  EXPECT_EQ(ResolveRoots(*second, &request), 0);
  // The leaves that do not lead to the library resolve.
  InstancePtr leaf(first->getAsset(UTF8String("leaf-0")));
  ASSERT_NE(leaf, nullptr);
  EXPECT_TRUE(leaf->resolveReferences(&request));
  ::testing::Mock::VerifyAndClearExpectations(&request);

  EXPECT_CALL(other, requestLibrary(_)).Times(kRoots).WillRepeatedly(Return(nullptr));
  EXPECT_EQ(ResolveRoots(*second, &other), 0);
  ::testing::Mock::VerifyAndClearExpectations(&other);

  InstancePtr kept(first->getAsset(UTF8String("root-0")));
  ASSERT_NE(kept, nullptr);
  first.reset();
  EXPECT_CALL(request, requestLibrary(_)).Times(1).WillOnce(Return(nullptr));
  EXPECT_FALSE(kept->resolveReferences(&request));
}

}  // namespace
}  // namespace hostserialtest
