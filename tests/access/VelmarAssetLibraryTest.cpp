// A library opened from its folder: its identifier, the ids it lists, new
// instances of its assets, why one could not be opened, and the texture
// folder that opening adds.

#include "norva/VelmarAssetLibrary.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetLibrary;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

using Owned = testsupport::Owned<assets::IAssetInstance>;

// The bitmap's URI is relative and matches the file that the fixture writes below the library's
// folder, so it resolves only while that folder is among the manager's texture folders.
const char kLibrary[] = R"({"identifier": "woods", "assets": [
  {"id": "oak", "schema": "GenericSchema", "type": "materialappearance",
   "properties": [{"name": "generic_glossiness", "type": "scalar", "values": [0.25]}]},
  {"id": "oak-map", "schema": "UnifiedBitmapSchema", "type": "texture",
   "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["wood-maps/oak.png"], "flags": 1}]}
]})";

// Goes through c_str(), so an empty string becomes an empty path, which the case without a library
// path relies on.
UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

// Answers -1.0 when the property is missing or holds no scalar, so a wrong asset fails the
// comparison with 0.25 instead of crashing. The instance itself must not be null.
double GlossinessOf(const assets::IAssetInstance* instance) {
  const assets::IProperty* property = instance->findProperty(PlatformUTF8String("generic_glossiness"));
  const auto* value = property != nullptr ? dynamic_cast<const assets::IScalarValue*>(property->getValue()) : nullptr;
  return value != nullptr ? value->getScalar(0) : -1.0;
}

// GoogleTest builds a new fixture for each test, so each starts with its own folder and may add
// broken libraries to it. Libraries opened in a test body end before the folder does.
class AssetLibraryTest : public ::testing::Test {
 protected:
  AssetLibraryTest() {
    folder_.write("woods/library.json", kLibrary);
    // The text "oak" stands in for image data; a test reads it back to show that the resolved path
    // leads to this very file.
    folder_.write("woods/wood-maps/oak.png", "oak");
  }
  testsupport::TempDir folder_;
};

TEST_F(AssetLibraryTest, ListsAndInstantiatesItsAssets) {
  // A library may be named by its folder or by the library.json inside it, and both must give the
  // same answers.
  for (const char* path : {"woods", "woods/library.json"}) {
    SCOPED_TRACE(path);
    // Declared outside the inner block so that it is still held after the library there has ended.
    Owned oak;
    {
      VelmarAssetLibrary library(PathOf(folder_.file(path)));
      ASSERT_TRUE(library.IsOpen());
      EXPECT_STREQ("woods", library.Identifier().Value());
      EXPECT_TRUE(library.Error().message.IsEmpty());
      IdSet ids;
      // An id already in the set shows that AssetIds appends instead of starting afresh: one kept
      // id and the library's two make three, in the order of the file.
      ids.AddWithUniquenessCheck("kept");
      ASSERT_TRUE(library.AssetIds(ids));
      ASSERT_EQ(3u, ids.Size());
      EXPECT_STREQ("kept", ids.At(0).Value());
      EXPECT_STREQ("oak", ids.At(1).Value());
      EXPECT_STREQ("oak-map", ids.At(2).Value());

      // The caller owns what Instantiate returns, so it goes straight into an Owned. The unknown
      // and the empty id below give null, which leaves nothing to release.
      oak.reset(library.Instantiate("oak"));
      EXPECT_EQ(nullptr, library.Instantiate("pine"));
      EXPECT_EQ(nullptr, library.Instantiate(""));
    }
    // The instance outlives the library's open.
    ASSERT_NE(nullptr, oak);
    // 0.25 has an exact binary form, so comparing without a tolerance is sound here.
    EXPECT_EQ(0.25, GlossinessOf(oak.get()));
  }
}

// The place and cause are the manager's, passed on whole.
TEST_F(AssetLibraryTest, OneThatCannotBeOpenedSaysWhereAndWhyAndAnswersNothing) {
  folder_.write("broken/library.json", "{\"identifier\": ");
  folder_.write("empty/readme.txt", "no library here");
  // Paths joined the way the system joins them.
  const boost::filesystem::path root = folder_.path();
  // Each case pairs the path handed in with the file the error must name: the path itself when no
  // library file was found, the library.json inside it when parsing failed. Line and column are 0
  // where there is no position in a file to tell.
  const struct {
    std::string path;
    std::string file;
    unsigned int line;
    unsigned int column;
    const char* message;
  } kCases[] = {
      {folder_.file("missing"), (root / "missing").string(), 0, 0, "there is no file or folder of this name"},
      {folder_.file("empty"), (root / "empty").string(), 0, 0, "the folder holds no library.json"},
      {folder_.file("broken"), (root / "broken" / "library.json").string(), 1, 16,
       "the file ends inside the JSON document"},
      {std::string(), std::string(), 0, 0, "no library path was given"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    VelmarAssetLibrary library(PathOf(c.path));
    EXPECT_FALSE(library.IsOpen());
    const Norva::VelmarAssetLibraryError error = library.Error();
    EXPECT_EQ(c.file, error.file.Value());
    EXPECT_EQ(c.line, error.line);
    EXPECT_EQ(c.column, error.column);
    EXPECT_STREQ(c.message, error.message.Value());
    EXPECT_TRUE(library.Identifier().IsEmpty());
    IdSet ids;
    EXPECT_FALSE(library.AssetIds(ids));
    EXPECT_EQ(0u, ids.Size());
    EXPECT_EQ(nullptr, library.Instantiate("oak"));
  }
}

// Every fault of a malformed file comes through the manager, in file order,
// the first of them Error(); an open library tells none.
TEST_F(AssetLibraryTest, ErrorsTellEveryFaultOfTheFile) {
  // The spacing in this text matters, because the test checks exact positions. Asset 'a' lacks a
  // type, and asset 'b' connects to an id that no asset here has.
  folder_.write("faulty/library.json", R"({"identifier": "faulty", "assets": [
  {"id": "a", "schema": "GenericSchema"},
  {"id": "b", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "p", "type": "texture", "connections": ["c"]}]}
]})");
  // Named the way the host joins the folder and the file's name.
  const std::string file = testsupport::JoinPath(folder_.file("faulty"), "library.json");
  VelmarAssetLibrary faulty(PathOf(folder_.file("faulty")));
  ASSERT_FALSE(faulty.IsOpen());
  const std::vector<Norva::VelmarAssetLibraryError> errors = faulty.Errors();
  ASSERT_EQ(2u, errors.size());
  std::string told;
  for (const Norva::VelmarAssetLibraryError& error : errors) {
    EXPECT_EQ(file, error.file.Value());
    told += std::to_string(error.line) + ":" + std::to_string(error.column) + ": " + error.message.Value() + "\n";
  }
  // Lines and columns count from 1. Asset 'a' opens after two spaces on the second line, hence
  // 2:3; column 54 of the fourth line is the opening quote of "c", the connection at fault and not
  // the start of its property.
  EXPECT_EQ("2:3: asset 'a' has no 'type'\n"
            "4:54: asset 'b' texture 'p' connects to 'c', which is not an asset of this library\n",
            told);
  EXPECT_STREQ(errors.front().message.Value(), faulty.Error().message.Value());

  VelmarAssetLibrary good(PathOf(folder_.file("woods")));
  EXPECT_TRUE(good.Errors().empty());
}

// Relative file paths of the library's assets resolve through the manager's
// settings once the library was opened, to absolute paths even when the
// library was named relative to the working directory.
TEST_F(AssetLibraryTest, OpeningMakesItsRelativeFilePathsResolve) {
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(nullptr, manager);
  PlatformUTF8String found;
  // Checked before opening, so that the later success can only come from the library.
  EXPECT_FALSE(manager->getSettings()->resolveFilePath(PlatformUTF8String("wood-maps/oak.png"), found));
  const boost::filesystem::path before = boost::filesystem::current_path();
  boost::filesystem::current_path(folder_.path());
  {
    VelmarAssetLibrary library(PathOf("woods"));
    // The working directory belongs to the whole process, so it is put back before the first
    // ASSERT, which would leave the test on failure. It also means that the lookup below runs from
    // another directory than the open did, so a folder stored as the relative "woods" would not be
    // found.
    boost::filesystem::current_path(before);
    ASSERT_TRUE(library.IsOpen());
    ASSERT_TRUE(manager->getSettings()->resolveFilePath(PlatformUTF8String("wood-maps/oak.png"), found));
  }
  EXPECT_TRUE(boost::filesystem::path(found.string()).is_absolute()) << found.string();
  // Compares the files themselves, since the two paths may be spelled differently.
  EXPECT_TRUE(boost::filesystem::equivalent(folder_.path() / "woods" / "wood-maps" / "oak.png", found.string()));
  EXPECT_EQ("oak", testsupport::ReadFile(found.string()));
  // Gone with the library: later exports resolve as before it was opened.
  EXPECT_FALSE(manager->getSettings()->resolveFilePath(PlatformUTF8String("wood-maps/oak.png"), found));
}

// The folder stays while any open library of it lives, and a folder that
// the caller had listed itself is never taken away.
TEST_F(AssetLibraryTest, TheFolderLeavesWithTheLastLibraryThatAddedIt) {
  assets::ManagerSettings* settings = assets::GetIAssetLibraryManager()->getSettings();
  const PlatformUTF8String relative("wood-maps/oak.png");
  PlatformUTF8String found;
  {
    // Held by pointer so that it can end before the second library, which names the same folder
    // through its library.json.
    auto first = std::make_unique<VelmarAssetLibrary>(PathOf(folder_.file("woods")));
    VelmarAssetLibrary second(PathOf(folder_.file("woods") + "/library.json"));
    ASSERT_TRUE(first->IsOpen());
    ASSERT_TRUE(second.IsOpen());
    // The first library to open ends first; the folder must stay for the second.
    first.reset();
    EXPECT_TRUE(settings->resolveFilePath(relative, found));
  }
  EXPECT_FALSE(settings->resolveFilePath(relative, found));

  const boost::filesystem::path folder = boost::filesystem::absolute(folder_.path() / "woods").lexically_normal();
  const PlatformUTF8String listed(testsupport::Utf8FromPath(folder).c_str());
  // Listed before the library opens, so the library finds the folder already there and must leave
  // it in place when it ends.
  settings->addTextureFolder(listed);
  { VelmarAssetLibrary library(PathOf(folder_.file("woods"))); }
  EXPECT_TRUE(settings->hasTextureFolder(listed));
  EXPECT_TRUE(settings->resolveFilePath(relative, found));
  // The settings are those of the process-wide manager, so a folder left behind would make the
  // path resolve in other tests that expect it not to.
  settings->removeTextureFolder(listed);
  EXPECT_FALSE(settings->resolveFilePath(relative, found));
}

// Runs the library against a mock manager, so that tests can count the calls it makes. The mocks
// are nice ones: calls without an expectation pass silently and give default answers.
class FakeManagerLibraryTest : public ::testing::Test {
 protected:
  FakeManagerLibraryTest() : override_(&manager) {
    // A mock's default bool is false, which would read as a manager that refuses to start.
    ON_CALL(manager, initialize()).WillByDefault(Return(true));
  }
  NiceMock<testsupport::MockAssetLibraryManager> manager;
  NiceMock<testsupport::MockAssetLibrary> library;

 private:
  // Declared after the mocks, so it is destroyed first and the override ends while the manager it
  // points to still exists.
  assets::testing::ScopedManagerOverride override_;
};

// What one open adds, its end removes, through the same settings.
TEST_F(FakeManagerLibraryTest, TheFolderAddedIsRemovedOnce) {
  // Declared before the library below, so it is still alive when the library's destructor removes
  // the folder through it.
  NiceMock<testsupport::MockManagerSettings> settings;
  ON_CALL(manager, getSettings()).WillByDefault(Return(&settings));
  EXPECT_CALL(manager, openLibrary(_)).WillOnce(Return(&library));
  // The folder as the library names it: absolute and lexically normal
  // ("Z:/libraries\woods" under wine).
  const std::string folder = testsupport::Utf8FromPath(
      boost::filesystem::absolute(testsupport::PathFromUtf8("/libraries/woods")).lexically_normal());
  // The answer false makes the folder the library's own to add, and so to remove at its end.
  EXPECT_CALL(settings, hasTextureFolder(testsupport::TextIs(folder))).WillOnce(Return(false));
  EXPECT_CALL(settings, addTextureFolder(testsupport::TextIs(folder))).Times(1);
  EXPECT_CALL(settings, removeTextureFolder(testsupport::TextIs(folder))).Times(1);
  EXPECT_CALL(manager, closeLibrary(&library)).Times(1);
  VelmarAssetLibrary opened(PathOf("/libraries/woods"));
  EXPECT_TRUE(opened.IsOpen());
}

// With no settings there is nowhere to add a folder, yet the open succeeds. WillOnce allows a
// single getSettings call, so the library must not ask again when it ends.
TEST_F(FakeManagerLibraryTest, TheOpenIsClosedOnceAndSettingsAreOptional) {
  EXPECT_CALL(manager, openLibrary(testsupport::TextIs("/libraries/woods"))).WillOnce(Return(&library));
  EXPECT_CALL(manager, getSettings()).WillOnce(Return(nullptr));
  EXPECT_CALL(manager, closeLibrary(&library)).Times(1);
  VelmarAssetLibrary opened(PathOf("/libraries/woods"));
  EXPECT_TRUE(opened.IsOpen());
}

// A manager that keeps no reasons still leaves the library a message.
TEST_F(FakeManagerLibraryTest, ARefusedOpenClosesNothingAndSaysWhatItCan) {
  EXPECT_CALL(manager, openLibrary(_)).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(manager, closeLibrary(_)).Times(0);
  // Two actions mean exactly two calls, one for each refused library below. Error() is asked
  // several times of each library, so it must not go back to the manager every time.
  EXPECT_CALL(manager, getLastLibraryError(_))
      .WillOnce(Return(false))
      .WillOnce([](assets::LibraryError& error) {
        error.file = PlatformUTF8String("/libraries/woods/library.json");
        error.line = 3;
        error.column = 14;
        error.message = PlatformUTF8String("unknown asset 'pine'");
        return true;
      });
  VelmarAssetLibrary withoutReason(PathOf("/libraries/woods"));
  EXPECT_FALSE(withoutReason.IsOpen());
  // Without a reason from the manager, the error names the path as the caller gave it and carries
  // a general message.
  EXPECT_STREQ("/libraries/woods", withoutReason.Error().file.Value());
  EXPECT_STREQ("the asset library manager cannot open it as a library", withoutReason.Error().message.Value());
  VelmarAssetLibrary withReason(PathOf("/libraries/woods"));
  EXPECT_STREQ("/libraries/woods/library.json", withReason.Error().file.Value());
  EXPECT_EQ(3u, withReason.Error().line);
  EXPECT_EQ(14u, withReason.Error().column);
  EXPECT_STREQ("unknown asset 'pine'", withReason.Error().message.Value());
}

// A null override stands for a process without a manager: the constructor must cope, and the error
// must still have a message.
TEST(AssetLibraryWithoutManagerTest, NothingIsOpened) {
  assets::testing::ScopedManagerOverride none(nullptr);
  VelmarAssetLibrary library(PathOf("/libraries/woods"));
  EXPECT_FALSE(library.IsOpen());
  EXPECT_FALSE(library.Error().message.IsEmpty());
}

// Code built against the header fixes the object's size, so state belongs behind the one pointer.
// A second data member, or a virtual function beside the pointer, would widen the class and fail
// here.
TEST(AssetLibraryLayoutTest, TheExportedClassIsOnePointerWide) {
  EXPECT_EQ(sizeof(void*), sizeof(VelmarAssetLibrary));
}

}  // namespace
