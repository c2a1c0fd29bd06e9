// The scoped manager handle, with the manager replaced by a fake where its
// pairing of initialize() and release() shows.

#include "assetapi/AssetLibraryManagerHandle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"

namespace {

using ::testing::InSequence;
using ::testing::Return;
using ::testing::StrictMock;

namespace assets = corvane::platform::assets;
using assets::testing::ScopedManagerOverride;

TEST(AssetLibraryManagerHandleTest, PairsOneInitializeWithOneRelease) {
  StrictMock<testsupport::MockAssetLibraryManager> manager;
  ScopedManagerOverride use(&manager);
  InSequence order;
  EXPECT_CALL(manager, initialize()).WillOnce(Return(true));
  EXPECT_CALL(manager, release()).Times(1);
  Norva::AssetLibraryManagerHandle handle;
  EXPECT_EQ(handle.manager, &manager);
}

TEST(AssetLibraryManagerHandleTest, NoManagerMeansNoCalls) {
  ScopedManagerOverride use(nullptr);
  Norva::AssetLibraryManagerHandle handle;
  EXPECT_EQ(handle.manager, nullptr);
}

// A refused manager is not used, yet its initialize() is still paired with
// one release().
TEST(AssetLibraryManagerHandleTest, RefusedManagerIsNotHeldButReleasedOnce) {
  StrictMock<testsupport::MockAssetLibraryManager> manager;
  ScopedManagerOverride use(&manager);
  {
    InSequence order;
    EXPECT_CALL(manager, initialize()).WillOnce(Return(false));
    EXPECT_CALL(manager, release()).Times(1);
    Norva::AssetLibraryManagerHandle handle;
    EXPECT_EQ(handle.manager, nullptr);
  }
  ::testing::Mock::VerifyAndClearExpectations(&manager);
}

}  // namespace
