// A fake asset library manager installed as the process-wide one for a test,
// counting initialize and release so that a test can show they pair up.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"

namespace assetiotest {

class FakeManagerTest : public ::testing::Test {
 protected:
  FakeManagerTest() : override_(&manager) {
    ON_CALL(manager, initialize()).WillByDefault([this] {
      ++initializeCount;
      return true;
    });
    ON_CALL(manager, release()).WillByDefault([this] { ++releaseCount; });
  }
  ~FakeManagerTest() override { EXPECT_EQ(initializeCount, releaseCount) << "manager references left behind"; }

  ::testing::NiceMock<testsupport::MockAssetLibraryManager> manager;
  int initializeCount = 0;
  int releaseCount = 0;

 private:
  corvane::platform::assets::testing::ScopedManagerOverride override_;
};

}  // namespace assetiotest
