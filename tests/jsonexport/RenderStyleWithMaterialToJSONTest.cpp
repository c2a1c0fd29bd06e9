/*
 * Exports a render style to JSON text and a list of referenced files. The fixture holds the style,
 * the texture map and both outputs; tests adjust them, run the export and compare the text with a
 * golden file or the list with expected references. They cover textures from the map, sharing,
 * resolving against a texture folder, and repeated runs. Failing calls must return false and leave
 * both outputs as they were. The map holds plain pointers, so the test's own InstancePtr objects
 * must live until the export has returned.
 */
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using assets::testing::ReferenceCount;
using ManagerOverride = assets::testing::ScopedManagerOverride;

// Stores the pointers without taking references, so the reference counts compared in the tests are
// not affected by the map.
class TextureMap : public IMaterialTextureIdToIAssetInstanceMap {
 public:
  // Adding an id again replaces its earlier texture.
  void Add(const std::string& id, assets::IAssetInstance* texture) { textures_[id] = texture; }
  assets::IAssetInstance* Lookup(const UTF8String& id) const override {
    // Uses find rather than the index operator, which would insert a null entry and cannot be
    // called in a const method.
    auto found = textures_.find(id.Value());
    return found == textures_.end() ? nullptr : found->second;
  }

 private:
  std::map<std::string, assets::IAssetInstance*> textures_;
};

// A bitmap of the test's own naming `path`.
assets::IAssetInstance* Bitmap(const std::string& assetId, const std::string& path,
                               unsigned int flags = assets::kFlagFilePath) {
  // The caller receives a new instance and has to own it; the tests put it into an InstancePtr at
  // once.
  return InstanceBuilder("UnifiedBitmapSchema", "texture")
      .assetId(assetId)
      .uri("unifiedbitmap_Bitmap", {path}, flags)
      .build();
}

class RenderStyleWithMaterialToJSONTest : public ::testing::Test {
 protected:
  // The golden files depend on these numbers, and plain_style.json is also compared in the test of
  // the material route, which sets the same three values.
  RenderStyleWithMaterialToJSONTest() {
    style_.SetDiffuseColor(Color(1.0, 0.5, 0.0, 1.0));
    style_.SetTransparency(0.25);
    style_.SetShininess(0.6);
  }

  // Passes the outputs on without clearing them, so tests can preset them and see what the export
  // replaces, appends or leaves.
  bool Export() { return VelmarUtil::RenderStyleWithMaterialToJSON(&style_, &map_, json_, files_); }

  RenderStyle style_;
  TextureMap map_;
  UTF8String json_;
  std::vector<FileReference> files_;
};

TEST_F(RenderStyleWithMaterialToJSONTest, WritesThePlainConvertedStyle) {
  ASSERT_TRUE(Export());
  EXPECT_EQ(std::string(json_.Value()), Golden("plain_style.json"));
  EXPECT_TRUE(files_.empty());
}

TEST_F(RenderStyleWithMaterialToJSONTest, WritesTheTexturesThatTheMapGives) {
  InstancePtr wood(Bitmap("wood", "maps/wood.png"));
  InstancePtr bump(Bitmap("bump", "/textures/bump.png", assets::kFlagFilePathAlternate));
  style_.SetDiffuseTexture("diffuse-id");
  style_.SetBumpMap("bump-id");
  map_.Add("diffuse-id", wood.get());
  map_.Add("bump-id", bump.get());
  // Taken while only the test holds the texture, as the map adds no reference.
  long woodReferences = ReferenceCount(wood.get());

  ASSERT_TRUE(Export());

  EXPECT_EQ(std::string(json_.Value()), Golden("textured_style.json"));
  // The bump file comes before the diffuse file although the diffuse texture was set first. The
  // absolute path is its own full path, while the relative one stays unresolved with an empty full
  // path.
  EXPECT_EQ(References(files_),
            (std::vector<Reference>{{"/textures/bump.png", "/textures/bump.png", true}, {"", "maps/wood.png", false}}));
  // The converted material and every reference the export took are gone.
  EXPECT_EQ(ReferenceCount(wood.get()), woodReferences);
}

TEST_F(RenderStyleWithMaterialToJSONTest, WritesATextureSharedByTwoPropertiesOnce) {
  InstancePtr wood(Bitmap("wood", "maps/wood.png"));
  style_.SetDiffuseTexture("wood-id");
  style_.SetBumpMap("wood-id");
  map_.Add("wood-id", wood.get());

  ASSERT_TRUE(Export());

  EXPECT_EQ(std::string(json_.Value()), Golden("shared_texture.json"));
  // Two properties use the texture, yet its file is listed once.
  EXPECT_EQ(References(files_), (std::vector<Reference>{{"", "maps/wood.png", false}}));
}

TEST_F(RenderStyleWithMaterialToJSONTest, AppendsResolvedFilesAfterTheCallersAndReplacesTheText) {
  testsupport::TempDir folder;
  // The file must exist below the added folder before the export runs; that is how the relative
  // name gets a full path, unlike maps/wood.png in the tests above.
  folder.write("maps/oak.png", "png");
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(manager, nullptr);
  // The folder stays in the process's search list; once removed it simply
  // holds nothing for later tests.
  manager->getSettings()->addTextureFolder(PlatformString(folder.path().string()));
  // Two materials naming one relative file.
  InstancePtr oak(Bitmap("oak", "maps/oak.png"));
  // A second instance with another asset id but the same path, so the single entry expected below
  // shows that files are merged by reference and not by texture instance.
  InstancePtr oakAgain(Bitmap("oak-bump", "maps/oak.png"));
  style_.SetDiffuseTexture("diffuse-id");
  style_.SetBumpMap("bump-id");
  map_.Add("diffuse-id", oak.get());
  map_.Add("bump-id", oakAgain.get());
  json_ = UTF8String("old text");
  files_.emplace_back("E:\\kept.png", "kept.png", false);

  ASSERT_TRUE(Export());

  EXPECT_EQ(std::string(json_.Value()).substr(0, 2), "{\n");
  EXPECT_EQ(References(files_), (std::vector<Reference>{{"E:\\kept.png", "kept.png", false},
                                                        {folder.file("maps/oak.png"), "maps/oak.png", false}}));
}

TEST_F(RenderStyleWithMaterialToJSONTest, RefusesMissingArgumentsWithoutTouchingTheOutputs) {
  const struct {
    const IRenderStyle* style;
    const IMaterialTextureIdToIAssetInstanceMap* map;
  } cases[] = {{nullptr, &map_}, {&style_, nullptr}, {nullptr, nullptr}};
  // Set once before the loop: since a refused call changes nothing, each row finds the same
  // contents as the first.
  json_ = UTF8String("before");
  files_.emplace_back("/a.png", "a.png", false);
  for (const auto& c : cases) {
    EXPECT_FALSE(VelmarUtil::RenderStyleWithMaterialToJSON(c.style, c.map, json_, files_));
    EXPECT_STREQ(json_.Value(), "before");
    EXPECT_EQ(References(files_), (std::vector<Reference>{{"/a.png", "a.png", false}}));
  }
}

// The material is converted, but its document cannot be written: that is a
// failure, not an empty document.
TEST_F(RenderStyleWithMaterialToJSONTest, FailsWhenTheRootMaterialCannotBeWritten) {
  // Only findLibrary matters here; NiceMock keeps other calls on the mock from printing warnings.
  NiceMock<testsupport::MockAssetLibraryManager> unknowingManager;
  ON_CALL(unknowingManager, findLibrary(_)).WillByDefault(Return(nullptr));
  struct Case {
    const char* label;
    assets::IAssetLibraryManager* manager;
  };
  const Case cases[] = {{"no manager", nullptr}, {"library unknown to the manager", &unknowingManager}};
  for (const Case& c : cases) {
    json_ = UTF8String("before");
    files_.assign(1, FileReference("/a.png", "a.png", false));
    // Installed for one row and removed at the end of the loop body. Null is a real value here,
    // meaning that there is no manager.
    ManagerOverride override(c.manager);
    EXPECT_FALSE(Export()) << c.label;
    EXPECT_STREQ(json_.Value(), "before") << c.label;
    EXPECT_EQ(References(files_), (std::vector<Reference>{{"/a.png", "a.png", false}})) << c.label;
  }
}

TEST_F(RenderStyleWithMaterialToJSONTest, GivesTheSameBytesTwice) {
  ASSERT_TRUE(Export());
  // Copied, because the second export overwrites json_. That run starts with the first text still
  // in place, so equal bytes also show that the text is replaced and not extended.
  std::string first = json_.Value();
  ASSERT_TRUE(Export());
  EXPECT_EQ(std::string(json_.Value()), first);
}

}  // namespace
}  // namespace Norva
