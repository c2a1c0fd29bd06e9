// The asset library manager: reference counting, the library list, opening,
// finding and closing libraries, and the process-wide manager with its
// test override.

#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Helpers.h"
#include "assets/SystemLibraryId.h"
#include "corvane/platform/assets/Testing.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

using assets::testing::LiveObjectCount;
using assets::testing::ScopedManagerOverride;

// A library file with one asset; `identifier` names the library.
std::string LibraryText(const std::string& identifier) {
  // The identifier goes into the JSON as it is, without escaping, so it must not contain quotes,
  // backslashes or control characters.
  return "{\"identifier\": \"" + identifier +
         "\", \"assets\": [{\"id\": \"Plain\", \"schema\": \"PlainSchema\", \"type\": \"materialappearance\"}]}";
}

// Puts the process manager's system library directory back when it ends.
class SystemDirectoryGuard {
 public:
  SystemDirectoryGuard() {
    UTF8String directory;
    host::Manager::Process().getSystemLibraryDirectory(directory);
    // The built-in directory is remembered as an empty string, which the setter takes to mean
    // built-in. Restoring then brings back that default, where saving its path would turn it into
    // an explicit setting.
    saved_ = directory.string() == host::DefaultSystemLibraryDirectory() ? std::string() : directory.string();
  }
  ~SystemDirectoryGuard() { host::Manager::Process().setSystemLibraryDirectory(saved_); }

 private:
  std::string saved_;
};

// Calls to initialize and release are counted, and a release at zero is ignored. The initialize
// after the surplus release must give 1: had the count gone to -1, it would give 0 here.
TEST(ManagerTest, InitializeAndReleaseCountReferencesWithoutGoingBelowZero) {
  host::Manager manager;
  EXPECT_EQ(0, manager.referenceCount());
  EXPECT_TRUE(manager.initialize());
  EXPECT_TRUE(manager.initialize());
  EXPECT_EQ(2, manager.referenceCount());
  manager.release();
  EXPECT_EQ(1, manager.referenceCount());
  manager.release();
  manager.release();  // one too many: ignored
  EXPECT_EQ(0, manager.referenceCount());
  EXPECT_TRUE(manager.initialize());
  EXPECT_EQ(1, manager.referenceCount());
  manager.release();
}

// Overrides nest, and each one puts back what was there before when its scope ends. An override
// with null is still an override: it answers null and does not fall back to the process manager.
TEST(ManagerTest, ProcessManagerAnswersUnlessAnOverrideIsInPlace) {
  EXPECT_EQ(&host::Manager::Process(), assets::GetIAssetLibraryManager());
  host::Manager mine;
  {
    ScopedManagerOverride outer(&mine);
    EXPECT_EQ(&mine, assets::GetIAssetLibraryManager());
    {
      ScopedManagerOverride inner(nullptr);
      EXPECT_EQ(nullptr, assets::GetIAssetLibraryManager());
    }
    EXPECT_EQ(&mine, assets::GetIAssetLibraryManager());
  }
  EXPECT_EQ(&host::Manager::Process(), assets::GetIAssetLibraryManager());
}

// The system library takes index 0 without being added, so two added libraries make three. Listing
// does not open anything, and the paths used here need not exist.
TEST(ManagerTest, SystemLibraryComesFirstWithTypeEightThenAddedLibrariesInOrder) {
  host::Manager manager;
  manager.addLibrary("/libraries/user", host::kLibraryTypeUser);
  // A type other than the named constants, to show that the number is handed back just as it was
  // given.
  manager.addLibrary("/libraries/other", 3);
  ASSERT_EQ(3u, manager.getLibraryCount());

  const struct {
    unsigned int index;
    int type;
    std::string path;
  } kExpected[] = {
      {0, assets::kLibraryTypeSystem, host::DefaultSystemLibraryDirectory()},
      {1, host::kLibraryTypeUser, "/libraries/user"},
      {2, 3, "/libraries/other"},
  };
  for (const auto& expected : kExpected) {
    SCOPED_TRACE(expected.index);
    int type = -1;
    UTF8String path;
    ASSERT_TRUE(manager.getLibraryType(expected.index, type));
    ASSERT_TRUE(manager.getLibraryPath(expected.index, path));
    EXPECT_EQ(expected.type, type);
    EXPECT_EQ(expected.path, path.string());
  }

  // Values that no valid entry has, so a call that fails but still writes is noticed. Index 3
  // equals the count and is the first one out of range.
  int type = -7;
  UTF8String path("untouched");
  EXPECT_FALSE(manager.getLibraryType(3, type));
  EXPECT_FALSE(manager.getLibraryPath(3, path));
  EXPECT_EQ(-7, type);
  EXPECT_EQ("untouched", path.string());
}

TEST(ManagerTest, SystemLibraryDirectoryIsAnsweredAsSetAndEmptyMeansBuiltIn) {
  // The directory belongs to the process-wide manager and would carry over into later tests. The
  // guard restores it even when a fatal assertion leaves the test early.
  SystemDirectoryGuard guard;
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  ASSERT_NE(nullptr, manager);

  // The trailing backslash must survive: the directory is answered exactly as set, not normalized,
  // both by the getter and as the path of library 0.
  assets::SetSystemLibraryDirectory(UTF8String("D:\\lib\\"));
  UTF8String directory;
  ASSERT_TRUE(manager->getSystemLibraryDirectory(directory));
  EXPECT_EQ("D:\\lib\\", directory.string());
  UTF8String path;
  ASSERT_TRUE(manager->getLibraryPath(0, path));
  EXPECT_EQ("D:\\lib\\", path.string());

  assets::SetSystemLibraryDirectory(UTF8String(""));
  ASSERT_TRUE(manager->getSystemLibraryDirectory(directory));
  EXPECT_EQ(host::DefaultSystemLibraryDirectory(), directory.string());
}

TEST(ManagerTest, SystemLibraryOfAnotherDirectoryIsOpenedFromThere) {
  // Declared before the folder and the opened library, so it is destroyed last and the directory
  // is restored once both are gone.
  SystemDirectoryGuard guard;
  testsupport::TempDir folder;
  folder.write("library.json", LibraryText("elsewhere"));
  assets::SetSystemLibraryDirectory(UTF8String(folder.path().string().c_str()));

  host::Manager& manager = host::Manager::Process();
  UTF8String path;
  ASSERT_TRUE(manager.getLibraryPath(0, path));
  OpenedLibrary library(manager, path.string());
  ASSERT_TRUE(library);
  UTF8String identifier;
  library->getIdentifier(identifier);
  EXPECT_EQ("elsewhere", identifier.string());
}

// Changing the directory matters only for later opens. The library opened from the built-in one
// stays open, and the new one is not opened by the setting alone.
TEST(ManagerTest, NewSystemLibraryDirectoryLeavesOpenLibrariesAlone) {
  SystemDirectoryGuard guard;
  host::Manager& manager = host::Manager::Process();
  OpenedLibrary builtIn(manager, host::DefaultSystemLibraryDirectory());
  ASSERT_TRUE(builtIn);
  testsupport::TempDir folder;
  folder.write("library.json", LibraryText("elsewhere"));
  assets::SetSystemLibraryDirectory(UTF8String(folder.path().string().c_str()));
  EXPECT_EQ(builtIn.get(), manager.findLibrary(UTF8String(host::kSystemLibraryId)));
  EXPECT_EQ(nullptr, manager.findLibrary(UTF8String("elsewhere")));
}

TEST(ManagerTest, OpeningTheSameLibraryTwiceSharesOneLibraryUntilTheLastClose) {
  testsupport::TempDir folder;
  const std::string file = folder.write("library.json", LibraryText("shared"));
  // Taken before the manager exists, yet expected again at the end while the manager still lives.
  // The count thus returns only if the library and all it holds are gone.
  const long before = LiveObjectCount();
  host::Manager manager;

  // The folder and the file inside it are two spellings of one library.
  assets::IAssetLibrary* first = manager.openLibrary(UTF8String(folder.path().string().c_str()));
  assets::IAssetLibrary* second = manager.openLibrary(UTF8String(file.c_str()));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(2u, manager.openCount(first));
  EXPECT_EQ(1u, manager.openLibraryCount());
  const long open = LiveObjectCount();
  EXPECT_LT(before, open);

  UTF8String path;
  ASSERT_TRUE(first->getPath(path));
  EXPECT_EQ(folder.path().string(), path.string());  // as first opened

  // The first of two closes only lowers the open count. The library can still be found and no
  // object has ended; the second close is what destroys it.
  manager.closeLibrary(first);
  EXPECT_EQ(first, manager.findLibrary(UTF8String("shared")));
  EXPECT_EQ(open, LiveObjectCount());
  manager.closeLibrary(second);
  EXPECT_EQ(nullptr, manager.findLibrary(UTF8String("shared")));
  EXPECT_EQ(0u, manager.openLibraryCount());
  EXPECT_EQ(before, LiveObjectCount());
}

// Closing is a matter of this manager's own list. Null, a library of another manager and one
// already closed are all absent from it and must change nothing.
TEST(ManagerTest, CloseIgnoresNullUnknownAndAlreadyClosedLibraries) {
  testsupport::TempDir folder;
  folder.write("library.json", LibraryText("lonely"));
  host::Manager manager;
  host::Manager other;
  // Opened from the same folder but through the other manager, which gives a separate library
  // although the path is the same.
  OpenedLibrary theirs(other, folder.path().string());
  ASSERT_TRUE(theirs);

  assets::IAssetLibrary* mine = manager.openLibrary(UTF8String(folder.path().string().c_str()));
  ASSERT_NE(nullptr, mine);
  EXPECT_NE(theirs.get(), mine);  // managers share nothing
  manager.closeLibrary(nullptr);
  manager.closeLibrary(theirs.get());  // not this manager's: left alone
  EXPECT_EQ(1u, other.openCount(theirs.get()));
  manager.closeLibrary(mine);
  // The pointer dangles after the close above, so closeLibrary may compare it with the open
  // libraries but must not look into what it points to.
  manager.closeLibrary(mine);  // already ended: ignored, no double free
  EXPECT_EQ(0u, manager.openLibraryCount());
}

// Two folders with the same identifier are two libraries, as sharing goes by file and not by
// identifier. A search answers the one opened first, and it is case-sensitive.
TEST(ManagerTest, FindLibraryAnswersOpenLibrariesByIdentifierEarliestFirst) {
  testsupport::TempDir one;
  testsupport::TempDir two;
  one.write("library.json", LibraryText("twin"));
  two.write("library.json", LibraryText("twin"));
  host::Manager manager;
  EXPECT_EQ(nullptr, manager.findLibrary(UTF8String("twin")));  // nothing open yet

  OpenedLibrary first(manager, one.path().string());
  OpenedLibrary second(manager, two.path().string());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first.get(), manager.findLibrary(UTF8String("twin")));
  EXPECT_EQ(nullptr, manager.findLibrary(UTF8String("")));
  EXPECT_EQ(nullptr, manager.findLibrary(UTF8String("Twin")));
}

TEST(ManagerTest, OpenFailsCleanlyWithoutALibraryFileAndSaysWhy) {
  testsupport::TempDir folder;
  folder.write("notes.txt", "not a library");
  // The text ends after 15 characters, which is why the expected error points to column 16, just
  // behind the last one.
  folder.write("broken/library.json", "{\"identifier\": ");
  // Refused unread; sparse where the file system allows, so no gigabyte is written.
  std::filesystem::resize_file(folder.write("big/library.json", " "), host::kMaximumLibraryFileSize + 1);
  // The NUL is added as a character of its own because a plain literal would end there. The 19
  // characters before it put it at column 20, as the expected error says.
  folder.write("bytes/library.json", std::string("{\"identifier\": \"l\",") + '\0' + " \"assets\": []}");
  const std::string root = folder.path().string();
  const struct {
    std::string path;
    std::string error;
  } kCases[] = {
      {std::string(), "no library path was given"},
      {root, root + ": the folder holds no library.json"},
      {folder.file("missing"), folder.file("missing") + ": there is no file or folder of this name"},
      {folder.file("notes.txt"), folder.file("notes.txt") + ":1:1: expected a value (a string, number, object, array, true, false or null), not 'n'"},
      {folder.file("broken"),
       testsupport::JoinPath(folder.file("broken"), "library.json") + ":1:16: the file ends inside the JSON document"},
      {folder.file("big/library.json"), folder.file("big/library.json") + ": the file is larger than 1 GiB"},
      {folder.file("bytes"),
       testsupport::JoinPath(folder.file("bytes"), "library.json") + ":1:20: the file holds a NUL byte"},
#ifndef _WIN32
      {"/dev/null", "/dev/null: neither a library folder nor a library file"},
#endif
  };
  host::Manager manager;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(nullptr, manager.openLibrary(UTF8String(c.path.c_str())));
    assets::LibraryError error;
    // Each refusal replaces the one before it, so the error has to be read right after its own
    // open and before the next case.
    ASSERT_TRUE(manager.getLastLibraryError(error));
    EXPECT_EQ(c.error, error.describe().string());
  }
  EXPECT_EQ(0u, manager.openLibraryCount());
}

// The last refusal is kept for each pair of manager and thread. The test asks from another manager
// and from another thread, and neither may see or overwrite what this thread got from this
// manager.
TEST(ManagerTest, RefusalIsKeptForItsThreadAndManagerUntilTheirNextOpen) {
  testsupport::TempDir folder;
  folder.write("good/library.json", LibraryText("good"));
  folder.write("bad/library.json", "[]");
  host::Manager manager;
  host::Manager other;
  assets::LibraryError error;
  error.message = UTF8String("untouched");
  EXPECT_FALSE(manager.getLastLibraryError(error));  // nothing opened yet

  EXPECT_EQ(nullptr, manager.openLibrary(UTF8String(folder.file("bad").c_str())));
  EXPECT_FALSE(other.getLastLibraryError(error));
  // Joined at once, so its steps do not mix with those of this thread. The refusal it causes has a
  // different text, which would show below if the two threads shared one record.
  std::thread([&manager] {
    assets::LibraryError elsewhere;
    EXPECT_FALSE(manager.getLastLibraryError(elsewhere));
    // A refusal on this thread is its own.
    EXPECT_EQ(nullptr, manager.openLibrary(UTF8String("")));
    ASSERT_TRUE(manager.getLastLibraryError(elsewhere));
    EXPECT_EQ("no library path was given", elsewhere.describe().string());
  }).join();
  EXPECT_EQ("untouched", error.message.string());
  ASSERT_TRUE(manager.getLastLibraryError(error));
  EXPECT_EQ(testsupport::JoinPath(folder.file("bad"), "library.json") + ":1:1: the file does not hold a JSON object",
            error.describe().string());

  // An open that succeeds, even of a library already open, clears it.
  OpenedLibrary good(manager, folder.file("good"));
  ASSERT_TRUE(good);
  EXPECT_FALSE(manager.getLastLibraryError(error));
  // Sets a refusal again, so that the next open, which only shares the library already open, has
  // something to clear.
  EXPECT_EQ(nullptr, manager.openLibrary(UTF8String(folder.file("bad").c_str())));
  OpenedLibrary again(manager, folder.file("good/library.json"));
  EXPECT_EQ(good.get(), again.get());
  EXPECT_FALSE(manager.getLastLibraryError(error));
}

TEST(ManagerTest, ManagerThatEndsClosesWhatIsStillOpen) {
  testsupport::TempDir folder;
  folder.write("library.json", LibraryText("forgotten"));
  const long before = LiveObjectCount();
  {
    host::Manager manager;
    // The pointer is not kept and no close follows. Ending the library is left to the manager's
    // destructor, and the count after the block shows that it did so.
    ASSERT_NE(nullptr, manager.openLibrary(UTF8String(folder.path().string().c_str())));
    EXPECT_LT(before, LiveObjectCount());
  }
  EXPECT_EQ(before, LiveObjectCount());
}

TEST(ManagerTest, InstancesOutliveTheLibraryTheyCameFrom) {
  host::Manager manager;
  InstancePtr generic;
  {
    OpenedLibrary library(manager, manager.systemLibraryDirectory());
    ASSERT_TRUE(library);
    // Only the instance leaves the block. The library closes at the end of it, so what is read
    // afterwards has to be kept alive by the instance alone.
    generic = Instantiate(*library.get(), "Generic");
  }
  ASSERT_TRUE(generic);
  EXPECT_EQ(0u, manager.openLibraryCount());
  DefinitionPtr definition(generic->getAssetDefinition());
  ASSERT_TRUE(definition);
  UTF8String id;
  definition->getId(id);
  EXPECT_EQ("Generic", id.string());
  EXPECT_NE(nullptr, generic->findProperty(UTF8String("generic_diffuse")));
}

TEST(ManagerTest, HandsOutNewSerializersAndDeserializers) {
  host::Manager manager;
  // Taken after the manager was made, so the two new objects are the only difference. Both are
  // owned by the caller and released at the end of the test.
  const long before = LiveObjectCount();
  Owned<assets::IAssetSerializer> serializer(manager.createSerializer(assets::IAssetSerializer::Options()));
  Owned<assets::IAssetDeserializer> deserializer(manager.createDeserializer());
  EXPECT_TRUE(serializer);
  EXPECT_TRUE(deserializer);
  EXPECT_EQ(before + 2, LiveObjectCount());
}

// Repeated calls on one manager give the same object, and two managers give different ones, so a
// change made through one cannot reach the other.
TEST(ManagerTest, SettingsAreTheManagersOwn) {
  host::Manager one;
  host::Manager two;
  ASSERT_NE(nullptr, one.getSettings());
  EXPECT_EQ(one.getSettings(), one.getSettings());
  EXPECT_NE(one.getSettings(), two.getSettings());
}

}  // namespace
}  // namespace hostlibtest
