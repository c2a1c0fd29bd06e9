/*
 * Checks how a library request answers a descriptor: it asks the manager for a library with that
 * identifier, and only if there is none opens the path. Libraries it opened are remembered once
 * each and closed when the request is destroyed, while found ones are left alone. The manager is a
 * mock from the fixture, so opens and closes are checked as calls, and the expectations for the
 * closes have to stand before the request's scope ends.
 */
#include "assetio/VelmarAssetLibraryRequest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "support/MockAssetApi.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::VelmarAssetLibraryRequest;
using testsupport::MockAssetLibrary;
using testsupport::TextIs;
using ::testing::_;
using ::testing::Return;

// Path and identifier are kept distinct in the tests, so the matchers show which of them went to
// findLibrary and which to openLibrary.
assets::LibraryDescriptor Descriptor(const char* path, const char* identifier) {
  assets::LibraryDescriptor descriptor;
  descriptor.path = path;
  descriptor.identifier = identifier;
  return descriptor;
}

class LibraryRequestTest : public assetiotest::FakeManagerTest {
 protected:
  MockAssetLibrary first, second, known;
};

// Asking twice for a found library gives the same pointer and leaves the count of opened libraries
// at 0.
TEST_F(LibraryRequestTest, KnownLibrariesAreAnsweredAndNeverClosed) {
  EXPECT_CALL(manager, findLibrary(TextIs("known-id"))).WillRepeatedly(Return(&known));
  EXPECT_CALL(manager, openLibrary(_)).Times(0);
  EXPECT_CALL(manager, closeLibrary(_)).Times(0);
  VelmarAssetLibraryRequest request;
  const assets::LibraryDescriptor descriptor = Descriptor("/path/of/known", "known-id");
  EXPECT_EQ(&known, request.requestLibrary(&descriptor));
  EXPECT_EQ(&known, request.requestLibrary(&descriptor));
  EXPECT_EQ(0u, request.OpenedLibraryCount());
}

TEST_F(LibraryRequestTest, OpenedLibrariesAreClosedOnceWhenTheRequestEnds) {
  // The lookup keeps answering null even after "/first" was opened, which forces the second
  // request for it into a second open.
  EXPECT_CALL(manager, findLibrary(_)).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(manager, openLibrary(TextIs("/first"))).WillRepeatedly(Return(&first));
  {
    VelmarAssetLibraryRequest request;
    const assets::LibraryDescriptor one = Descriptor("/first", "first-id");
    const assets::LibraryDescriptor two = Descriptor("/second", "second-id");
    const assets::LibraryDescriptor none = Descriptor("/missing", "missing-id");
    EXPECT_EQ(&first, request.requestLibrary(&one));
    // Opened a second time: that open is given back at once, so the manager's
    // count of opens ends where it began.
    EXPECT_CALL(manager, closeLibrary(&first)).Times(1);
    EXPECT_EQ(&first, request.requestLibrary(&one));
    ::testing::Mock::VerifyAndClearExpectations(&manager);
    // Clearing the expectations also removed the lookup's answer, so it is set again for the
    // second half.
    EXPECT_CALL(manager, findLibrary(_)).WillRepeatedly(Return(nullptr));
    EXPECT_CALL(manager, openLibrary(TextIs("/second"))).WillOnce(Return(&second));
    EXPECT_CALL(manager, openLibrary(TextIs("/missing"))).WillOnce(Return(nullptr));
    EXPECT_EQ(&second, request.requestLibrary(&two));
    EXPECT_EQ(nullptr, request.requestLibrary(&none));
    // Three descriptors and four requests give a count of 2: the repeated "/first" is counted
    // once, and the failed "/missing" not at all.
    EXPECT_EQ(2u, request.OpenedLibraryCount());
    // Over both halves "/first" is opened twice and closed twice, once at the repeated request and
    // once here.
    EXPECT_CALL(manager, closeLibrary(&first)).Times(1);
    EXPECT_CALL(manager, closeLibrary(&second)).Times(1);
  }
  ::testing::Mock::VerifyAndClearExpectations(&manager);
}

TEST_F(LibraryRequestTest, ANullDescriptorIsAnsweredWithNull) {
  // The descriptor is tested before the manager is asked, so no lookup may happen.
  EXPECT_CALL(manager, findLibrary(_)).Times(0);
  VelmarAssetLibraryRequest request;
  EXPECT_EQ(nullptr, request.requestLibrary(nullptr));
}

TEST_F(LibraryRequestTest, WithoutAManagerNothingIsOpened) {
  // The fixture's answer is replaced by a refusal. The counter still has to go up, because the
  // request releases the manager even then.
  EXPECT_CALL(manager, initialize()).WillRepeatedly([this] {
    ++initializeCount;  // refused, yet still paired with a release
    return false;
  });
  // The identifier lookup is ruled out as well as the open: a manager that refused to initialize
  // is not used at all.
  EXPECT_CALL(manager, findLibrary(_)).Times(0);
  EXPECT_CALL(manager, openLibrary(_)).Times(0);
  VelmarAssetLibraryRequest request;
  const assets::LibraryDescriptor descriptor = Descriptor("/first", "first-id");
  EXPECT_EQ(nullptr, request.requestLibrary(&descriptor));
}

}  // namespace
