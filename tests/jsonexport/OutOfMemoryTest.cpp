// The exported JSON entry when memory runs out at each allocation in turn:
// whatever allocation fails, the caller's outputs stay as they were and no
// host object is left behind.
//
// Its own executable, since it replaces the global operator new: the
// replacement counts down the allocations a test allows and then refuses.
#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"

namespace {

// Below 0: no limit. Otherwise the allocations still allowed.
std::atomic<long> allowedAllocations{-1};

// Reached through a pointer the optimizer cannot see through, so that it
// does not take the replaced delete's free for a mismatch with new.
void (*volatile freeBlock)(void*) = std::free;

}  // namespace

void* operator new(std::size_t size) {
  long left = allowedAllocations.load();
  while (left >= 0) {
    if (left == 0) throw std::bad_alloc();
    if (allowedAllocations.compare_exchange_weak(left, left - 1)) break;
  }
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* block) noexcept { freeBlock(block); }
void operator delete[](void* block) noexcept { freeBlock(block); }
void operator delete(void* block, std::size_t) noexcept { freeBlock(block); }
void operator delete[](void* block, std::size_t) noexcept { freeBlock(block); }

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers

// While alive, allocations beyond `budget` fail.
class AllocationBudget {
 public:
  explicit AllocationBudget(long budget) { allowedAllocations = budget; }
  ~AllocationBudget() { allowedAllocations = -1; }
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;
};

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
