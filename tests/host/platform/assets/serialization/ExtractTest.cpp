// Extraction of packed files: whatever a packed URI holds, the file lands in
// the extraction folder, and two URIs never share a file.
#include <atomic>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/SafeFileName.h"
#include "assets/serialization/BlobFormat.h"
#include "assets/serialization/Serialization.h"
#include "support/PlantedLinks.h"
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

// Pairs of URIs that a search found sharing the 64-bit hash that names were
// made with before: each of a pair now gets a name of its own from the first
// choice alone, which is all that two processes extracting into one folder
// share. Within a process the names stay apart and stable as ever, from any
// reader of the folder, also where the file system ignores case.
TEST(ExtractNames, UrisWhoseOldHashesMetGetTwoFiles) {
  const std::vector<std::vector<std::string>> pairs = {
      {"zem:?asset=/8a7be4349a13b50e/wood.png", "zem:?asset=/ea987c1f2b6aaf4d/wood.png"},
      {"zem:?asset=/3194542bd0ee4d48/wood.png", "zem:?asset=/0782bca0d66483d2/wood.png"}};
  for (const std::vector<std::string>& pair : pairs) {
    EXPECT_NE(CaseFolded(host::SafeFileName(pair[0])), CaseFolded(host::SafeFileName(pair[1]))) << pair[0];
  }
  const std::vector<std::string>& uris = pairs[0];
  testsupport::TempDir folder;
  TestStream both(BlobPacking(uris));
  TestStream onlyFirst(BlobPacking({uris[0]}));
  TestStream onlySecond(BlobPacking({"zem:?asset=/other.png", uris[1]}));
  DeserializerPtr one(host::CreateDeserializer());
  DeserializerPtr other(host::CreateDeserializer());
  DeserializerPtr third(host::CreateDeserializer());
  ASSERT_TRUE(one->read(&both, nullptr));
  ASSERT_TRUE(other->read(&onlyFirst, nullptr));
  ASSERT_TRUE(third->read(&onlySecond, nullptr));
  auto extract = [&](assets::IAssetDeserializer& from, const std::string& uri, const std::string& into) {
    UTF8String path;
    EXPECT_TRUE(from.extractFile(path, UTF8String(uri), UTF8String(into), 0)) << uri;
    return path.string();
  };
  for (const std::string& into : {folder.file("one"), folder.file("two")}) {
    const std::string first = extract(*one, uris[0], into);
    const std::string second = extract(*one, uris[1], into);
    EXPECT_NE(CaseFolded(first), CaseFolded(second)) << into;
    EXPECT_EQ(testsupport::ReadFile(first), "file 0");
    EXPECT_EQ(testsupport::ReadFile(second), "file 1");
    // The same URI keeps its name, from any reader of the folder.
    EXPECT_EQ(extract(*one, uris[0], into), first);
    EXPECT_EQ(extract(*other, uris[0], into), first);
    EXPECT_EQ(extract(*third, uris[1], into), second);
    EXPECT_EQ(testsupport::ReadFile(second), "file 1");
  }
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
  EXPECT_EQ(bfs::canonical(privateFolder.parent_path()), bfs::canonical(bfs::temp_directory_path())) << first;
  EXPECT_EQ(testsupport::ReadFile(first), "file 0");
#ifndef _WIN32
  EXPECT_EQ(bfs::status(privateFolder).permissions() & bfs::perms::all_all, bfs::perms::owner_all);
#endif
  bfs::remove(first);
  bfs::remove(second);
}

// A link planted in the folder under the name a URI maps to is replaced, not
// written through: neither a symbolic link nor a hard link to a file outside.
TEST_F(Extract, LinkInTheFolderIsNotFollowed) {
  const std::string& noSymbolicLinks = testsupport::SymbolicLinksUnavailable();
  for (const testsupport::PlantedLink& c : testsupport::PlantedLinks()) {
    if (c.symbolic && !noSymbolicLinks.empty()) continue;
    testsupport::TempDir into;
    const std::string outside = root.write(std::string("outside ") + c.kind, "keep");
    std::string path;
    ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", into.path().string(), path)) << c.kind;
    bfs::remove(path);
    c.plant(outside, path);
    ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", into.path().string(), path)) << c.kind;
    EXPECT_EQ(testsupport::ReadFile(outside), "keep") << c.kind;
    EXPECT_EQ(bfs::hard_link_count(outside), 1u) << c.kind;
    EXPECT_FALSE(bfs::is_symlink(path)) << c.kind;
    EXPECT_EQ(testsupport::ReadFile(path), "file 0") << c.kind;
    EXPECT_EQ(testsupport::EntryNames(into.path()), std::vector<std::string>{bfs::path(path).filename().string()})
        << c.kind;
  }
  if (!noSymbolicLinks.empty()) GTEST_SKIP() << "symbolic links left out: " << noSymbolicLinks;
}

#ifndef _WIN32
// The folder is opened once. Swapped for a link to another folder after the
// first file, the later files still go where the first went; a folder that
// is a link when it is first used is refused, since that is what a swap
// leaves.
TEST_F(Extract, AFolderSwappedForALinkLeadsNowhereElse) {
  const std::string elsewhere = root.file("elsewhere");
  bfs::create_directory(elsewhere);
  std::string first;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", folder, first));
  bfs::rename(folder, root.file("moved"));
  bfs::create_directory_symlink(elsewhere, folder);
  std::string second;
  EXPECT_TRUE(ExtractInto(HostileUris()[2], folder, second));
  EXPECT_TRUE(testsupport::EntryNames(elsewhere).empty());
  EXPECT_EQ(testsupport::EntryNames(root.path() / "moved").size(), 2u);

  DeserializerPtr fresh(host::CreateDeserializer());
  ASSERT_TRUE(fresh->read(&stream, nullptr));
  UTF8String path;
  EXPECT_FALSE(fresh->extractFile(path, UTF8String("zem:?asset=/wood.png"), UTF8String(folder), 0));
  EXPECT_TRUE(testsupport::EntryNames(elsewhere).empty());
  bfs::remove(folder);
}

// Not a test of the suite: a check to run by hand, since the outcome of a race
// is not deterministic. A second thread keeps planting a link to a file
// outside under the name being extracted; no byte may ever land there.
//   hostserial_tests --gtest_also_run_disabled_tests --gtest_filter='*LinkRace*'
TEST_F(Extract, DISABLED_LinkRaceNeverWritesOutside) {
  const std::string outside = root.write("outside.txt", "keep");
  std::string path;
  ASSERT_TRUE(ExtractInto("zem:?asset=/wood.png", folder, path));
  std::atomic<bool> stop{false};
  std::atomic<long> planted{0};
  std::thread planter([&] {
    while (!stop.load()) {
      boost::system::error_code ignored;
      bfs::remove(path, ignored);
      bfs::create_symlink(outside, path, ignored);
      if (!ignored) ++planted;
    }
  });
  const int rounds = 20000;
  int extracted = 0;
  int escaped = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string again;
    if (ExtractInto("zem:?asset=/wood.png", folder, again)) ++extracted;
    if (testsupport::ReadFile(outside) != "keep") {
      ++escaped;
      root.write("outside.txt", "keep");
    }
  }
  stop.store(true);
  planter.join();
  std::printf("%d extractions of %d succeeded, %d wrote outside, %ld links planted\n", extracted, rounds, escaped,
              planted.load());
  EXPECT_EQ(escaped, 0);
}
#endif

}  // namespace
}  // namespace hostserialtest
