// The system-library holder's logic on managers made by the test.

#include "access/SystemLibraryHolder.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "norvacore/Utilities.h"
#include "support/MockAssetApi.h"
#include "support/RunAtOnce.h"

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::InSequence;
using ::testing::InvokeWithoutArgs;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SetArgReferee;
using ::testing::StrictMock;
using testsupport::FillText;
using testsupport::TextIs;

namespace assets = corvane::platform::assets;

// The manager that TestManager answers; a holder's source is a plain function.
assets::IAssetLibraryManager* currentManager = nullptr;
// Reads the variable at each call, so a test can swap or remove the manager after the fixture was
// built. A plain function cannot capture the fixture, which is why the pointer lives at namespace
// scope.
assets::IAssetLibraryManager* TestManager() { return currentManager; }

// Sets up a manager that initializes, has settings and gives no directory, so each test states
// only what differs. These are ON_CALL defaults, not expectations: a test's own EXPECT_CALL
// without an action still answers with them, and a later ON_CALL for the same arguments wins.
class SystemLibraryHolderTest : public ::testing::Test {
 protected:
  SystemLibraryHolderTest() {
    currentManager = &manager_;
    // The count is process-wide, so it starts from 0 for each test and Assertions() can be
    // compared with exact numbers.
    Norva::AssertOption::ResetCallCount();
    ON_CALL(manager_, initialize()).WillByDefault(Return(true));
    ON_CALL(manager_, getSettings()).WillByDefault(Return(&settings_));
    ON_CALL(manager_, getSystemLibraryDirectory(_)).WillByDefault(Return(false));
  }
  // The manager is a member and ends with the fixture; clearing the pointer keeps it from dangling
  // into the next test.
  ~SystemLibraryHolderTest() override { currentManager = nullptr; }

  // Gives the manager a list of libraries of these types, at the paths
  // "/lib/0", "/lib/1", ...
  void ListLibraries(const std::vector<int>& types) {
    ON_CALL(manager_, getLibraryCount()).WillByDefault(Return(static_cast<unsigned int>(types.size())));
    for (unsigned int i = 0; i < types.size(); ++i) {
      // Each index gets its own answer. With types {1, 8, 3}, index 1 writes 8 and its path is
      // "/lib/1".
      ON_CALL(manager_, getLibraryType(i, _)).WillByDefault(DoAll(SetArgReferee<1>(types[i]), Return(true)));
      ON_CALL(manager_, getLibraryPath(i, _)).WillByDefault(FillText<1>("/lib/" + std::to_string(i)));
    }
  }

  static unsigned long Assertions() { return Norva::AssertOption::CallCount(); }

  NiceMock<testsupport::MockAssetLibraryManager> manager_;
  NiceMock<testsupport::MockManagerSettings> settings_;
  testsupport::MockAssetLibrary library_;
};

// The types are listed by library index; openedPath is the one path that may be opened, and
// assertions is how often the assertion point is passed while choosing.
struct LibraryChoiceCase {
  const char* name;
  std::vector<int> types;
  const char* openedPath;
  unsigned long assertions;
};

// Type 8 marks a system library. For {8, 1, 8} both index 0 and index 2 qualify and the later one
// is opened, "/lib/2". For {1, 2, 3} none qualifies, so the last entry is taken instead and the
// assertion point is passed once.
const LibraryChoiceCase kLibraryChoiceCases[] = {
    {"OneSystemLibrary", {1, 8, 3}, "/lib/1", 0},
    {"LastSystemLibraryWins", {8, 1, 8}, "/lib/2", 0},
    {"NoSystemLibraryFallsBackToTheLast", {1, 2, 3}, "/lib/2", 1},
    {"OnlyLibraryIsSystem", {8}, "/lib/0", 0},
};

class LibraryChoiceTest : public SystemLibraryHolderTest,
                          public ::testing::WithParamInterface<LibraryChoiceCase> {};

TEST_P(LibraryChoiceTest, OpensTheChosenLibraryOnceAndCachesIt) {
  ListLibraries(GetParam().types);
  // WillOnce makes a second open fail the test, so the later SystemLibrary call has to answer from
  // the cache.
  EXPECT_CALL(manager_, openLibrary(TextIs(GetParam().openedPath))).WillOnce(Return(&library_));
  {
    Norva::SystemLibraryHolder holder(&TestManager);
    EXPECT_EQ(holder.SystemLibrary(), &library_);
    EXPECT_EQ(Assertions(), GetParam().assertions);

    // Cached: the list is not looked at again.
    EXPECT_CALL(manager_, getLibraryCount()).Times(0);
    EXPECT_EQ(holder.SystemLibrary(), &library_);
    EXPECT_EQ(Assertions(), GetParam().assertions);
    // Set while the holder is still alive: its destructor, at the closing brace below, has to make
    // both calls.
    EXPECT_CALL(manager_, closeLibrary(&library_));
    EXPECT_CALL(manager_, release());
  }
}

// The case name becomes part of the test name, so it must be unique and hold only characters that
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Types, LibraryChoiceTest, ::testing::ValuesIn(kLibraryChoiceCases),
                         [](const ::testing::TestParamInfo<LibraryChoiceCase>& info) { return info.param.name; });

// Since the last system library wins, index 1 would be opened if its written 8 were believed.
// Opening "/lib/0" shows that the query's answer is checked before its output is used.
TEST_F(SystemLibraryHolderTest, FailedTypeQueryNeverCountsAsSystemLibrary) {
  ListLibraries({8, 1});
  // Writes 8 but answers false: that type must not be taken.
  ON_CALL(manager_, getLibraryType(1u, _)).WillByDefault(DoAll(SetArgReferee<1>(8), Return(false)));
  EXPECT_CALL(manager_, openLibrary(TextIs("/lib/0"))).WillOnce(Return(&library_));

  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_EQ(holder.SystemLibrary(), &library_);
  EXPECT_EQ(Assertions(), 0u);
}

TEST_F(SystemLibraryHolderTest, EmptyListAnswersNullWithoutAssertionAndAsksAgain) {
  // Two calls count the list twice, so a null answer is not cached, while the single initialize
  // expected below shows that the manager itself is kept.
  EXPECT_CALL(manager_, getLibraryCount()).Times(2).WillRepeatedly(Return(0u));
  EXPECT_CALL(manager_, openLibrary(_)).Times(0);
  EXPECT_CALL(manager_, initialize()).WillOnce(Return(true));

  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  EXPECT_EQ(Assertions(), 0u);
  // Met when the holder ends with the test body, before the fixture's mock is verified.
  EXPECT_CALL(manager_, release()).Times(1);
}

// Each call first tries the type 8 library at "/lib/0" and then falls back to the last one,
// "/lib/1". Two calls therefore make two opens of each path and pass the assertion point twice,
// once per fallback.
TEST_F(SystemLibraryHolderTest, SystemLibraryThatDoesNotOpenFallsBackAndIsChosenAgainNextCall) {
  ListLibraries({8, 1});
  EXPECT_CALL(manager_, openLibrary(TextIs("/lib/0"))).Times(2).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(manager_, openLibrary(TextIs("/lib/1"))).Times(2).WillRepeatedly(Return(nullptr));
  // A failed open leaves nothing to close, not even when the holder ends.
  EXPECT_CALL(manager_, closeLibrary(_)).Times(0);

  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  // Nothing was cached: each call chose again, assertion point included.
  EXPECT_EQ(Assertions(), 2u);
}

// No type is 8, so the choice falls to index 1, whose path query fails. The assertion point
// belongs to the fallback, so it is passed although nothing is opened.
TEST_F(SystemLibraryHolderTest, FallbackWithoutPathOpensNothing) {
  ListLibraries({1, 2});
  ON_CALL(manager_, getLibraryPath(1u, _)).WillByDefault(Return(false));
  EXPECT_CALL(manager_, openLibrary(_)).Times(0);

  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  EXPECT_EQ(Assertions(), 1u);
}

// EnsureInitialized and the two getters fail quietly without a manager; only CheckInitialized
// passes the assertion point, once per failing call, hence 2 after two calls.
TEST_F(SystemLibraryHolderTest, NoManager) {
  currentManager = nullptr;
  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_FALSE(holder.EnsureInitialized());
  EXPECT_EQ(holder.SystemLibrary(), nullptr);
  EXPECT_TRUE(holder.SystemLibraryDirectory().IsEmpty());
  EXPECT_EQ(Assertions(), 0u);

  // What Instance() runs on every call: the assertion point each time.
  EXPECT_FALSE(holder.CheckInitialized());
  EXPECT_FALSE(holder.CheckInitialized());
  EXPECT_EQ(Assertions(), 2u);
}

TEST_F(SystemLibraryHolderTest, RefusedManagerIsReleasedAtOnceNotKeptAndIsAskedAgain) {
  {
    // Two initialize, two release: the refused one at once, before the
    // second is asked; the accepted one at the end.
    InSequence order;
    // The sequence covers all five calls, so the settings may be asked for only after the accepted
    // initialize, never on the refused manager.
    EXPECT_CALL(manager_, initialize()).WillOnce(Return(false));
    EXPECT_CALL(manager_, release()).Times(1);
    EXPECT_CALL(manager_, initialize()).WillOnce(Return(true));
    EXPECT_CALL(manager_, getSettings()).WillOnce(Return(&settings_));
    EXPECT_CALL(manager_, release()).Times(1);
  }
  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_FALSE(holder.CheckInitialized());
  EXPECT_EQ(Assertions(), 1u);
  EXPECT_TRUE(holder.CheckInitialized());
  // Still 1: a check that succeeds does not pass the assertion point.
  EXPECT_EQ(Assertions(), 1u);
}

// The second EnsureInitialized must neither initialize again nor set the directory again. The
// trailing backslash has to survive both ways, to the settings and to the caller.
TEST_F(SystemLibraryHolderTest, SettingsReceiveTheManagersDirectoryOnceAndItIsAnsweredUnchanged) {
  ON_CALL(manager_, getSystemLibraryDirectory(_)).WillByDefault(FillText<0>("D:\\lib\\"));
  EXPECT_CALL(manager_, initialize()).WillOnce(Return(true));
  EXPECT_CALL(settings_, setLibraryDirectory(TextIs("D:\\lib\\"))).Times(1);

  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_TRUE(holder.EnsureInitialized());
  EXPECT_TRUE(holder.EnsureInitialized());
  EXPECT_EQ(holder.SystemLibraryDirectory(), Norva::UTF16String(L"D:\\lib\\"));
  EXPECT_EQ(holder.SystemLibraryDirectory(), Norva::UTF16String(L"D:\\lib\\"));
}

TEST_F(SystemLibraryHolderTest, DirectoryTheManagerCannotGiveLeavesTheSettingsAlone) {
  // The fixture's default refuses the directory. Initialization still succeeds, but no empty text
  // may overwrite what the settings hold.
  EXPECT_CALL(settings_, setLibraryDirectory(_)).Times(0);
  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_TRUE(holder.EnsureInitialized());
  EXPECT_TRUE(holder.SystemLibraryDirectory().IsEmpty());
}

// Null settings only skip the step that sets the directory; the directory itself is still
// answered.
TEST_F(SystemLibraryHolderTest, ManagerWithoutSettingsIsStillUsable) {
  ON_CALL(manager_, getSettings()).WillByDefault(Return(nullptr));
  ON_CALL(manager_, getSystemLibraryDirectory(_)).WillByDefault(FillText<0>("/content"));
  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_TRUE(holder.EnsureInitialized());
  EXPECT_EQ(holder.SystemLibraryDirectory(), Norva::UTF16String(L"/content"));
}

TEST_F(SystemLibraryHolderTest, NonAsciiDirectoryIsConvertedFromUtf8) {
  // The bytes C3 A4 are U+00E4 and E2 82 AC are U+20AC. Taking each byte as a character would give
  // five characters where two are expected.
  ON_CALL(manager_, getSystemLibraryDirectory(_)).WillByDefault(FillText<0>("/Bibliothek/\xC3\xA4\xE2\x82\xAC"));
  Norva::SystemLibraryHolder holder(&TestManager);
  EXPECT_EQ(holder.SystemLibraryDirectory(), Norva::UTF16String(L"/Bibliothek/\u00E4\u20AC"));
}

TEST_F(SystemLibraryHolderTest, DestructionClosesTheLibraryBeforeReleasingTheManager) {
  ListLibraries({8});
  ON_CALL(manager_, openLibrary(_)).WillByDefault(Return(&library_));
  {
    Norva::SystemLibraryHolder holder(&TestManager);
    ASSERT_EQ(holder.SystemLibrary(), &library_);
    // Declared after the library was opened, so only the two closing calls are ordered. It ends
    // before the holder does, but expectations made while it lived keep their order.
    InSequence order;
    EXPECT_CALL(manager_, closeLibrary(&library_)).Times(1);
    EXPECT_CALL(manager_, release()).Times(1);
  }
}

TEST_F(SystemLibraryHolderTest, FirstUsesFromManyThreadsAtOnceInitializeAndOpenOnce) {
  ListLibraries({8});
  // A slow first initialization keeps the window open: every other thread
  // arrives while it runs.
  EXPECT_CALL(manager_, initialize()).WillOnce(DoAll(InvokeWithoutArgs([] {
                                                       // Without the pause the first thread could finish
                                                       // before the others start, and the test would pass
                                                       // without any overlap.
                                                       std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                                     }),
                                                     Return(true)));
  EXPECT_CALL(manager_, openLibrary(TextIs("/lib/0"))).WillOnce(Return(&library_));
  EXPECT_CALL(manager_, closeLibrary(&library_)).Times(1);
  EXPECT_CALL(manager_, release()).Times(1);
  {
    Norva::SystemLibraryHolder holder(&TestManager);
    constexpr int kThreads = 8;
    // Sized before the threads start, so they store by index and the vector never reallocates
    // under them.
    std::vector<assets::IAssetLibrary*> answers(kThreads, nullptr);
    testsupport::RunAtOnce(kThreads, [&](int i) {
      // Half come through Instance()'s check first.
      if (i % 2 == 0) holder.CheckInitialized();
      answers[i] = holder.SystemLibrary();
    });
    EXPECT_EQ(answers, std::vector<assets::IAssetLibrary*>(kThreads, &library_));
  }
  // A thread that saw a half-finished initialization would fail its check and raise this count.
  EXPECT_EQ(Assertions(), 0u);
}

// A strict mock fails on any unexpected call, so neither construction nor destruction may
// initialize or release. The mock is declared before the holder and so outlives it.
TEST_F(SystemLibraryHolderTest, HolderNeverUsedEndsWithoutTouchingTheManager) {
  StrictMock<testsupport::MockAssetLibraryManager> untouched;
  currentManager = &untouched;
  Norva::SystemLibraryHolder holder(&TestManager);
}

}  // namespace
