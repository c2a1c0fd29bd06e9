#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "convert/TexturePaths.h"
#include "norvacore/Utilities.h"
#include "support/TempDir.h"

namespace {

using Norva::UTF16String;
using Norva::UTF8String;

UTF16String Native(const std::string& utf8Path) { return UTF16String(UTF8String(utf8Path.c_str())); }

#if defined(_WIN32)
const wchar_t kSeparator[] = L"\\";
#else
const wchar_t kSeparator[] = L"/";
#endif

TEST(PrefixLibraryDirectoryTest, JoinsWithExactlyOneSeparator) {
  struct Row {
    const wchar_t* directory;
    const wchar_t* relative;
    UTF16String expected;
  };
  const Row rows[] = {
      {L"D:\\lib\\", L"maps\\wood.png", UTF16String(L"D:\\lib\\maps\\wood.png")},
      {L"/opt/lib/", L"maps/wood.png", UTF16String(L"/opt/lib/maps/wood.png")},
      {L"D:\\lib/", L"wood.png", UTF16String(L"D:\\lib/wood.png")},
      // Without a trailing separator the two used to run together.
      {L"D:\\lib", L"maps\\wood.png", UTF16String(L"D:\\lib") + UTF16String(kSeparator) + UTF16String(L"maps\\wood.png")},
      {L"/opt/lib", L"maps/wood.png", UTF16String(L"/opt/lib") + UTF16String(kSeparator) + UTF16String(L"maps/wood.png")},
      {L"", L"maps/wood.png", UTF16String(L"maps/wood.png")},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, Norva::PrefixLibraryDirectory(UTF16String(row.directory), UTF16String(row.relative)))
        << UTF8String(UTF16String(row.directory)).Value() << " + " << UTF8String(UTF16String(row.relative)).Value();
  }
}

// Asset data written on Windows separates with "\\"; elsewhere it must still
// name the file below the library directory.
TEST(WithNativeSeparatorsTest, BackslashesSeparateWhereTheyAreNotTheSeparator) {
  struct Row {
    const wchar_t* relative;
    const wchar_t* elsewhere;  // the answer where "/" is the separator
  };
  const Row rows[] = {
      {L"maps\\wood.png", L"maps/wood.png"},
      {L"maps/wood.png", L"maps/wood.png"},
      {L"a\\b/c\\\u00E9.png", L"a/b/c/\u00E9.png"},
      {L"wood.png", L"wood.png"},
      {L"", L""},
  };
  for (const Row& row : rows) {
#if defined(_WIN32)
    const UTF16String expected(row.relative);
#else
    const UTF16String expected(row.elsewhere);
#endif
    EXPECT_EQ(expected, Norva::WithNativeSeparators(UTF16String(row.relative)))
        << UTF8String(UTF16String(row.relative)).Value();
  }
}

// The path of the copy is known before copying, so a caller can say where the
// copy would have gone even when it fails.
TEST(CopyTextureFileTest, NamesTheTargetEvenWhenTheCopyFails) {
  testsupport::TempDir folder;
  UTF16String copyPath(L"unchanged");
  EXPECT_THROW(Norva::CopyTextureFile(Native(folder.file("missing.png")), Native(folder.file("out")), copyPath),
               Norva::GeneralException);
  EXPECT_EQ(Native((folder.path() / "out" / "missing.png").string()), copyPath);
}

TEST(CopyTextureFileTest, CopiesUnderTheSourcesFileName) {
  testsupport::TempDir folder;
  const std::string source = folder.write("maps/oak.jpg", "oak bytes");
  UTF16String copyPath;
  Norva::CopyTextureFile(Native(source), Native(folder.path().string()), copyPath);
  EXPECT_EQ(Native(folder.file("oak.jpg")), copyPath);
  EXPECT_EQ("oak bytes", testsupport::ReadFile(folder.file("oak.jpg")));
}

// A source that names the folder itself is no file: it must not pass for a
// copy onto itself.
TEST(CopyTextureFileTest, FolderAsSourceStillFails) {
  testsupport::TempDir folder;
  const std::string self = (folder.path() / ".").string();
  UTF16String copyPath;
  EXPECT_THROW(Norva::CopyTextureFile(Native(self), Native(folder.path().string()), copyPath),
               Norva::GeneralException);
}

}  // namespace
