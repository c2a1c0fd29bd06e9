// The same workers with nothing of the system library open yet: its first
// use comes from eight threads at once. Built with a test main that does
// not open the library first; the holder then keeps its manager reference
// and library for the rest of the process, so this test checks the host's
// balance itself, counting what the holder may keep.

#include <gtest/gtest.h>

#include "ThreadWorkload.h"
#include "assets/Library.h"
#include "assets/Manager.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarUtil.h"

namespace {

namespace assets = corvane::platform::assets;
using threadtest::RoundResult;

constexpr int kWorkers = 8;

// The live host objects that an open system library holds by itself.
long SystemLibraryObjects() {
  const long before = assets::testing::LiveObjectCount();
  auto library = assets::host::Library::Open(assets::host::DefaultSystemLibraryDirectory());
  EXPECT_NE(library, nullptr);
  return assets::testing::LiveObjectCount() - before;
}

TEST(ColdStart, FirstUseOfTheSystemLibraryFromManyThreadsAtOnce) {
  assets::host::Manager& manager = assets::host::Manager::Process();
  const long liveBefore = assets::testing::LiveObjectCount();
  const long libraryObjects = SystemLibraryObjects();
  {
    threadtest::Workload workload(kWorkers);
    ASSERT_EQ(manager.openLibraryCount(), 0u) << "the system library must not be open before the workers start";
    ASSERT_EQ(manager.referenceCount(), 0);

    const std::vector<std::vector<RoundResult>> concurrent = threadtest::RunConcurrently(workload, 1);
    const std::vector<RoundResult> reference = threadtest::RunSequentially(workload);
    threadtest::ExpectSameAsAlone(workload, concurrent, reference);
  }

  // One holder, one manager reference, one open of one library: the first
  // uses that lost the race kept nothing.
  EXPECT_EQ(manager.referenceCount(), 1);
  ASSERT_EQ(manager.openLibraryCount(), 1u);
  const assets::IAssetLibrary* system = Norva::VelmarUtil::LoadSystemAssetLibrary();
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(manager.openCount(system), 1u);
  EXPECT_EQ(assets::testing::LiveObjectCount(), liveBefore + libraryObjects);
}

}  // namespace
