// The exported JSON entry when memory runs out at each allocation in turn:
// whatever allocation fails, the caller's outputs stay as they were and no
// host object is left behind.
//
// Its own executable, since it replaces the global operator new
// (support/AllocationBudget.h).
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"
#include "support/AllocationBudget.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using testsupport::AllocationBudget;

class OneTexture : public IMaterialTextureIdToIAssetInstanceMap {
 public:
  explicit OneTexture(assets::IAssetInstance* texture) : texture_(texture) {}
  assets::IAssetInstance* Lookup(const UTF8String& id) const override {
    return std::string(id.Value()) == "wood-id" ? texture_ : nullptr;
  }

 private:
  assets::IAssetInstance* texture_;
};

TEST(OutOfMemory, TheExportLeavesTheOutputsAndLeaksNothing) {
  InstancePtr wood(InstanceBuilder("UnifiedBitmapSchema", "texture")
                       .assetId("wood")
                       .uri("unifiedbitmap_Bitmap", {"maps/wood.png"}, assets::kFlagFilePath)
                       .build());
  OneTexture map(wood.get());
  RenderStyle style;
  style.SetDiffuseColor(Color(1.0, 0.5, 0.0, 1.0));
  style.SetDiffuseTexture("wood-id");

  const long live = assets::testing::LiveObjectCount();
  UTF8String json;
  std::vector<FileReference> files;
  bool written = false;
  int failures = 0;
  for (long budget = 0; !written && budget < 100000; ++budget) {
    json = UTF8String("before");
    files.assign(1, FileReference("/a.png", "a.png", false));
    try {
      AllocationBudget limit(budget);
      written = VelmarUtil::RenderStyleWithMaterialToJSON(&style, &map, json, files);
    } catch (const std::bad_alloc&) {
      ++failures;
      ASSERT_STREQ(json.Value(), "before") << "budget " << budget;
      ASSERT_EQ(files.size(), 1u) << "budget " << budget;
    }
    ASSERT_EQ(assets::testing::LiveObjectCount(), live) << "budget " << budget;
  }
  EXPECT_TRUE(written);
  EXPECT_GT(failures, 0);
  EXPECT_EQ(std::string(json.Value()).substr(0, 2), "{\n");
  EXPECT_EQ(files.size(), 2u);
}

}  // namespace
}  // namespace Norva
