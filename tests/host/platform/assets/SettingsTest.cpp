// The manager's settings: relative file paths resolved against the library
// directory and the texture folders, and never anywhere else.

#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "Helpers.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

namespace fs = boost::filesystem;

// root/
//   outside.png               the file that every escape would reach
//   library/  a.png  sub/b.png  link.png -> ../outside.png  folder.png/
//             out -> ..  (a folder link leading out)  inner -> sub  (one staying in)
//   textures/ a.png  c.png
//   more/     c.png  d.png
class SettingsTest : public ::testing::Test {
 protected:
  // Each file's content names the folder it lies in, so a test can tell which of two files with
  // the same name was found. `a.png` is in both library and textures, and `c.png` in both textures
  // and more, which makes the search order visible.
  SettingsTest() {
    outside_ = root_.write("outside.png", "outside");
    root_.write("library/a.png", "library a");
    root_.write("library/sub/b.png", "library b");
    root_.write("textures/a.png", "textures a");
    root_.write("textures/c.png", "textures c");
    root_.write("more/c.png", "more c");
    root_.write("more/d.png", "more d");
    fs::create_directories(root_.path() / "library" / "folder.png");
    // Creating links may fail where the platform does not permit it. The tree is then built
    // without them: paths through a link find no file, and the test that needs working links skips
    // itself.
    boost::system::error_code ignored;
    fs::create_symlink(root_.path() / "outside.png", root_.path() / "library" / "link.png", ignored);
    fs::create_directory_symlink(root_.path(), root_.path() / "library" / "out", ignored);
    fs::create_directory_symlink(root_.path() / "library" / "sub", root_.path() / "library" / "inner", ignored);

    settings_.setLibraryDirectory(UTF8String(Folder("library").c_str()));
    settings_.addTextureFolder(UTF8String(Folder("textures").c_str()));
    settings_.addTextureFolder(UTF8String(Folder("more").c_str()));
  }

  std::string Folder(const std::string& name) const { return root_.file(name); }

  // The content of the file `relative` resolves to, or "(none)".
  std::string Resolve(const std::string& relative) {
    // The old text shows that a failed call empties its output: the check below demands that the
    // answer and a non-empty path go together.
    UTF8String full("stale");
    // The size is passed along so that a path with a zero byte inside is handed over whole instead
    // of ending at that byte.
    const bool found = settings_.resolveFilePath(UTF8String(relative.c_str(), relative.size()), full);
    EXPECT_EQ(found, !full.isEmpty()) << relative;
    return found ? testsupport::ReadFile(full.string()) : std::string("(none)");
  }

  testsupport::TempDir root_;
  std::string outside_;
  host::Settings settings_;
};

// The first folder that holds the file wins: `a.png` comes from the library although textures has
// one too, `c.png` from textures before more, and `d.png` only from the last folder.
TEST_F(SettingsTest, LibraryDirectoryFirstThenTextureFoldersInOrder) {
  EXPECT_EQ("library a", Resolve("a.png"));
  EXPECT_EQ("library b", Resolve("sub/b.png"));
  EXPECT_EQ("textures c", Resolve("c.png"));
  EXPECT_EQ("more d", Resolve("d.png"));
  EXPECT_EQ("(none)", Resolve("missing.png"));
}

TEST_F(SettingsTest, AnswerIsTheFolderJoinedWithThePath) {
  const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
  UTF8String full;
  ASSERT_TRUE(settings_.resolveFilePath(UTF8String("sub/b.png"), full));
  // The joining separator is the platform's own, but the slash inside the relative path stays as
  // it was given.
  EXPECT_EQ(Folder("library") + separator + "sub/b.png", full.string());

  // A folder given with its separator gets no second one.
  host::Settings withSeparator;
  withSeparator.setLibraryDirectory(UTF8String((Folder("library") + "/").c_str()));
  ASSERT_TRUE(withSeparator.resolveFilePath(UTF8String("a.png"), full));
  EXPECT_EQ(Folder("library") + "/a.png", full.string());
}

// The names are UTF-8 bytes. The accented letter is not folded to a plain one, so `etude` finds
// nothing.
TEST_F(SettingsTest, NamesBeyondAsciiResolveAsTheyAre) {
  root_.write("more/\xc3\xa9tude/\xe6\x9c\xa8.png", "wood");
  EXPECT_EQ("wood", Resolve("\xc3\xa9tude/\xe6\x9c\xa8.png"));
  EXPECT_EQ("(none)", Resolve("etude/\xe6\x9c\xa8.png"));
}

TEST_F(SettingsTest, BackslashesSeparateComponents) {
  EXPECT_EQ("library b", Resolve("sub\\b.png"));
  // Components of a single dot are dropped, unlike two dots, which are refused.
  EXPECT_EQ("library b", Resolve("./sub/./b.png"));
}

TEST_F(SettingsTest, NeverResolvesOutsideItsFolders) {
  // Refusal goes by the form of the path and not only by where it would end: `sub/../a.png` would
  // lead back to an existing library file and is still refused. The entry with a zero byte gives
  // its length, 5 + 1 + 18 = 24, because a plain literal would stop after `a.png`.
  const std::string kHostile[] = {
      "",
      "../outside.png",
      "..\\outside.png",
      "sub/../../outside.png",
      "sub\\..\\..\\outside.png",
      "../library/a.png",  // even back into a searched folder
      "sub/../a.png",
      "..",
      "sub/..",
      ".../outside.png",
      ". ./outside.png",
      ".. /outside.png",
      "../ ",
      "/outside.png",
      "\\outside.png",
      "\\\\server\\share\\outside.png",
      "//server/share/outside.png",
      "C:outside.png",
      "C:\\outside.png",
      "c:/outside.png",
      "file:outside.png",
      "file:///outside.png",
      "a.png:stream",
      std::string("a.png\0/../../outside.png", 24),
      "link.png",    // a link inside the folder that points outside it
      "out/outside.png",  // a folder link on the way out
      "./out/./outside.png",
      "folder.png",  // not a file
      "a.png/",      // a file named as a folder
      "sub/b.png\\",
  };
  // This file exists, so only its absolute path can be the reason for the refusal. The path is
  // known only at run time and is therefore tried apart from the table.
  const std::string absolute = outside_;
  for (const std::string& path : kHostile) {
    SCOPED_TRACE("\"" + path + "\"");
    EXPECT_EQ("(none)", Resolve(path));
  }
  SCOPED_TRACE(absolute);
  EXPECT_EQ("(none)", Resolve(absolute));
}

TEST_F(SettingsTest, LinksThatStayInsideResolve) {
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  EXPECT_EQ("library b", Resolve("inner/b.png"));
  // A doubled separator counts as one, and the link leads to `sub`, which is inside the library
  // directory.
  EXPECT_EQ("library b", Resolve("./inner//b.png"));
}

TEST_F(SettingsTest, TextureFoldersIgnoreEmptyAndRepeatedFolders) {
  settings_.addTextureFolder(UTF8String(""));
  settings_.addTextureFolder(UTF8String(Folder("textures").c_str()));
  // The fixture added textures and more. The repeated folder keeps its first position and is not
  // moved to the end, so the search order stays the same.
  ASSERT_EQ(2u, settings_.textureFolders().size());
  EXPECT_EQ(Folder("textures"), settings_.textureFolders()[0]);
  EXPECT_EQ(Folder("more"), settings_.textureFolders()[1]);
}

// A folder taken out is no longer searched; the others keep their order, and
// a folder not listed (or spelt otherwise) changes nothing.
TEST_F(SettingsTest, RemovedTextureFoldersAreNoLongerSearched) {
  const UTF8String textures(Folder("textures").c_str());
  EXPECT_TRUE(settings_.hasTextureFolder(textures));
  settings_.removeTextureFolder(UTF8String(Folder("nowhere").c_str()));
  settings_.removeTextureFolder(UTF8String((Folder("textures") + "/").c_str()));
  EXPECT_EQ(2u, settings_.textureFolders().size());
  settings_.removeTextureFolder(textures);
  EXPECT_FALSE(settings_.hasTextureFolder(textures));
  EXPECT_EQ(std::vector<std::string>{Folder("more")}, settings_.textureFolders());
  EXPECT_EQ("more c", Resolve("c.png"));
  settings_.addTextureFolder(textures);
  EXPECT_EQ((std::vector<std::string>{Folder("more"), Folder("textures")}), settings_.textureFolders());
}

TEST_F(SettingsTest, EmptyLibraryDirectoryLeavesTheTextureFolders) {
  settings_.setLibraryDirectory(UTF8String(""));
  // With no library directory the search starts at the texture folders, so the copy in textures is
  // now found, while `sub/b.png` existed only in the library.
  EXPECT_EQ("textures a", Resolve("a.png"));
  EXPECT_EQ("(none)", Resolve("sub/b.png"));
  settings_.clear();
  // `c.png` lies in both texture folders, so finding nothing shows that clearing removed them as
  // well.
  EXPECT_EQ("(none)", Resolve("c.png"));
}

TEST_F(SettingsTest, MissingFoldersResolveNothing) {
  host::Settings settings;
  settings.setLibraryDirectory(UTF8String(Folder("nowhere").c_str()));
  settings.addTextureFolder(UTF8String(Folder("neither").c_str()));
  UTF8String full("stale");
  EXPECT_FALSE(settings.resolveFilePath(UTF8String("a.png"), full));
  // The output is emptied here too, though no folder could be searched.
  EXPECT_TRUE(full.isEmpty());
}

}  // namespace
}  // namespace hostlibtest
