// Extraction of packed files: whatever a packed URI holds, the file lands in
// the extraction folder, and two URIs never share a file.
#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/serialization/BlobFormat.h"
#include "assets/serialization/Serialization.h"
#include "support/TempDir.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
namespace bfs = boost::filesystem;
using corvane::platform::core::string::UTF8String;

// A blob of no assets that packs one file per URI, each holding its own
// index as text.
std::string BlobPacking(const std::vector<std::string>& uris) {
  host::BlobIndex index;
  std::string packed;
  for (std::size_t i = 0; i < uris.size(); ++i) {
    const std::string bytes = "file " + std::to_string(i);
    index.files.push_back({uris[i], packed.size(), bytes.size()});
    packed += bytes;
  }
  return host::EncodeIndex(index, true) + packed;
}

const std::vector<std::string>& HostileUris() {
  static const std::vector<std::string> uris = {
      "zem:?asset=/wood.png",
      "zem:?asset=\\wood.png",
      "zem:?asset=/Wood.png",
      "zem:?asset=/../escape.png",
      "zem:?asset=/../../escape.png",
      "zem:?asset=\\..\\..\\escape.png",
      "zem:?asset=/maps/../../escape.png",
      "zem:?asset=//tmp/escape.png",
      "zem:?asset=/C:\\Windows\\escape.png",
      "zem:?asset=/C:escape.png",
      "zem:?asset=/\\\\server\\share\\escape.png",
      "zem:?asset=/",
      "zem:?asset=/.",
      "zem:?asset=/..",
      "zem:?asset=/...",
      "zem:?asset=/.hidden",
      "zem:?asset=/CON",
      "zem:?asset=/nul.png",
      "zem:?asset=/wood.png/",
      "zem:?asset=/" + std::string(300, 'a') + ".png",
      "zem:?asset=/" + std::string(300, 'a') + ".jpg",
      std::string("zem:?asset=/nul\0byte.png", 24),
      "zem:?asset=/%2e%2e%2fescape.png",
      "zem:?asset=/tab\tand\nnewline.png",
      "../escape.png",
      "/etc/escape.png",
  };
  return uris;
}

std::string CaseFolded(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

class Extract : public ::testing::Test {
 protected:
  Extract() : stream(BlobPacking(HostileUris())), deserializer(host::CreateDeserializer()) {
    EXPECT_TRUE(deserializer->read(&stream, nullptr));
  }

  bool ExtractInto(const std::string& uri, const std::string& into, std::string& path) {
    UTF8String filled;
    bool ok = deserializer->extractFile(filled, UTF8String(uri), UTF8String(into), 0);
    path = filled.string();
    return ok;
  }

  testsupport::TempDir root;
  const std::string folder = root.file("extract");
  TestStream stream;
  DeserializerPtr deserializer;
};

TEST_F(Extract, HostileUrisStayInsideTheFolderAndNeverShareAFile) {
  const std::vector<std::string>& uris = HostileUris();
  std::set<std::string> paths;
  std::set<std::string> caseFolded;
  for (std::size_t i = 0; i < uris.size(); ++i) {
    std::string path;
    ASSERT_TRUE(ExtractInto(uris[i], folder, path)) << i;
    EXPECT_EQ(bfs::canonical(bfs::path(path).parent_path()), bfs::canonical(folder)) << i << ": " << path;
    EXPECT_TRUE(bfs::is_regular_file(path)) << i;
    EXPECT_TRUE(paths.insert(path).second) << i << " shares " << path;
    // Where the file system ignores case (Windows, macOS), names that differ
    // only in case are one file.
    EXPECT_TRUE(caseFolded.insert(CaseFolded(path)).second) << i << " shares " << path << " but for case";
  }
  // Each file still holds its own bytes: no later URI overwrote it.
  std::size_t i = 0;
  for (const std::string& uri : uris) {
    std::string path;
    ASSERT_TRUE(ExtractInto(uri, folder, path));
    EXPECT_EQ(testsupport::ReadFile(path), "file " + std::to_string(i)) << i;
    ++i;
  }
  // Nothing beside the folder, and the folder holds exactly those files.
  std::vector<bfs::path> beside(bfs::directory_iterator(root.path()), bfs::directory_iterator());
  EXPECT_EQ(beside, std::vector<bfs::path>{bfs::path(folder)});
  std::size_t count = std::distance(bfs::directory_iterator(folder), bfs::directory_iterator());
  EXPECT_EQ(count, uris.size());
}

TEST_F(Extract, PlainNameIsKept) {
  std::string path;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", folder, path));
  EXPECT_EQ(bfs::path(path).filename().string(), "wood.png");
}

// A name in capitals keeps its letters and extension, readable, with the
// hash that sets it apart from its lower-case twin.
TEST_F(Extract, NameWithCapitalsGetsItsOwnReadableName) {
  std::string lower, capitals;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", folder, lower));
  ASSERT_TRUE(ExtractInto("zem:?asset=/Wood.png", folder, capitals));
  const std::string name = bfs::path(capitals).filename().string();
  EXPECT_EQ(name.substr(0, 5), "Wood~") << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".png") << name;
  EXPECT_NE(CaseFolded(name), "wood.png");
  EXPECT_EQ(testsupport::ReadFile(lower), "file 0");
  EXPECT_EQ(testsupport::ReadFile(capitals), "file 2");
}

TEST_F(Extract, UriNotInTheBlobExtractsNothing) {
  UTF8String path("unchanged");
  EXPECT_FALSE(deserializer->extractFile(path, UTF8String("zem:?asset=/other.png"), UTF8String(folder), 0));
  EXPECT_EQ(path.string(), "unchanged");
  EXPECT_FALSE(bfs::exists(folder));
}

TEST_F(Extract, EmptyFolderMeansAPrivateFolderOfTheProcess) {
  std::string first, second;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", "", first));
  ASSERT_TRUE(ExtractInto("zem:?asset=/../escape.png", "", second));
  const bfs::path privateFolder = bfs::path(first).parent_path();
  EXPECT_EQ(bfs::path(second).parent_path(), privateFolder);
  EXPECT_EQ(bfs::canonical(privateFolder.parent_path()), bfs::canonical(bfs::temp_directory_path()));
  EXPECT_EQ(testsupport::ReadFile(first), "file 0");
#ifndef _WIN32
  EXPECT_EQ(bfs::status(privateFolder).permissions() & bfs::perms::all_all, bfs::perms::owner_all);
#endif
  bfs::remove(first);
  bfs::remove(second);
}

// A link planted in the folder under the name a URI maps to is replaced, not
// written through.
TEST_F(Extract, LinkInTheFolderIsNotFollowed) {
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  const std::string outside = root.write("outside.txt", "keep");
  bfs::create_directories(folder);
  bfs::create_symlink(outside, bfs::path(folder) / "wood.png");
  std::string path;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", folder, path));
  EXPECT_EQ(testsupport::ReadFile(outside), "keep");
  EXPECT_FALSE(bfs::is_symlink(path));
  EXPECT_EQ(testsupport::ReadFile(path), "file 0");
}

}  // namespace
}  // namespace hostserialtest
