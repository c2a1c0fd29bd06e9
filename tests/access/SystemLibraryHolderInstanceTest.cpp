// The scoped manager handle and the process-wide holder together on the real
// host.

#include <gtest/gtest.h>

#include "access/SystemLibraryHolder.h"
#include "assetapi/AssetLibraryManagerHandle.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"

namespace {

namespace assets = corvane::platform::assets;
using assets::testing::ScopedManagerOverride;

// The holder's library is read before the handles exist and again after both have ended, so the
// last comparison fails if ending a handle makes the holder answer another library.
TEST(AssetLibraryManagerHandleTest, HandlesNestWithoutTouchingTheHolder) {
  assets::IAssetLibrary* library = Norva::SystemLibraryHolder::Instance().SystemLibrary();
  {
    Norva::AssetLibraryManagerHandle outer;
    Norva::AssetLibraryManagerHandle inner;
    // Asserted non-null first, because two null managers would compare equal on the next line and
    // prove nothing.
    ASSERT_NE(outer.manager, nullptr);
    EXPECT_EQ(outer.manager, inner.manager);
  }
  EXPECT_EQ(Norva::SystemLibraryHolder::Instance().SystemLibrary(), library);
}

TEST(SystemLibraryHolderInstanceTest, IsOneHolderThatKeepsItsManagerAndLibrary) {
  Norva::SystemLibraryHolder& holder = Norva::SystemLibraryHolder::Instance();
  EXPECT_EQ(&Norva::SystemLibraryHolder::Instance(), &holder);
  ASSERT_NE(holder.SystemLibrary(), nullptr);
  // The utility must answer the holder's own pointer and not a second open of the same library.
  EXPECT_EQ(Norva::VelmarUtil::LoadSystemAssetLibrary(), holder.SystemLibrary());

  // Initialized on first use: a manager that disappears later changes
  // nothing, and no assertion point is passed.
  Norva::AssertOption::ResetCallCount();
  // From here to the end of the test the platform answers no manager, so the library checked below
  // can only be one the holder already kept.
  ScopedManagerOverride none(nullptr);
  EXPECT_EQ(&Norva::SystemLibraryHolder::Instance(), &holder);
  EXPECT_NE(holder.SystemLibrary(), nullptr);
  EXPECT_EQ(Norva::AssertOption::CallCount(), 0u);
}

TEST(SystemLibraryHolderInstanceTest, DirectoryIsTheManagersOwn) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(manager, nullptr);
  corvane::platform::core::string::UTF8String directory;
  ASSERT_TRUE(manager->getSystemLibraryDirectory(directory));
  // The manager answers UTF-8 and the holder UTF-16, so the expected text is converted before
  // comparing.
  EXPECT_EQ(Norva::SystemLibraryHolder::Instance().SystemLibraryDirectory(),
            Norva::UTF16String(Norva::UTF8String(directory.string())));
}

}  // namespace
