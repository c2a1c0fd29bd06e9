// Where the built-in system library content is found: beside the installed
// platform library when the content is there, in the source tree otherwise.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Helpers.h"
#include "core/LibraryLocation.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

namespace fs = std::filesystem;

const char kInstalledContent[] = "../share/norva-velmar/system";
const char kBuildTreeContent[] = "/source/host/platform/content/system/";

// An installed tree: prefix/lib for the library, the content where the
// library looks for it.
class InstalledTree : public ::testing::Test {
 protected:
  InstalledTree() : prefix_(fs::u8path(folder_.path().string())) {
    fs::create_directories(prefix_ / "lib");
    fs::create_directories(prefix_ / "share/norva-velmar/system");
  }

  void writeLibraryFile() const { folder_.write("share/norva-velmar/system/library.json", "{}"); }
  std::string installedAnswer() const {
    return fs::canonical(prefix_ / "share/norva-velmar/system").u8string() +
           static_cast<char>(fs::path::preferred_separator);
  }

  testsupport::TempDir folder_;
  const fs::path prefix_;
};

TEST_F(InstalledTree, ContentBesideTheLibraryIsTakenInCanonicalFormWithASeparator) {
  writeLibraryFile();
  EXPECT_EQ(installedAnswer(),
            host::ChooseSystemLibraryDirectory(prefix_ / "lib", kInstalledContent, kBuildTreeContent));
}

TEST_F(InstalledTree, WithoutALibraryFileThereTheBuildTreeContentIsTaken) {
  struct Case {
    const char* what;
    fs::path libraryFolder;
    const char* installedContent;
  };
  // The content folder exists but holds no library file in every case.
  const Case cases[] = {
      {"no library file", prefix_ / "lib", kInstalledContent},
      {"library folder unknown", fs::path(), kInstalledContent},
      {"no installed place compiled in", prefix_ / "lib", ""},
      {"a place that does not exist", prefix_ / "lib", "../share/elsewhere"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kBuildTreeContent,
              host::ChooseSystemLibraryDirectory(c.libraryFolder, c.installedContent, kBuildTreeContent))
        << c.what;
  }
}

TEST_F(InstalledTree, ALibraryFileNameThatIsAFolderIsNoContent) {
  fs::create_directories(prefix_ / "share/norva-velmar/system/library.json");
  EXPECT_EQ(kBuildTreeContent,
            host::ChooseSystemLibraryDirectory(prefix_ / "lib", kInstalledContent, kBuildTreeContent));
}

TEST_F(InstalledTree, ALinkedLibraryFolderFindsTheContentWhereTheLinkLeads) {
  writeLibraryFile();
  // A second prefix whose lib is a link into the first: "../share" from
  // there is the first prefix's share, not the second's.
  const fs::path other = prefix_ / "other";
  fs::create_directories(other);
  std::error_code error;
  fs::create_directory_symlink(prefix_ / "lib", other / "lib", error);
  if (error) GTEST_SKIP() << "cannot make a folder link here: " << error.message();
  EXPECT_EQ(installedAnswer(),
            host::ChooseSystemLibraryDirectory(other / "lib", kInstalledContent, kBuildTreeContent));
}

TEST(LibraryLocationTest, ThePlatformLibraryFileIsTheOneThisTestLoaded) {
  const fs::path file = corvane::platform::core::host::PlatformLibraryFile();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(fs::equivalent(file, fs::u8path(CORVANE_TEST_PLATFORM_LIBRARY))) << file;
}

TEST(LibraryLocationTest, TheBuildTreeFindsTheContentOfTheSourceTree) {
  const std::string directory = host::DefaultSystemLibraryDirectory();
#if defined(_WIN32)
  // Worked out from the DLL's folder and spelled the Windows way; the source
  // tree's path that the build knows need not be a Windows path at all (a
  // cross build), so the folder is known by its library file.
  EXPECT_TRUE(fs::u8path(directory).is_absolute()) << directory;
  EXPECT_EQ('\\', directory.back());
  const std::string libraryFile = testsupport::ReadFile(directory + "library.json");
  EXPECT_FALSE(libraryFile.empty()) << directory;
  EXPECT_EQ(testsupport::ReadFile(CORVANE_TEST_SOURCE_CONTENT "library.json"), libraryFile);
#else
  EXPECT_EQ(CORVANE_TEST_SOURCE_CONTENT, directory);
#endif
}

}  // namespace
}  // namespace hostlibtest
