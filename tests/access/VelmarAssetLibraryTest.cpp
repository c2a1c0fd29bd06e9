// A library opened from its folder: its identifier, the ids it lists, new
// instances of its assets, why one could not be opened, and the texture
// folder that opening adds.

#include "norva/VelmarAssetLibrary.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetLibrary;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

using Owned = testsupport::Owned<assets::IAssetInstance>;

const char kLibrary[] = R"({"identifier": "woods", "assets": [
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance",
   "properties": [{"name": "generic_glossiness", "type": "scalar", "values": [0.25]}]},
  {"id": "oak-map", "schema": "UnifiedBitmapSchema", "type": "texture",
   "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["wood-maps/oak.png"], "flags": 1}]}
]})";

UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

double GlossinessOf(const assets::IAssetInstance* instance) {
  const assets::IProperty* property = instance->findProperty(PlatformUTF8String("generic_glossiness"));
  const auto* value = property != nullptr ? dynamic_cast<const assets::IScalarValue*>(property->getValue()) : nullptr;
  return value != nullptr ? value->getScalar(0) : -1.0;
}

class AssetLibraryTest : public ::testing::Test {
 protected:
  AssetLibraryTest() {
    folder_.write("woods/library.json", kLibrary);
    folder_.write("woods/wood-maps/oak.png", "oak");
  }
  testsupport::TempDir folder_;
};

TEST_F(AssetLibraryTest, ListsAndInstantiatesItsAssets) {
  for (const char* path : {"woods", "woods/library.json"}) {
    SCOPED_TRACE(path);
    Owned oak;
    {
      VelmarAssetLibrary library(PathOf(folder_.file(path)));
      ASSERT_TRUE(library.IsOpen());
      EXPECT_STREQ("woods", library.Identifier().Value());
      EXPECT_TRUE(library.Error().message.IsEmpty());
      IdSet ids;
      ids.AddWithUniquenessCheck("kept");
      ASSERT_TRUE(library.AssetIds(ids));
      ASSERT_EQ(3u, ids.Size());
      EXPECT_STREQ("kept", ids.At(0).Value());
      EXPECT_STREQ("oak", ids.At(1).Value());
      EXPECT_STREQ("oak-map", ids.At(2).Value());

      oak.reset(library.Instantiate("oak"));
      EXPECT_EQ(nullptr, library.Instantiate("pine"));
      EXPECT_EQ(nullptr, library.Instantiate(""));
    }
    // The instance outlives the library's open.
    ASSERT_NE(nullptr, oak);
    EXPECT_EQ(0.25, GlossinessOf(oak.get()));
  }
}

TEST_F(AssetLibraryTest, OneThatCannotBeOpenedSaysWhereAndAnswersNothing) {
  folder_.write("broken/library.json", "{\"identifier\": ");
  folder_.write("empty/readme.txt", "no library here");
  for (const char* path : {"missing", "empty", "broken", ""}) {
    SCOPED_TRACE(path);
    const std::string given = *path != '\0' ? folder_.file(path) : std::string();
    VelmarAssetLibrary library(PathOf(given));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(given, library.Error().file.Value());
    EXPECT_FALSE(library.Error().message.IsEmpty());
    EXPECT_TRUE(library.Identifier().IsEmpty());
    IdSet ids;
    EXPECT_FALSE(library.AssetIds(ids));
    EXPECT_EQ(0u, ids.Size());
    EXPECT_EQ(nullptr, library.Instantiate("oak"));
  }
}

// Relative file paths of the library's assets resolve through the manager's
// settings once the library was opened.
TEST_F(AssetLibraryTest, OpeningMakesItsRelativeFilePathsResolve) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(nullptr, manager);
  PlatformUTF8String found;
  EXPECT_FALSE(manager->getSettings()->resolveFilePath(PlatformUTF8String("wood-maps/oak.png"), found));
  VelmarAssetLibrary library(PathOf(folder_.file("woods")));
  ASSERT_TRUE(library.IsOpen());
  ASSERT_TRUE(manager->getSettings()->resolveFilePath(PlatformUTF8String("wood-maps/oak.png"), found));
  EXPECT_EQ("oak", testsupport::ReadFile(found.string()));
}

class FakeManagerLibraryTest : public ::testing::Test {
 protected:
  FakeManagerLibraryTest() : override_(&manager) {
    ON_CALL(manager, initialize()).WillByDefault(Return(true));
  }
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockAssetLibrary> library;

 private:
  assets::testing::ScopedManagerOverride override_;
};

TEST_F(FakeManagerLibraryTest, TheOpenIsClosedOnceAndSettingsAreOptional) {
  EXPECT_CALL(manager, openLibrary(testsupport::TextIs("/libraries/woods"))).WillOnce(Return(&library));
  EXPECT_CALL(manager, getSettings()).WillOnce(Return(nullptr));
  EXPECT_CALL(manager, closeLibrary(&library)).Times(1);
  VelmarAssetLibrary opened(PathOf("/libraries/woods"));
  EXPECT_TRUE(opened.IsOpen());
}

TEST_F(FakeManagerLibraryTest, ARefusedOpenClosesNothing) {
  EXPECT_CALL(manager, openLibrary(_)).WillOnce(Return(nullptr));
  EXPECT_CALL(manager, closeLibrary(_)).Times(0);
  VelmarAssetLibrary refused(PathOf("/libraries/woods"));
  EXPECT_FALSE(refused.IsOpen());
  EXPECT_STREQ("/libraries/woods", refused.Error().file.Value());
}

TEST(AssetLibraryWithoutManagerTest, NothingIsOpened) {
  assets::testing::ScopedManagerOverride none(nullptr);
  VelmarAssetLibrary library(PathOf("/libraries/woods"));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_FALSE(library.Error().message.IsEmpty());
}

TEST(AssetLibraryLayoutTest, TheExportedClassIsOnePointerWide) {
  EXPECT_EQ(sizeof(void*), sizeof(VelmarAssetLibrary));
}

}  // namespace
