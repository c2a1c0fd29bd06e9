// What every thread of a process shares in the host: a library and its asset
// definitions, the manager's counts and lists, the settings, and the private
// extraction folder. Each test releases its threads at once, so that they
// meet in the same calls.

#include <atomic>
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "Helpers.h"
#include "corvane/platform/assets/Testing.h"
#include "support/RunAtOnce.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

namespace fs = boost::filesystem;
using assets::testing::LiveObjectCount;
using testsupport::RunAtOnce;

constexpr int kThreads = 8;

const char kLibrary[] = R"({"identifier": "shared", "assets": [
  {"id": "Oak", "schema": "GenericSchema", "type": "materialappearance",
   "properties": [{"name": "generic_glossiness", "type": "scalar", "values": [0.25]}]}
]})";

class ConcurrencyTest : public ::testing::Test {
 protected:
  ConcurrencyTest() {
    root_.write("library/library.json", kLibrary);
    for (int i = 0; i < kThreads; ++i) root_.write("library/t" + std::to_string(i) + ".png", std::to_string(i));
  }

  std::string LibraryFolder() const { return root_.file("library"); }

  testsupport::TempDir root_;
};

TEST_F(ConcurrencyTest, LibraryAnswersLookupsAndInstantiatesFromManyThreadsAtOnce) {
  const long before = LiveObjectCount();
  {
    assets::LibraryError error;
    std::unique_ptr<host::Library> library = host::Library::Open(LibraryFolder(), &error);
    ASSERT_TRUE(library) << error.describe().string();
    std::atomic<int> failures{0};
    RunAtOnce(kThreads, [&](int) {
      for (int i = 0; i < 500; ++i) {
        InstancePtr instance = Instantiate(*library, "Oak");
        if (!instance || !PropertyOf(*instance, "generic_glossiness")) ++failures;
      }
    });
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0u, library->outstandingResults());
    ASSERT_NE(nullptr, library->asset("Oak"));
    // Every reference that the instances took has been given back.
    EXPECT_EQ(1, library->asset("Oak")->referenceCount());
  }
  EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(ConcurrencyTest, InstanceReadByManyThreadsAtOnceKeepsItsReferenceCount) {
  // A texture that several materials share may be read from their threads;
  // its read accessors hand out references.
  InstancePtr texture(assets::testing::InstanceBuilder("UnifiedBitmapSchema", "materialappearance").build());
  RunAtOnce(kThreads, [&](int) {
    for (int i = 0; i < 2000; ++i) {
      InstancePtr appearance(texture->getRenderAppearance());
      Owned<assets::IAssetDefinition> definition(texture->getAssetDefinition());
    }
  });
  EXPECT_EQ(1, assets::testing::ReferenceCount(texture.get()));
  const auto* definition = dynamic_cast<const host::Instance&>(*texture).assetDefinition();
  ASSERT_NE(nullptr, definition);
  EXPECT_EQ(1, definition->referenceCount());
}

TEST_F(ConcurrencyTest, ManagerCountsReferencesAndSharesOpensFromManyThreadsAtOnce) {
  host::Manager manager;
  std::vector<assets::IAssetLibrary*> opened(kThreads, nullptr);
  RunAtOnce(kThreads, [&](int thread) {
    for (int i = 0; i < 2000; ++i) {
      manager.initialize();
      manager.release();
    }
    manager.initialize();
    opened[thread] = manager.openLibrary(UTF8String(LibraryFolder().c_str()));
    manager.addLibrary("/listed/" + std::to_string(thread), host::kLibraryTypeUser);
  });
  EXPECT_EQ(kThreads, manager.referenceCount());
  ASSERT_NE(nullptr, opened[0]);
  EXPECT_EQ(std::set<assets::IAssetLibrary*>{opened[0]}, std::set<assets::IAssetLibrary*>(opened.begin(), opened.end()))
      << "threads that open one library at once share one library";
  EXPECT_EQ(static_cast<unsigned int>(kThreads), manager.openCount(opened[0]));
  EXPECT_EQ(static_cast<unsigned int>(1 + kThreads), manager.getLibraryCount());

  RunAtOnce(kThreads, [&](int thread) {
    EXPECT_EQ(opened[thread], manager.findLibrary(UTF8String("shared")));
    manager.closeLibrary(opened[thread]);
    manager.release();
  });
  EXPECT_EQ(0, manager.referenceCount());
  EXPECT_EQ(0u, manager.openLibraryCount());
}

// A thread's refusal on record outlives nothing: threads that end with one
// leave the manager and the heap as they were, while others keep working,
// and a later thread (whose id the system may have given before) has none.
TEST_F(ConcurrencyTest, ThreadsThatEndWithARefusalOnRecordLeaveNothingBehind) {
  host::Manager manager;
  for (int round = 0; round < 40; ++round) {
    RunAtOnce(kThreads, [&](int thread) {
      EXPECT_EQ(nullptr, manager.openLibrary(UTF8String(root_.file("missing-" + std::to_string(thread)).c_str())));
      // Storage that an ending thread gives back is taken again at once.
      std::vector<std::string> churn;
      for (int i = 0; i < 64; ++i) churn.emplace_back(48 + i, static_cast<char>('a' + thread));
    });
  }
  RunAtOnce(kThreads, [&](int) {
    assets::LibraryError error;
    EXPECT_FALSE(manager.getLastLibraryError(error)) << error.describe().string();
  });
  EXPECT_EQ(0u, manager.openLibraryCount());
}

TEST_F(ConcurrencyTest, SettingsResolveWhileAnotherThreadChangesThem) {
  root_.write("textures/a.png", "a");
  const std::string folder = root_.file("textures");
  const std::string expected = (fs::path(folder) / "a.png").string();
  host::Settings settings;
  settings.setLibraryDirectory(UTF8String(folder.c_str()));
  std::atomic<int> wrong{0};
  RunAtOnce(kThreads, [&](int thread) {
    for (int i = 0; i < 300; ++i) {
      if (thread == 0) {
        // The same directory again, under a new object each time, and a
        // further folder: every lookup still finds the file.
        settings.setLibraryDirectory(UTF8String(folder.c_str()));
        settings.addTextureFolder(UTF8String(root_.file("more-" + std::to_string(i)).c_str()));
      } else {
        UTF8String found;
        if (!settings.resolveFilePath(UTF8String("a.png"), found) || found.string() != expected) ++wrong;
      }
    }
  });
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(300u, settings.textureFolders().size());
}

TEST_F(ConcurrencyTest, ThreadsThatExtractWithoutAFolderShareOnePrivateFolder) {
  assets::LibraryError error;
  std::unique_ptr<host::Library> library = host::Library::Open(LibraryFolder(), &error);
  ASSERT_TRUE(library) << error.describe().string();
  auto extract = [&library](int file) {
    UTF8String path;
    const std::string uri = "zem:?asset=/t" + std::to_string(file) + ".png";
    return library->extractFile(path, UTF8String(uri.c_str()), UTF8String(""), 0) ? path.string() : std::string();
  };
  // The folder is made again when it has gone: its making is met by all
  // threads at once even when an earlier test made it first.
  const std::string first = extract(0);
  ASSERT_NE("", first);
  boost::system::error_code ignored;
  fs::remove_all(fs::path(first).parent_path(), ignored);

  std::vector<std::string> paths(kThreads);
  RunAtOnce(kThreads, [&](int thread) { paths[thread] = extract(thread); });
  std::set<std::string> folders;
  for (int thread = 0; thread < kThreads; ++thread) {
    ASSERT_NE("", paths[thread]) << "thread " << thread;
    EXPECT_EQ(std::to_string(thread), testsupport::ReadFile(paths[thread]));
    folders.insert(fs::path(paths[thread]).parent_path().string());
  }
  EXPECT_EQ(1u, folders.size());
  for (const std::string& path : paths) fs::remove(path, ignored);
}

}  // namespace
}  // namespace hostlibtest
