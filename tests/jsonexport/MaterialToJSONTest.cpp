// The export of a material instance the caller already has: the same
// document as the render-style route, and the instance stays the caller's.

#include <string>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"
#include "support/MockAssetApi.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;
using ManagerOverride = assets::testing::ScopedManagerOverride;

// Answers null for any id. The style converted with it sets no texture, so the map only has to
// fill the parameter.
class NoTextures : public IMaterialTextureIdToIAssetInstanceMap {
 public:
  assets::IAssetInstance* Lookup(const UTF8String&) const override { return nullptr; }
};

TEST(MaterialToJSONTest, WritesTheWholeGraphAndAppendsItsFiles) {
  AllSectionsMaterial fixture;
  // Counted before the export and compared at the end: an export that released the caller's
  // instance, or kept a reference to it, would change the number.
  const long references = assets::testing::ReferenceCount(fixture.material.get());
  UTF8String json("old text");
  std::vector<FileReference> files{FileReference("/kept.png", "kept.png", false)};
  ASSERT_TRUE(VelmarUtil::MaterialToJSON(fixture.material.get(), json, files));
  EXPECT_EQ(std::string(json.Value()), Golden("all_sections.json"));
  // The text is replaced but the list is appended to, so the caller's entry stays first. The
  // absolute path appears as both full path and URI; the relative one, resolved to no file, has an
  // empty full path.
  EXPECT_EQ(References(files), (std::vector<Reference>{{"/kept.png", "kept.png", false},
                                                       {"C:\\tex\\bump.png", "C:\\tex\\bump.png", true},
                                                       {"", "maps/wood.png", false}}));
  EXPECT_EQ(references, assets::testing::ReferenceCount(fixture.material.get()));
}

TEST(MaterialToJSONTest, GivesTheRenderStyleRoutesBytesForTheConvertedStyle) {
  RenderStyle style;
  style.SetDiffuseColor(Color(1.0, 0.5, 0.0, 1.0));
  style.SetTransparency(0.25);
  style.SetShininess(0.6);
  NoTextures map;
  // The test owns the converted instance and lends the export a raw pointer. Colour, transparency
  // and shininess equal those of the render-style fixture, and both tests compare with
  // plain_style.json, which ties the two routes together.
  InstancePtr converted(CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &map));
  ASSERT_NE(nullptr, converted);
  UTF8String json;
  std::vector<FileReference> files;
  ASSERT_TRUE(VelmarUtil::MaterialToJSON(converted.get(), json, files));
  EXPECT_EQ(std::string(json.Value()), Golden("plain_style.json"));
}

TEST(MaterialToJSONTest, RefusesWhatItCannotWriteWithoutTouchingTheOutputs) {
  AllSectionsMaterial fixture;
  NiceMock<testsupport::MockAssetLibraryManager> unknowingManager;
  ON_CALL(unknowingManager, findLibrary(_)).WillByDefault(Return(nullptr));
  const struct {
    const char* label;
    const assets::IAssetInstance* material;
    // Needed because a null `manager` is ambiguous: the first row leaves the usual manager in
    // place, while the second installs null as the manager.
    bool replaceManager;
    assets::IAssetLibraryManager* manager;
  } kCases[] = {
      {"null material", nullptr, false, nullptr},
      {"no manager", fixture.material.get(), true, nullptr},
      {"library unknown to the manager", fixture.material.get(), true, &unknowingManager},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // Lives for one row only, so a replaced manager does not reach the next row.
    std::unique_ptr<ManagerOverride> override;
    if (c.replaceManager) override.reset(new ManagerOverride(c.manager));
    UTF8String json("before");
    std::vector<FileReference> files{FileReference("/a.png", "a.png", false)};
    EXPECT_FALSE(VelmarUtil::MaterialToJSON(c.material, json, files));
    EXPECT_STREQ("before", json.Value());
    EXPECT_EQ(References(files), (std::vector<Reference>{{"/a.png", "a.png", false}}));
  }
}

}  // namespace
}  // namespace Norva
