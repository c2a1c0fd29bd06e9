// An open library: lookups and their results, instantiation, and copying
// the library's files out without ever writing outside the target folder.

#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "Helpers.h"
#include "assets/SafeFileName.h"
#include "assets/serialization/Serialization.h"
#include "corvane/platform/assets/Testing.h"
#include "support/FileSizeLimit.h"
#include "support/PlantedLinks.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

namespace fs = boost::filesystem;
using assets::testing::LiveObjectCount;

// Two assets whose ids share a prefix, so a search for "Oak" has to match the whole id and not
// stop at "OakMap". The tests rely on the file order, on the identifier "woods" and on the value
// 0.25.
const char kLibrary[] = R"({"identifier": "woods", "assets": [
  {"id": "Oak", "schema": "GenericSchema", "type": "materialappearance",
   "properties": [{"name": "generic_glossiness", "type": "scalar", "values": [0.25]}]},
  {"id": "OakMap", "schema": "UnifiedBitmapSchema", "type": "texture",
   "properties": [{"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/oak.png"], "flags": 1}]}
]})";

// root/
//   secret.png                    what every escape would reach
//   library/ library.json oak.png maps/oak.png link.png -> ../secret.png
class LibraryTest : public ::testing::Test {
 protected:
  // Lays out the tree and then opens the library. A constructor cannot hold a fatal assertion, so
  // a failed open just leaves library_ null and error_ filled. Tests that use library_ therefore
  // start with ASSERT_TRUE(library_) and print error_.
  LibraryTest() {
    root_.write("secret.png", "secret");
    root_.write("library/library.json", kLibrary);
    // Two files share the base name oak.png but differ in content, so an extraction that lost the
    // maps folder on the way would show up as "oak" instead of "maps oak".
    root_.write("library/oak.png", "oak");
    root_.write("library/maps/oak.png", "maps oak");
    boost::system::error_code ignored;
    // The error is dropped because some systems do not let the process create symbolic links. The
    // link.png case of the refusal test still holds then, as the file is simply missing.
    fs::create_symlink(root_.path() / "secret.png", root_.path() / "library" / "link.png", ignored);
    library_ = host::Library::Open(root_.file("library"), &error_);
  }

  // Extracts `uri` into `folder`; answers the path filled in, or "(refused)".
  std::string Extract(const std::string& uri, const std::string& folder) {
    // The preset text shows whether a refused call wrote to its out parameter. It must come back
    // unchanged, which is checked here for each refusal that any test provokes.
    UTF8String path("untouched");
    if (!library_->extractFile(path, UTF8String(uri.c_str()), UTF8String(folder.c_str()), 0)) {
      EXPECT_EQ("untouched", path.string());
      return "(refused)";
    }
    // The path is the one the library reported, not one put together here, so callers compare it
    // with the place they expect the copy to be.
    return path.string();
  }

  // Declared first and so destroyed last: library_ is closed before the folder it was opened from
  // goes away. Keep this order when adding members.
  testsupport::TempDir root_;
  assets::LibraryError error_;
  std::unique_ptr<host::Library> library_;
};

// The definition is read only after its lookup result has been released. That order is the point
// of the test: getAsset() hands out a reference of its own, which must not depend on the result
// staying alive.
TEST_F(LibraryTest, FindsAssetsByIdAndHandsOutNewReferences) {
  ASSERT_TRUE(library_) << error_.describe().string();
  assets::AssetLookupResult* found = library_->findAsset(UTF8String("Oak"));
  ASSERT_NE(nullptr, found);
  EXPECT_FALSE(found->isEmpty());
  DefinitionPtr asset(found->getAsset());
  library_->releaseResult(found);
  ASSERT_TRUE(asset);
  UTF8String id;
  UTF8String libraryId;
  asset->getId(id);
  asset->getLibraryId(libraryId);
  EXPECT_EQ("Oak", id.string());
  EXPECT_EQ("woods", libraryId.string());
  // Counts results handed out and not yet released. The definition still held in asset does not
  // keep its result outstanding.
  EXPECT_EQ(0u, library_->outstandingResults());
}

// A failed lookup answers an object, not null, so a caller has to release it just like a
// successful one. The live object count proves both halves: one more after the lookup, back to the
// start after the release.
TEST_F(LibraryTest, MissingIdGivesAnEmptyResultThatStillNeedsReleasing) {
  ASSERT_TRUE(library_) << error_.describe().string();
  const long before = LiveObjectCount();
  // An unknown id, the empty id, and "oak", which differs from the existing "Oak" only in case:
  // ids are matched case-sensitively.
  for (const char* id : {"Pine", "", "oak"}) {
    SCOPED_TRACE(id);
    assets::AssetLookupResult* result = library_->findAsset(UTF8String(id));
    ASSERT_NE(nullptr, result);
    EXPECT_TRUE(result->isEmpty());
    EXPECT_EQ(nullptr, result->getAsset());
    EXPECT_EQ(before + 1, LiveObjectCount());
    library_->releaseResult(result);
    EXPECT_EQ(before, LiveObjectCount());
  }
}

// A result belongs to the library that made it. Handing it to another one must neither end it nor
// disturb the count of its owner.
TEST_F(LibraryTest, ReleaseResultIgnoresNullAndForeignResults) {
  ASSERT_TRUE(library_) << error_.describe().string();
  std::unique_ptr<host::Library> other = host::Library::Open(root_.file("library"));
  ASSERT_TRUE(other);
  assets::AssetLookupResult* theirs = other->findAsset(UTF8String("Oak"));
  library_->releaseResult(nullptr);
  library_->releaseResult(theirs);
  // Still 1, so library_ did not release the result on behalf of the other library. The result is
  // read on the next line, which would touch freed memory had it been ended.
  EXPECT_EQ(1u, other->outstandingResults());
  EXPECT_FALSE(theirs->isEmpty());  // still alive
  other->releaseResult(theirs);
}

TEST_F(LibraryTest, ClosingWithResultsOutstandingEndsThem) {
  // Taken while the fixture's own library_ is open, so that one is part of the baseline and only
  // the library opened below and its results can move the count.
  const long before = LiveObjectCount();
  {
    std::unique_ptr<host::Library> library = host::Library::Open(root_.file("library"));
    ASSERT_TRUE(library);
    // Both results are dropped on purpose. The second is an empty one for an id that does not
    // exist, and it counts as outstanding too, hence the 2 below.
    library->findAsset(UTF8String("Oak"));
    library->findAsset(UTF8String("None"));
    EXPECT_EQ(2u, library->outstandingResults());
  }
  EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(LibraryTest, ListsItsAssetIdsInFileOrder) {
  ASSERT_TRUE(library_) << error_.describe().string();
  ASSERT_EQ(2u, library_->getAssetCount());
  UTF8String first, second, untouched("untouched");
  EXPECT_TRUE(library_->getAssetId(0, first));
  EXPECT_TRUE(library_->getAssetId(1, second));
  // Index 2 equals the asset count and is the first one out of range. The call answers false and
  // leaves the string alone.
  EXPECT_FALSE(library_->getAssetId(2, untouched));
  EXPECT_EQ("Oak", first.string());
  EXPECT_EQ("OakMap", second.string());
  EXPECT_EQ("untouched", untouched.string());
}

// Instantiation goes by the identity of the definition, not by its id: a definition with the same
// id, read from the same file by a second library, is refused with null.
TEST_F(LibraryTest, InstantiatesOnlyItsOwnAssets) {
  ASSERT_TRUE(library_) << error_.describe().string();
  InstancePtr oak = Instantiate(*library_, "Oak");
  ASSERT_TRUE(oak);
  auto* glossiness = dynamic_cast<assets::IScalarValue*>(
      oak->findProperty(UTF8String("generic_glossiness"))->getValue());
  ASSERT_NE(nullptr, glossiness);
  // Exact comparison is fine here because 0.25 is a power of two and has an exact binary
  // representation.
  EXPECT_EQ(0.25, glossiness->getScalar(0));

  // The same asset read by another library is not this library's.
  std::unique_ptr<host::Library> other = host::Library::Open(root_.file("library"));
  ASSERT_TRUE(other);
  EXPECT_EQ(nullptr, library_->instantiate(other->asset("Oak")));
  EXPECT_EQ(nullptr, library_->instantiate(nullptr));
}

// Each URI names one of the two files, with or without the zem prefix and with either kind of
// slash. The copy lands directly in the target folder under the name SafeFileName makes of the
// URI.
TEST_F(LibraryTest, ExtractsFilesUnderTheirSafeNames) {
  ASSERT_TRUE(library_) << error_.describe().string();
  testsupport::TempDir out;
  const struct {
    const char* uri;
    const char* content;
  } kCases[] = {
      {"zem:?asset=/oak.png", "oak"},
      {"zem:?asset=\\oak.png", "oak"},
      {"zem:?asset=/maps/oak.png", "maps oak"},
      {"zem:?asset=\\maps\\oak.png", "maps oak"},
      {"maps/oak.png", "maps oak"},
      {"oak.png", "oak"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.uri);
    // The content is read right after each extraction. All cases share one target folder, so URIs
    // that map to the same name replace one another's copy.
    const std::string path = Extract(c.uri, out.path().string());
    EXPECT_EQ((out.path() / host::SafeFileName(c.uri)).string(), path);
    EXPECT_EQ(c.content, testsupport::ReadFile(path));
  }
  // The loop takes its expected names from SafeFileName itself and would agree with whatever that
  // returns. This line pins one of them to a literal name.
  EXPECT_EQ(out.file("oak.png"), Extract("zem:?asset=/oak.png", out.path().string()));
}

// The secret.png aimed at really exists, so these refusals come from where the file lies and not
// from its absence. Extract also checks that the out path stays untouched in each case.
TEST_F(LibraryTest, RefusesFilesOutsideTheLibraryFolder) {
  ASSERT_TRUE(library_) << error_.describe().string();
  testsupport::TempDir out;
  // Climbs in both slash styles, absolute paths, and names that are not a regular file. For
  // example /maps/../../secret.png goes into maps, back to library and up to root, where
  // secret.png lies, so looking only at the start of the path would let it through.
  const std::string kHostile[] = {
      "zem:?asset=/../secret.png",
      "zem:?asset=\\..\\secret.png",
      "zem:?asset=/maps/../../secret.png",
      "../secret.png",
      "maps\\..\\..\\secret.png",
      root_.file("secret.png"),
      "zem:?asset=" + root_.file("secret.png"),
      "C:\\secret.png",
      "zem:?asset=/link.png",  // inside, but a link to the outside
      "zem:?asset=/maps",      // a folder
      "zem:?asset=/missing.png",
      "zem:?asset=/",
      "",
  };
  for (const std::string& uri : kHostile) {
    SCOPED_TRACE(uri);
    EXPECT_EQ("(refused)", Extract(uri, out.path().string()));
  }
  // A refusal must leave nothing behind in the target folder, neither an empty file nor a partial
  // one. One check after the loop covers all the cases.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(LibraryTest, ExtractionMakesTheFolderAndReplacesAnOlderCopy) {
  ASSERT_TRUE(library_) << error_.describe().string();
  testsupport::TempDir out;
  const std::string folder = out.file("new/deeper");
  // Writing the older copy also creates new/deeper, so this first half tests replacement in a
  // folder that exists. The second half names a folder that does not exist and has to be made by
  // the extraction.
  out.write("new/deeper/oak.png", "older");
  EXPECT_EQ(testsupport::JoinPath(folder, "oak.png"), Extract("zem:?asset=/oak.png", folder));
  EXPECT_EQ("oak", testsupport::ReadFile(testsupport::JoinPath(folder, "oak.png")));

  const std::string fresh = out.file("fresh");
  EXPECT_EQ(testsupport::JoinPath(fresh, "oak.png"), Extract("zem:?asset=/oak.png", fresh));
}

// Source and destination are the same file here. A copy that opened the destination for writing
// first would empty the source before reading it, so the content is checked as well as the path.
TEST_F(LibraryTest, ExtractingOntoTheSourceItselfKeepsIt) {
  ASSERT_TRUE(library_) << error_.describe().string();
  const std::string folder = root_.file("library");
  EXPECT_EQ(testsupport::JoinPath(folder, "oak.png"), Extract("zem:?asset=/oak.png", folder));
  EXPECT_EQ("oak", testsupport::ReadFile(root_.file("library/oak.png")));

  // Also when the source is a link of the library's that stays inside it.
  SKIP_WITHOUT_SYMBOLIC_LINKS();
  // The relative target is resolved from the folder of the link, so alias.png leads to
  // library/oak.png and stays inside the library, unlike link.png of the fixture.
  fs::create_symlink("oak.png", root_.path() / "library" / "alias.png");
  EXPECT_EQ(testsupport::JoinPath(folder, "alias.png"), Extract("zem:?asset=/alias.png", folder));
  // The link must survive as a link. Replacing it with a regular copy, as is right for a link
  // planted in some other target folder, would change the library's own files.
  EXPECT_TRUE(fs::is_symlink(root_.path() / "library" / "alias.png"));
  EXPECT_EQ("oak", testsupport::ReadFile(root_.file("library/alias.png")));
}

// With no folder given the library picks one itself. Two extractions must land in the same folder,
// so it is made once and reused, not made anew for each call.
TEST_F(LibraryTest, EmptyFolderMeansAPrivateFolderOfTheProcess) {
  ASSERT_TRUE(library_) << error_.describe().string();
  const std::string path = Extract("zem:?asset=/oak.png", "");
  ASSERT_NE("(refused)", path);
  EXPECT_EQ("oak", testsupport::ReadFile(path));
  EXPECT_EQ("oak.png", fs::path(path).filename().string());
  const std::string second = Extract("zem:?asset=/maps/oak.png", "");
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(second).parent_path());
#ifndef _WIN32
  // The mask keeps just the permission bits, and these must equal owner_all exactly: the owner may
  // do everything, group and others nothing. Windows has no such bits to compare.
  EXPECT_EQ(fs::perms::owner_all, fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all_all);
#endif
  // These copies lie outside the test's own temporary folder, so they are removed by hand. An
  // error is ignored, as a leftover file does not change what was tested.
  boost::system::error_code ignored;
  fs::remove(path, ignored);
  fs::remove(second, ignored);
}

// A link planted in the target folder under the name a URI maps to is
// replaced, not written through: neither a symbolic link nor a hard link.
TEST_F(LibraryTest, LinkInTheTargetFolderIsNotFollowed) {
  ASSERT_TRUE(library_) << error_.describe().string();
  // Holds the reason why symbolic links cannot be made, and is empty when they can. It decides
  // which cases run and is the text of the skip message at the end.
  const std::string& noSymbolicLinks = testsupport::SymbolicLinksUnavailable();
  for (const testsupport::PlantedLink& c : testsupport::PlantedLinks()) {
    // Only the symbolic cases are passed over, so the hard link ones are still tested on a system
    // without symbolic links.
    if (c.symbolic && !noSymbolicLinks.empty()) continue;
    testsupport::TempDir out;
    // A fresh file for each kind of link, outside the target folder. It holds "keep" so that a
    // write through the link would be visible in it.
    const std::string outside = root_.write(std::string("outside ") + c.kind, "keep");
    c.plant(outside, out.path() / "oak.png");
    const std::string path = Extract("zem:?asset=/oak.png", out.path().string());
    EXPECT_EQ(out.file("oak.png"), path) << c.kind;
    EXPECT_EQ("keep", testsupport::ReadFile(outside)) << c.kind;
    // A planted hard link makes the count 2. Back at 1, the name in the target folder has been
    // detached from the outside file, which shows replacement even if the contents happened to
    // look right.
    EXPECT_EQ(1u, fs::hard_link_count(outside)) << c.kind;
    EXPECT_FALSE(fs::is_symlink(path)) << c.kind;
    EXPECT_EQ("oak", testsupport::ReadFile(path)) << c.kind;
    // Exactly one entry: no temporary file used for the replacement is left beside the copy.
    EXPECT_EQ(std::vector<std::string>{"oak.png"}, testsupport::EntryNames(out.path())) << c.kind;
  }
  // Comes after the loop because GTEST_SKIP returns from the test at once. Earlier it would drop
  // the hard link cases too.
  if (!noSymbolicLinks.empty()) GTEST_SKIP() << "symbolic links left out: " << noSymbolicLinks;
}

// A copy that fails half way (here at a file-size limit, as on a full disk)
// leaves an older file of that name as it was, and nothing else.
TEST_F(LibraryTest, FailedExtractionKeepsTheOlderFile) {
  ASSERT_TRUE(library_) << error_.describe().string();
#if defined(_WIN32)
  GTEST_SKIP() << "no file-size limit of a child process here to stop a write half way";
#else
  testsupport::TempDir out;
  // A first extraction without a limit serves to learn the name this URI maps to, so that the
  // older copy can be planted under exactly that name.
  const std::string name = fs::path(Extract("zem:?asset=/maps/oak.png", out.path().string())).filename().string();
  out.write(name, "older copy");
  // The source holds the 8 bytes "maps oak", so the copy runs into the limit. The lambda is true
  // only if a path came back, so an answer of 0 means the extraction was refused.
  const int answer = testsupport::RunWithFileSizeLimit(
      2, [&] { return Extract("zem:?asset=/maps/oak.png", out.path().string()) != "(refused)"; });
  EXPECT_EQ(0, answer);
  // Checked in this process after the limited run is over. Had the copy been written straight into
  // the existing file, "older copy" would be cut short or overwritten by now.
  EXPECT_EQ("older copy", testsupport::ReadFile(out.file(name)));
  EXPECT_EQ(std::vector<std::string>{name}, testsupport::EntryNames(out.path()));
#endif
}

// The path is answered as it was passed to Open, here the folder and not the library.json found in
// it. The file path and directory, by contrast, come out the same whichever of the two spellings
// was used.
TEST_F(LibraryTest, AnswersItsIdentifierAndPathAsGiven) {
  ASSERT_TRUE(library_) << error_.describe().string();
  UTF8String identifier;
  UTF8String path;
  ASSERT_TRUE(library_->getIdentifier(identifier));
  ASSERT_TRUE(library_->getPath(path));
  EXPECT_EQ("woods", identifier.string());
  EXPECT_EQ(root_.file("library"), path.string());

  std::unique_ptr<host::Library> byFile = host::Library::Open(root_.file("library/library.json"));
  ASSERT_TRUE(byFile);
  EXPECT_EQ(library_->filePath(), byFile->filePath());
  EXPECT_EQ(root_.file("library"), byFile->directory());
}

// Enough assets that the id index rehashes many times. File order is the
// library's order, whatever order the ids sort in, and every id finds its own
// asset, which instantiates with its own values.
TEST(LargeLibraryTest, KeepsFileOrderAndFindsEveryAsset) {
  // Has no common factor with the 1237 used below, so (i * 1237) % 3000 gives each number from 0
  // to 2999 exactly once: 0, 1237, 2474, 711 and so on. Changing either number can produce
  // duplicate ids.
  const int count = 3000;
  std::vector<std::string> ids;
  std::string text = R"({"identifier": "many", "assets": [)";
  for (int i = 0; i < count; ++i) {
    // Neither ascending nor descending as text or as numbers.
    ids.push_back("asset" + std::to_string((i * 1237) % count));
    // The value stored is the position i, not the number in the id. An instance thus tells which
    // entry of the file it was made from, and a lookup that found the wrong asset is caught below.
    text += std::string(i == 0 ? "" : ",") + R"({"id": ")" + ids.back() +
            R"(", "schema": "GenericSchema", "type": "materialappearance", "properties": [)" +
            R"({"name": "number", "type": "integer", "values": [)" + std::to_string(i) + "]}]}";
  }
  text += "]}";
  testsupport::TempDir folder;
  folder.write("library.json", text);
  assets::LibraryError error;
  std::unique_ptr<host::Library> library = host::Library::Open(folder.file("library.json"), &error);
  ASSERT_TRUE(library) << error.describe().string();

  ASSERT_EQ(library->assets().size(), ids.size());
  for (int i = 0; i < count; ++i) {
    // Fatal assertions in this loop stop at the first mismatch, where non-fatal ones could report
    // thousands of times.
    ASSERT_EQ(library->assets()[i]->id(), ids[i]) << "position " << i;
    // Compares addresses: the lookup must give the very definition held at this position, not just
    // one with an equal id.
    ASSERT_EQ(library->asset(ids[i]), library->assets()[i].get()) << ids[i];
    InstancePtr instance = Instantiate(*library, ids[i]);
    ASSERT_TRUE(instance) << ids[i];
    auto* number = dynamic_cast<const assets::IIntegerValue*>(
        instance->findProperty(UTF8String("number"))->getValue());
    ASSERT_NE(nullptr, number);
    ASSERT_EQ(number->getInteger(0), i) << ids[i];
  }
  // The numbers end at 2999, so "asset3000" is the nearest id that does not exist.
  EXPECT_EQ(nullptr, library->asset("asset" + std::to_string(count)));
  EXPECT_EQ(nullptr, library->asset(""));
}

// A material whose textures are assets of the same library, named before
// they are defined; the colour map is reached by two paths.
const char kConnectedLibrary[] = R"({"identifier": "bricks", "assets": [
  {"id": "Brick", "schema": "GenericSchema", "type": "materialappearance", "properties": [
    {"name": "generic_diffuse", "type": "texture", "connections": ["BrickColor"]},
    {"name": "generic_bump_map", "type": "texture", "connections": ["BrickRelief"]},
    {"name": "generic_environment", "type": "reference", "connections": []}]},
  {"id": "BrickRelief", "schema": "NoiseSchema", "type": "texture", "properties": [
    {"name": "noise_color1", "type": "texture", "connections": ["BrickColor"]}]},
  {"id": "BrickColor", "schema": "UnifiedBitmapSchema", "type": "texture", "properties": [
    {"name": "unifiedbitmap_Bitmap", "type": "uri", "values": ["maps/brick.png"], "flags": 1}]}
]})";

// Works on the brick library, whose assets refer to each other. The static helpers below read an
// instance without keeping it, so tests can put their answers directly into expected texts.
class ConnectedLibraryTest : public ::testing::Test {
 protected:
  ConnectedLibraryTest() {
    root_.write("library.json", kConnectedLibrary);
    library_ = host::Library::Open(root_.path().string(), &error_);
  }

  // The instance connected to `name` of `instance` at `index`, or null.
  static InstancePtr Connected(const assets::IAssetInstance& instance, const std::string& name,
                               unsigned int index = 0) {
    // A property that does not exist and one without a connected instance at this index both end
    // as a null pointer. Tests that must tell them apart look the property up themselves.
    const assets::IProperty* property = instance.findProperty(UTF8String(name.c_str()));
    return InstancePtr(property == nullptr ? nullptr : property->getConnectedInstance(index));
  }

  // The definition is held in a smart pointer because getAssetDefinition hands out a reference.
  // "(none)" covers both an instance without a definition and a definition that gives no id.
  static std::string AssetIdOf(const assets::IAssetInstance& instance) {
    DefinitionPtr definition(instance.getAssetDefinition());
    UTF8String id;
    return definition && definition->getId(id) ? id.string() : "(none)";
  }

  static std::string InstanceIdOf(const assets::IAssetInstance& instance) {
    UTF8String id;
    instance.getInstanceId(id);
    return id.string();
  }

  static std::string VersionOf(const assets::IAssetInstance& instance) {
    UTF8String guid;
    instance.getVersionGuid(guid);
    return guid.string();
  }

  testsupport::TempDir root_;
  assets::LibraryError error_;
  std::unique_ptr<host::Library> library_;
};

// Follows the connections after the library is gone. Brick leads to BrickColor directly and again
// through BrickRelief, and both ways must end at one and the same instance.
TEST_F(ConnectedLibraryTest, MaterialComesWithItsConnectedInstancesOneForEachAsset) {
  ASSERT_TRUE(library_) << error_.describe().string();
  InstancePtr brick = Instantiate(*library_, "Brick");
  ASSERT_TRUE(brick);
  // Made now because the library is closed next. It is looked at only at the end, to compare two
  // separate instantiations.
  InstancePtr again = Instantiate(*library_, "Brick");
  // The instances live on after their library, connected ones included.
  library_.reset();

  const assets::IProperty* diffuse = brick->findProperty(UTF8String("generic_diffuse"));
  ASSERT_NE(nullptr, diffuse);
  EXPECT_TRUE(diffuse->isConnected());
  EXPECT_EQ(1u, diffuse->getConnectedInstanceCount());
  InstancePtr color = Connected(*brick, "generic_diffuse");
  ASSERT_TRUE(color);
  EXPECT_EQ("BrickColor", AssetIdOf(*color));
  auto* bitmap = dynamic_cast<assets::IUriValue*>(color->findProperty(UTF8String("unifiedbitmap_Bitmap"))->getValue());
  ASSERT_NE(nullptr, bitmap);
  UTF8String uri;
  ASSERT_TRUE(bitmap->getUri(uri, 0));
  EXPECT_EQ("maps/brick.png", uri.string());

  InstancePtr relief = Connected(*brick, "generic_bump_map");
  ASSERT_TRUE(relief);
  EXPECT_EQ("BrickRelief", AssetIdOf(*relief));
  EXPECT_EQ(color.get(), Connected(*relief, "noise_color1").get());  // one instance, reached twice

  const assets::IProperty* environment = brick->findProperty(UTF8String("generic_environment"));
  ASSERT_NE(nullptr, environment);
  // An empty "connections" list in the file reads as not connected, with a count of 0, though the
  // property itself exists.
  EXPECT_FALSE(environment->isConnected());
  EXPECT_EQ(0u, environment->getConnectedInstanceCount());

  // Each instantiation makes its own.
  ASSERT_TRUE(again);
  InstancePtr otherColor = Connected(*again, "generic_diffuse");
  ASSERT_TRUE(otherColor);
  // Both instances are still held, so different addresses do mean different objects and not one
  // address used again.
  EXPECT_NE(color.get(), otherColor.get());
}

// Only the material is added to the serializer. The text must still hold all three instances,
// since those reached through connections are written along with it.
TEST_F(ConnectedLibraryTest, SerializerWritesTheConnectionsAsInstancesOfTheBlob) {
  ASSERT_TRUE(library_) << error_.describe().string();
  InstancePtr brick = Instantiate(*library_, "Brick");
  ASSERT_TRUE(brick);
  InstancePtr relief = Connected(*brick, "generic_bump_map");
  InstancePtr color = Connected(*brick, "generic_diffuse");
  ASSERT_TRUE(relief && color);

  std::unique_ptr<assets::IAssetSerializer, host::Releaser> serializer(
      host::CreateSerializer(assets::IAssetSerializer::Options()));
  UTF8String id;
  ASSERT_TRUE(serializer->addAsset(brick.get(), id));
  UTF8String text;
  ASSERT_TRUE(serializer->writeToString(text, 0));
  // The order is that of first being reached: Brick, then BrickColor through generic_diffuse, then
  // BrickRelief, although the library file defines BrickRelief first. BrickColor is written once
  // and referred to twice. Ids and versions are read from the instances, as they are not fixed
  // texts.
  const std::string expected =
      "assets 3\n"
      "asset \"" + InstanceIdOf(*brick) + "\"\n"
      "  schema \"GenericSchema\" type \"materialappearance\"\n"
      "  definition \"Brick\" library \"bricks\"\n"
      "  version \"" + VersionOf(*brick) + "\"\n"
      "  property \"generic_diffuse\" type 9 flags 0x0 connected\n"
      "    connection asset \"" + InstanceIdOf(*color) + "\"\n"
      "  property \"generic_bump_map\" type 9 flags 0x0 connected\n"
      "    connection asset \"" + InstanceIdOf(*relief) + "\"\n"
      "  property \"generic_environment\" type 12 flags 0x0\n"
      "asset \"" + InstanceIdOf(*color) + "\"\n"
      "  schema \"UnifiedBitmapSchema\" type \"texture\"\n"
      "  definition \"BrickColor\" library \"bricks\"\n"
      "  version \"" + VersionOf(*color) + "\"\n"
      "  property \"unifiedbitmap_Bitmap\" type 4 flags 0x1\n"
      "    strings \"maps/brick.png\"\n"
      "asset \"" + InstanceIdOf(*relief) + "\"\n"
      "  schema \"NoiseSchema\" type \"texture\"\n"
      "  definition \"BrickRelief\" library \"bricks\"\n"
      "  version \"" + VersionOf(*relief) + "\"\n"
      "  property \"noise_color1\" type 9 flags 0x0 connected\n"
      "    connection asset \"" + InstanceIdOf(*color) + "\"\n";
  EXPECT_EQ(expected, text.string());
}

// Named by content, two instantiations of one asset (each with ids of its
// own) are written alike, connected instances included; the same asset of a
// library of another identifier, or an instance changed since, is not.
TEST_F(ConnectedLibraryTest, NamedByContentTheSameAssetIsWrittenAlike) {
  ASSERT_TRUE(library_) << error_.describe().string();
  assets::IAssetSerializer::Options options;
  options.nameByContent = 1;
  // Uses a new serializer for each call, so nothing added earlier shows in the text. The options
  // are captured by reference: switching nameByContent further down changes what later calls do.
  const auto written = [&](const assets::IAssetInstance& instance, std::string* id = nullptr) {
    std::unique_ptr<assets::IAssetSerializer, host::Releaser> serializer(host::CreateSerializer(options));
    UTF8String answered;
    EXPECT_TRUE(serializer->addAsset(&instance, answered));
    if (id != nullptr) *id = answered.string();
    UTF8String text;
    EXPECT_TRUE(serializer->writeToString(text, 0));
    return text.string();
  };
  InstancePtr first = Instantiate(*library_, "Brick");
  InstancePtr second = Instantiate(*library_, "Brick");
  ASSERT_TRUE(first && second);
  // Makes the comparison of texts below meaningful: with ids that differ, equal texts are possible
  // only if those ids are left out.
  EXPECT_NE(InstanceIdOf(*first), InstanceIdOf(*second));
  EXPECT_EQ(VersionOf(*first), VersionOf(*second));  // fresh from one library file: one version
  std::string id;
  const std::string text = written(*first, &id);
  EXPECT_EQ(text, written(*second));
  EXPECT_NE(InstanceIdOf(*first), id);
  // The connected instances must be named by content as well. A single own id left in the text
  // would make it differ between instantiations.
  EXPECT_EQ(std::string::npos, text.find(InstanceIdOf(*Connected(*first, "generic_diffuse"))));
  // Without the option, the instance's own id as ever.
  options.nameByContent = 0;
  std::string ownId;
  written(*first, &ownId);
  EXPECT_EQ(InstanceIdOf(*first), ownId);
  options.nameByContent = 1;

  // Replaces 8 characters, the six letters of bricks and the two quotes. Nothing else in the file
  // changes, so a different name below can come only from the library identifier.
  std::string renamed = kConnectedLibrary;
  renamed.replace(renamed.find("\"bricks\""), 8, "\"stones\"");
  testsupport::TempDir otherRoot;
  otherRoot.write("library.json", renamed);
  std::unique_ptr<host::Library> other = host::Library::Open(otherRoot.path().string(), &error_);
  ASSERT_TRUE(other) << error_.describe().string();
  InstancePtr stone = Instantiate(*other, "Brick");
  std::string stoneId;
  written(*stone, &stoneId);
  EXPECT_NE(id, stoneId);

  assets::IProperty* environment = second->findPropertyForEdit(UTF8String("generic_environment"));
  ASSERT_NE(nullptr, environment);
  // A small change is enough: only a flag is set, on a property without connections. The second
  // instance was written just like the first before this, so comparing with the first one's id
  // shows the effect of the edit.
  environment->setConnectedFlag(1);
  std::string changedId;
  written(*second, &changedId);
  EXPECT_NE(id, changedId);
}

}  // namespace
}  // namespace hostlibtest
