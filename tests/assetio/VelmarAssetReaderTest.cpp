/*
 * Checks how the asset reader loads serialized data, hands out instances, extracts the files their
 * URIs name and gives back what it holds. Manager, deserializer and libraries are mocks, while the
 * instances with URIs are real objects built in memory, so a URI the reader rewrites can be read
 * back from the same object. A typical extraction test puts instances behind ids, constructs the
 * reader, calls ExtractAssets and compares URIs, file list and request counts. Answers the
 * constructor depends on must be set before the reader is made, and the references in a filled set
 * are the test's to release.
 */
#include "norva/VelmarAssetReader.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ManagerFixture.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/LastError.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetReader;
using assets::IAssetInstance;
using assets::testing::InstanceBuilder;
using corvane::platform::core::io::IDataStream;
using corvane::platform::core::string::IString;
using testsupport::MockAssetDeserializer;
using testsupport::MockAssetInstance;
using testsupport::MockAssetLibrary;
using testsupport::TextIs;
using ::testing::_;
using ::testing::InSequence;
using ::testing::NiceMock;
using ::testing::NotNull;
using ::testing::Return;

// Texture() builds the property under this name and the tests look it up by the same one; if the
// two differed, Uris() would answer an empty list instead of failing.
const char kBitmap[] = "unifiedbitmap_Bitmap";

// The text passes through c_str(), so it ends at the first NUL byte.
UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

IdSet Ids(const std::vector<std::string>& ids) {
  IdSet set;
  for (const std::string& id : ids) set.AddWithUniquenessCheck(UTF8String(id.c_str()));
  return set;
}

// A missing property, a value that is not a URI value and a URI value without entries all give an
// empty list, so an empty result alone does not show that the property exists.
std::vector<std::string> Uris(const IAssetInstance* instance, const char* name) {
  std::vector<std::string> out;
  const assets::IProperty* property = instance->findProperty(corvane::platform::core::string::UTF8String(name));
  // dynamic_cast of a null pointer gives null, so a property without a value needs no check of its
  // own.
  const auto* value = property ? dynamic_cast<const assets::IUriValue*>(property->getValue()) : nullptr;
  if (value == nullptr) return out;
  for (unsigned int i = 0; i < value->getCount(); ++i) {
    // A fresh string per index, and the push does not depend on what getUri answers: the result
    // has exactly getCount() entries, and positions can be compared one to one.
    corvane::platform::core::string::UTF8String uri;
    value->getUri(uri, i);
    out.push_back(uri.string());
  }
  return out;
}

// The reader allocates the array and the caller frees it with delete[]. The pointer starts as null
// because the reader may leave it untouched when there is nothing to hand out. The loop is bounded
// by ExtractedTextureFileCount(), not by the number passed in.
std::vector<std::string> Listed(const VelmarAssetReader& reader) {
  UTF16String* files = nullptr;
  reader.ExtractedTextureFiles(12345, files);
  std::vector<std::string> out;
  if (files == nullptr) return out;
  for (unsigned int i = 0; i < reader.ExtractedTextureFileCount(); ++i) out.push_back(UTF8String(files[i]).Value());
  delete[] files;
  return out;
}

// Host instances built for one test; every reference the test holds is
// released at the end, whatever the reader handed out is released by the
// test too (it is the caller's).
class Instances {
 public:
  // Cycles are cut first, while the references in owned_ still keep those instances alive. In the
  // other order the members of a cycle would hold each other's last reference and stay allocated.
  ~Instances() {
    for (IAssetInstance* instance : cycles_) assets::testing::DisconnectAll(instance);
    for (IAssetInstance* instance : owned_) instance->release();
  }
  // Takes over the caller's reference without adding one and returns the same pointer, which stays
  // usable until this object ends. Keeping an instance twice would release it twice.
  IAssetInstance* Keep(IAssetInstance* instance) {
    owned_.push_back(instance);
    return instance;
  }
  IAssetInstance* Texture(const std::vector<std::string>& uris) {
    return Keep(InstanceBuilder("UnifiedBitmapSchema", "texture").uri(kBitmap, uris, assets::kFlagFilePath).build());
  }
  // The scalar property gives the walk something that is neither a URI nor a connection. The
  // texture hangs below generic_diffuse, so its URIs are reached only by following that
  // connection.
  IAssetInstance* Material(IAssetInstance* texture) {
    return Keep(InstanceBuilder("GenericSchema", "material")
                    .scalar("generic_glossiness", {0.5})
                    .texture("generic_diffuse")
                    .connect(texture)
                    .build());
  }
  // Only notes the instance; the connections are cut in the destructor. No reference is taken, so
  // the instance must also have been passed to Keep().
  void BreakCycleOf(IAssetInstance* instance) { cycles_.push_back(instance); }

 private:
  std::vector<IAssetInstance*> owned_;
  std::vector<IAssetInstance*> cycles_;
};

// Skips null entries. Clearing afterwards matters because tests fill the same set again: entries
// left behind would be released a second time.
void ReleaseAll(VelmarAssetInstanceSet& set) {
  for (unsigned int i = 0; i < set.Size(); ++i) {
    if (set.At(i) != nullptr) set.At(i)->release();
  }
  set.Clear();
}

// The members outlive a reader local to a test body, so the reader can still release its instances
// and the deserializer in its destructor. The mock deserializer is a plain member, and each reader
// made in a test gets this same one.
class ReaderTest : public assetiotest::FakeManagerTest {
 protected:
  // These are defaults. gmock tries the newest matching ON_CALL or EXPECT_CALL first, so a test
  // overrides one by setting its own later, before the call it is meant for.
  ReaderTest() {
    ON_CALL(manager, createDeserializer()).WillByDefault(Return(&deserializer));
    ON_CALL(deserializer, read(_, _)).WillByDefault(Return(true));
    // The fallback for ids nobody serves. Serve() adds a newer, narrower rule for one id, which
    // wins over this one.
    ON_CALL(deserializer, getAsset(_)).WillByDefault(Return(nullptr));
    // Files the deserializer holds: URI -> path; every request is counted.
    ON_CALL(deserializer, extractFile(_, _, _, 0))
        .WillByDefault([this](IString& path, const IString& uri, const IString& folder, int) {
          ++extractions[uri.toUtf8()];
          folders.push_back(folder.toUtf8());
          // Looked up at the time of the call, so a test may fill packed before or after it
          // constructs the reader. The false for an unknown URI is what makes the reader turn to
          // its own library, if it has one.
          auto found = packed.find(uri.toUtf8());
          if (found == packed.end()) return false;
          path.assignUtf8(found->second.data(), found->second.size());
          return true;
        });
  }
  // getAsset(id) answers a new reference to instance.
  void Serve(const std::string& id, IAssetInstance* instance) {
    // The reference added here is the one the reader receives, so the one held in made stays
    // intact. The same object is answered each time, and so a test sees rewritten URIs through the
    // pointer it already has.
    ON_CALL(deserializer, getAsset(TextIs(id))).WillByDefault([instance](const IString&) {
      instance->addReference();
      return instance;
    });
  }

  NiceMock<MockAssetDeserializer> deserializer;
  std::map<std::string, std::string> packed;
  // Failed requests count too. Reading the count of a URI that was not requested inserts and gives
  // 0.
  std::map<std::string, int> extractions;
  // One entry per request, in order, so its length also tells how many extractions were tried.
  std::vector<std::string> folders;
  Instances made;
  testsupport::TempDir dir;
};

TEST_F(ReaderTest, WithoutADeserializerNothingIsRead) {
  // Replaces the fixture's default for one call. A library path is passed below, yet openLibrary
  // must not be called: without a deserializer the constructor does not get that far.
  EXPECT_CALL(manager, createDeserializer()).WillOnce(Return(nullptr));
  EXPECT_CALL(manager, openLibrary(_)).Times(0);
  VelmarAssetReader reader(PathOf("/some/library"), PathOf(dir.file("out")));
  unsigned char blob[4] = {1, 2, 3, 4};
  EXPECT_FALSE(reader.Read(4, blob));
  EXPECT_FALSE(reader.Read(PathOf(dir.write("assets.bin", "data"))));
  VelmarAssetInstanceSet set;
  // Extraction with nothing to extract from counts as success with an empty result, while Read,
  // AssetIds and PackedFileSize answer false.
  EXPECT_TRUE(reader.ExtractAssets(Ids({"a"}), set));
  EXPECT_TRUE(set.IsEmpty());
  UTF16String sentinel;
  // A pointer that is not null beforehand shows that the call leaves it alone, rather than setting
  // it to null. Listed() relies on this when it starts from null.
  UTF16String* files = &sentinel;
  reader.ExtractedTextureFiles(0, files);
  EXPECT_EQ(&sentinel, files);
  EXPECT_EQ(0u, reader.ExtractedTextureFileCount());
  IdSet ids = Ids({"kept"});
  EXPECT_FALSE(reader.AssetIds(ids));
  EXPECT_EQ(1u, ids.Size());
  EXPECT_TRUE(reader.GetAssets(Ids({"a"}), set));
  EXPECT_TRUE(set.IsEmpty());
  // An arbitrary value that must survive: the size is written only on success.
  unsigned long long size = 7;
  EXPECT_FALSE(reader.PackedFileSize("zem:?asset=/a.png", size));
  EXPECT_EQ(7u, size);
}

// A constructor that throws after the deserializer was made gives it back,
// with the manager reference of the library request.
TEST_F(ReaderTest, AThrowInTheConstructorReleasesWhatItMade) {
  EXPECT_CALL(manager, openLibrary(_)).WillOnce([](const IString&) -> assets::IAssetLibrary* {
    throw std::runtime_error("library cannot be opened");
  });
  // C++ runs no destructor for an object whose constructor threw, so this release has to come from
  // what the constructor had already set up, not from ~VelmarAssetReader.
  EXPECT_CALL(deserializer, release()).Times(1);
  EXPECT_THROW(VelmarAssetReader(PathOf("/some/library"), UTF16String()), std::runtime_error);
}

TEST(ReaderWithoutManagerTest, NothingIsRead) {
  // Declared before the reader, so the override is still in force while the reader is destroyed.
  assets::testing::ScopedManagerOverride none(nullptr);
  // Braces are needed: with parentheses around two empty UTF16String() the line would declare a
  // function instead of a reader.
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  unsigned char blob[1] = {0};
  EXPECT_FALSE(reader.Read(1, blob));
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"a"}), set));
  EXPECT_TRUE(set.IsEmpty());
}

TEST_F(ReaderTest, ReadOfAFileHandsItsBytesToTheDeserializer) {
  const std::string path = dir.write("assets.bin", "serialized");
  std::string seen;
  EXPECT_CALL(deserializer, read(NotNull(), NotNull())).WillOnce([&seen](IDataStream* stream, assets::ILibraryRequest*) {
    char bytes[32] = {};
    // Rewinds first, so the test does not depend on where the reader left the read position.
    stream->seekRead(0, 0);
    // The count that read() returns sets the length of the text. The ten bytes of "serialized" fit
    // well into the 32, so extra bytes in the stream would show up in the comparison.
    seen.assign(bytes, stream->read(bytes, sizeof bytes));
    return false;  // the deserializer's answer is passed on
  });
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  EXPECT_FALSE(reader.Read(PathOf(path)));
  EXPECT_EQ("serialized", seen);
}

TEST_F(ReaderTest, ReadOfAMissingFileFails) {
  // The reader has to notice the missing file itself: false must not come from a deserializer that
  // was given an empty stream.
  EXPECT_CALL(deserializer, read(_, _)).Times(0);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  EXPECT_FALSE(reader.Read(PathOf(dir.file("missing.bin"))));
}

// The blob is copied: the caller may free it at once, while the deserializer
// reads from the stream later.
TEST_F(ReaderTest, ReadCopiesTheBlob) {
  IDataStream* kept = nullptr;
  EXPECT_CALL(deserializer, read(NotNull(), NotNull())).WillOnce([&kept](IDataStream* stream, assets::ILibraryRequest*) {
    // Only the pointer is kept and no reference is added, so the stream has to be held by the
    // reader until after the checks below.
    kept = stream;
    return true;
  });
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  {
    std::vector<unsigned char> blob = {'b', 'l', 'o', 'b'};
    EXPECT_TRUE(reader.Read(4, blob.data()));
    // Overwritten and then freed at the end of the block: a stream that merely pointed at the
    // caller's bytes would no longer give "blob".
    std::fill(blob.begin(), blob.end(), 'x');
  }
  ASSERT_NE(nullptr, kept);
  char bytes[8] = {};
  EXPECT_EQ(0, kept->seekRead(0, 0));
  // Eight bytes are asked for and four come back, so the stream ends where the blob did.
  EXPECT_EQ(4u, kept->read(bytes, sizeof bytes));
  EXPECT_EQ("blob", std::string(bytes, 4));
}

TEST_F(ReaderTest, ReadOfANullBlobFails) {
  // The size is 16 but there are no bytes to copy, so the call has to fail before the deserializer
  // sees a stream.
  EXPECT_CALL(deserializer, read(_, _)).Times(0);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  EXPECT_FALSE(reader.Read(16, nullptr));
}

TEST_F(ReaderTest, OnlyKnownIdsAreAppendedInIdOrder) {
  IAssetInstance* first = made.Texture({});
  IAssetInstance* second = made.Texture({});
  Serve("first", first);
  Serve("second", second);
  EXPECT_CALL(manager, openLibrary(_)).Times(0);  // no library path given
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  VelmarAssetInstanceSet set;
  set.Add(nullptr);  // appended to, not replaced
  // The order is that of the id set, not alphabetical: "second" lands at 1 and "first" at 2,
  // behind the null entry. The empty and the unknown id add nothing, and the call still answers
  // true.
  EXPECT_TRUE(reader.ExtractAssets(Ids({"second", "", "unknown", "first"}), set));
  ASSERT_EQ(3u, set.Size());
  EXPECT_EQ(second, set.At(1));
  EXPECT_EQ(first, set.At(2));
  // The set entries are new references of the caller's; the reader holds
  // one more of each instance it walked, until it ends.
  EXPECT_EQ(3, assets::testing::ReferenceCount(first));
  set.Delete(0);
  ReleaseAll(set);
  EXPECT_EQ(2, assets::testing::ReferenceCount(first));
}

// Every id the deserializer lists, once, after those the set holds; an id
// it cannot give is passed over.
TEST_F(ReaderTest, AssetIdsAppendsWhatTheDeserializerLists) {
  const std::vector<std::string> listed = {"b", "a", "", "b"};
  // The count is one more than the list holds, so index 4 is refused as index 2, the empty text,
  // is. Of "b", "a", "b" the "a" is already in the set and the second "b" is a repeat, which
  // leaves "b" as the one id appended.
  EXPECT_CALL(deserializer, getAssetCount()).WillOnce(Return(static_cast<unsigned int>(listed.size() + 1)));
  EXPECT_CALL(deserializer, getAssetId(_, _)).WillRepeatedly([&listed](unsigned int index, IString& id) {
    if (index >= listed.size() || listed[index].empty()) return false;
    id.assignUtf8(listed[index].data(), listed[index].size());
    return true;
  });
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  IdSet ids = Ids({"a", "kept"});
  EXPECT_TRUE(reader.AssetIds(ids));
  ASSERT_EQ(3u, ids.Size());
  EXPECT_STREQ("a", ids.At(0).Value());
  EXPECT_STREQ("kept", ids.At(1).Value());
  EXPECT_STREQ("b", ids.At(2).Value());
}

// As stored: no reference is resolved, no URI extracted or rewritten.
TEST_F(ReaderTest, GetAssetsLeavesTheInstancesAsStored) {
  const std::string uri = "zem:?asset=/wood.png";
  // The file could be extracted if the reader asked for it, so an unchanged URI below means that
  // it did not ask.
  packed[uri] = "/out/wood.png";
  IAssetInstance* texture = made.Texture({uri});
  Serve("texture", texture);
  // Declared before the reader and therefore destroyed after it, so calls the reader makes while
  // it ends are still checked against the expectations.
  NiceMock<MockAssetInstance> linked;
  ON_CALL(deserializer, getAsset(TextIs("linked"))).WillByDefault(Return(&linked));
  EXPECT_CALL(linked, hasUnresolvedReferences()).Times(0);
  EXPECT_CALL(linked, resolveReferences(_)).Times(0);
  EXPECT_CALL(deserializer, extractFile(_, _, _, _)).Times(0);
  VelmarAssetReader reader(UTF16String(), PathOf(dir.file("out")));
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.GetAssets(Ids({"texture", "", "unknown", "linked"}), set));
  ASSERT_EQ(2u, set.Size());
  EXPECT_EQ(texture, set.At(0));
  EXPECT_EQ(&linked, set.At(1));
  EXPECT_EQ(std::vector<std::string>{uri}, Uris(texture, kBitmap));
  EXPECT_TRUE(Listed(reader).empty());
  EXPECT_FALSE(boost::filesystem::exists(dir.path() / "out"));
  // Set only now, to count releases from here on. The one allowed is that of the set's entry; a
  // further one from the reader's destructor would fail, so GetAssets must not keep a reference as
  // ExtractAssets does.
  EXPECT_CALL(linked, release()).Times(1);
  ReleaseAll(set);
}

TEST_F(ReaderTest, PackedFileSizeIsTheDeserializers) {
  EXPECT_CALL(deserializer, getFileSize(TextIs("zem:?asset=/wood.png"), _))
      .WillOnce([](const IString&, std::uint64_t& size) {
        size = 5000000000ull;  // beyond 32 bits
        return true;
      });
  // The mock does not write the size here, and the 7 has to remain.
  EXPECT_CALL(deserializer, getFileSize(TextIs("zem:?asset=/none.png"), _)).WillOnce(Return(false));
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  unsigned long long size = 7;
  EXPECT_FALSE(reader.PackedFileSize("zem:?asset=/none.png", size));
  EXPECT_EQ(7u, size);
  // Neither expectation matches an empty URI, and gmock fails a test on such a call, so the reader
  // must answer this one without asking the deserializer.
  EXPECT_FALSE(reader.PackedFileSize("", size));
  EXPECT_TRUE(reader.PackedFileSize("zem:?asset=/wood.png", size));
  EXPECT_EQ(5000000000ull, size);
}

struct ResolveCase {
  const char* name;
  // Decides what resolveReferences answers and whether references are still open afterwards.
  bool resolves;
};

TEST_F(ReaderTest, UnresolvedInstancesAreReleasedAndLeftOut) {
  const ResolveCase cases[] = {{"stays unresolved", false}, {"resolves", true}};
  for (const ResolveCase& c : cases) {
    NiceMock<MockAssetInstance> instance;
    EXPECT_CALL(deserializer, getAsset(TextIs("linked"))).WillOnce(Return(&instance));
    // Exactly two questions: one before resolving, answered true, and one after it, which decides
    // whether the instance is kept.
    EXPECT_CALL(instance, hasUnresolvedReferences()).WillOnce(Return(true)).WillOnce(Return(!c.resolves));
    EXPECT_CALL(instance, resolveReferences(NotNull())).WillOnce(Return(c.resolves));
    // An instance left out gives its reference back at once. For a kept one the count is checked
    // while the reader still lives, before the reader drops the reference it holds for itself.
    EXPECT_CALL(instance, release()).Times(c.resolves ? 0 : 1);
    VelmarAssetReader reader{UTF16String(), UTF16String()};
    VelmarAssetInstanceSet set;
    EXPECT_TRUE(reader.ExtractAssets(Ids({"linked"}), set)) << c.name;
    EXPECT_EQ(c.resolves ? 1u : 0u, set.Size()) << c.name;
    ::testing::Mock::VerifyAndClearExpectations(&instance);
  }
}

// One file per distinct URI text, for the reader's whole life.
TEST_F(ReaderTest, ASharedUriIsExtractedOnce) {
  const std::string uri = "zem:?asset=/maps/wood.png";
  packed[uri] = "/out/wood.png";
  IAssetInstance* first = made.Material(made.Texture({uri}));
  // The URI twice in one texture, besides once in each of the others: four occurrences over two
  // ExtractAssets calls must lead to a single request, with all four rewritten.
  IAssetInstance* second = made.Material(made.Texture({uri, uri}));
  IAssetInstance* third = made.Material(made.Texture({uri}));
  Serve("first", first);
  Serve("second", second);
  Serve("third", third);
  VelmarAssetReader reader(UTF16String(), PathOf("/out"));
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"first", "second"}), set));
  EXPECT_TRUE(reader.ExtractAssets(Ids({"third"}), set));
  ASSERT_EQ(3u, set.Size());
  EXPECT_EQ(1, extractions[uri]);
  EXPECT_EQ((std::vector<std::string>{"/out"}), folders);
  const struct {
    IAssetInstance* material;
    std::size_t uris;
  } materials[] = {{first, 1}, {second, 2}, {third, 1}};
  for (const auto& m : materials) {
    IAssetInstance* texture = m.material->findProperty(
        corvane::platform::core::string::UTF8String("generic_diffuse"))->getConnectedInstance(0);
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(std::vector<std::string>(m.uris, "/out/wood.png"), Uris(texture, kBitmap));
    // getConnectedInstance answered a new reference, which is given back here.
    texture->release();
  }
  EXPECT_EQ((std::vector<std::string>{"/out/wood.png"}), Listed(reader));
  ReleaseAll(set);
}

// URIs are told apart by their bytes: two that are not valid UTF-8 and
// differ only in the invalid bytes are two files, not one.
TEST_F(ReaderTest, UrisThatAreNotValidUtf8StayApart) {
  // The bytes 0xFF and 0xFE do not occur in valid UTF-8. A conversion that puts the same
  // replacement character for both would make the two URIs equal, and the second would get the
  // file of the first.
  const std::string first = "zem:?asset=/\xff.png";
  const std::string second = "zem:?asset=/\xfe.png";
  packed[first] = "/out/first.png";
  packed[second] = "/out/second.png";
  IAssetInstance* texture = made.Texture({first, second, first});
  Serve("material", made.Material(texture));
  VelmarAssetReader reader(UTF16String(), PathOf("/out"));
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"material"}), set));
  EXPECT_EQ((std::vector<std::string>{"/out/first.png", "/out/second.png", "/out/first.png"}), Uris(texture, kBitmap));
  EXPECT_EQ(1, extractions[first]);
  EXPECT_EQ(1, extractions[second]);
  // 0xFE sorts before 0xFF, so the second URI is listed first although it was extracted later.
  EXPECT_EQ((std::vector<std::string>{"/out/second.png", "/out/first.png"}), Listed(reader));
  ReleaseAll(set);
}

// Listed in ascending order of the URIs, not in the order of extraction;
// the two slash forms are different URIs.
TEST_F(ReaderTest, ExtractedFilesAreListedByUri) {
  const std::string back = "zem:?asset=\\a.png";
  const std::string forward = "zem:?asset=/b.png";
  const std::string forwardToo = "zem:?asset=/a.png";
  // The digits in the file names follow the order of extraction, while the list must come out as
  // 3, 2, 1: "/" (0x2F) sorts before "\" (0x5C), and "/a.png" before "/b.png". Sorting by file
  // path would give 1, 2, 3 and fail.
  packed[back] = "/out/1-back-a.png";
  packed[forward] = "/out/2-forward-b.png";
  packed[forwardToo] = "/out/3-forward-a.png";
  IAssetInstance* texture = made.Texture({back, forward, forwardToo});
  Serve("texture", texture);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"texture"}), set));
  EXPECT_EQ((std::vector<std::string>{"/out/1-back-a.png", "/out/2-forward-b.png", "/out/3-forward-a.png"}),
            Uris(texture, kBitmap));
  EXPECT_EQ((std::vector<std::string>{"/out/3-forward-a.png", "/out/2-forward-b.png", "/out/1-back-a.png"}),
            Listed(reader));
  EXPECT_EQ(3u, reader.ExtractedTextureFileCount());
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ("", folders.front());  // no folder given: the deserializer's own choice
  ReleaseAll(set);
}

// The order is the framework string's, not that of the UTF-8 bytes: where
// wchar_t is 16 bits, a character above U+FFFF (a surrogate pair) comes
// before U+FF21 although its first byte is greater.
TEST_F(ReaderTest, ExtractedFilesFollowTheFrameworkStringOrder) {
  const std::string wide = "zem:?asset=/\xEF\xBC\xA1.png";       // U+FF21
  const std::string astral = "zem:?asset=/\xF0\x9F\x98\x80.png";  // U+1F600
  const std::string plain = "zem:?asset=/z.png";
  packed[wide] = "/out/wide.png";
  packed[astral] = "/out/astral.png";
  packed[plain] = "/out/plain.png";
  IAssetInstance* texture = made.Texture({wide, astral, plain});
  Serve("texture", texture);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"texture"}), set));
  // The framework string is asked for its own order and the next line ties the answer to the width
  // of wchar_t. With 16 bits 0xD83D is compared with 0xFF21 and the astral URI is less; with 32
  // bits 0x1F600 is compared with 0xFF21 and it is greater. The "z" of the plain URI is below
  // both.
  const bool astralFirst = UTF16String(UTF8String(astral.c_str())) < UTF16String(UTF8String(wide.c_str()));
  EXPECT_EQ(sizeof(wchar_t) == 2, astralFirst);
  const std::vector<std::string> expected =
      astralFirst ? std::vector<std::string>{"/out/plain.png", "/out/astral.png", "/out/wide.png"}
                  : std::vector<std::string>{"/out/plain.png", "/out/wide.png", "/out/astral.png"};
  EXPECT_EQ(expected, Listed(reader));
  ReleaseAll(set);
}

// A URI whose file could not be made is told, though the call answers true:
// as a write fault when the data holds the file, as a missing file when not.
TEST_F(ReaderTest, AFileThatCannotBeExtractedIsTold) {
  const std::string held = "zem:?asset=/held.png";
  const std::string absent = "zem:?asset=/absent.png";
  // Neither URI is in packed, so both extractions fail. The size query tells them apart: true for
  // this one, and gmock's default false for the absent one.
  ON_CALL(deserializer, getFileSize(TextIs(held), _)).WillByDefault(Return(true));
  IAssetInstance* texture = made.Texture({held, absent});
  Serve("texture", texture);
  VelmarAssetReader reader(UTF16String(), PathOf("/out"));
  VelmarAssetInstanceSet set;
  // The last error outlives a call, so whatever an earlier step left is removed first.
  Norva::ClearLastError();
  EXPECT_TRUE(reader.ExtractAssets(Ids({"texture"}), set));
  EXPECT_EQ(1u, set.Size());
  const Norva::ErrorInfo error = Norva::LastError();
  EXPECT_EQ(Norva::ErrorCode::kIO, error.code);
  // The first fault gives code and text and later ones are only counted. The held URI comes first
  // in the texture, so the absent one is the "1 more".
  EXPECT_EQ("the file of \"zem:?asset=/held.png\" cannot be written into the folder \"/out\" (and 1 more fault)",
            error.message);
  ReleaseAll(set);

  // The absent URI already failed in the call before; the same reader must tell it again, and as
  // this call's own fault rather than added to the earlier count.
  Serve("only-absent", made.Texture({absent}));
  EXPECT_TRUE(reader.ExtractAssets(Ids({"only-absent"}), set));
  EXPECT_EQ(Norva::ErrorCode::kNotFound, Norva::LastError().code);
  EXPECT_EQ("the file of \"zem:?asset=/absent.png\" is neither in the data read nor in the reader's library",
            Norva::LastError().message);
  ReleaseAll(set);
}

TEST_F(ReaderTest, OnlyAssetUrisAreExtracted) {
  // Each entry misses the accepted form in one way: no prefix, empty text, prefix not at the
  // start, nothing after "=", no slash after "=", upper case, and ":" in place of "=". Each must
  // stay exactly as it was.
  const std::vector<std::string> others = {
      "maps/wood.png", "", "x zem:?asset=/a.png", "zem:?asset=", "zem:?asset=a.png", "ZEM:?asset=/a.png",
      "zem:?asset:/a.png"};
  IAssetInstance* texture = made.Texture(others);
  Serve("texture", texture);
  EXPECT_CALL(deserializer, extractFile(_, _, _, _)).Times(0);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"texture"}), set));
  EXPECT_EQ(others, Uris(texture, kBitmap));
  EXPECT_TRUE(Listed(reader).empty());
  ReleaseAll(set);
}

TEST_F(ReaderTest, TheConstructorsLibraryIsTheSecondSource) {
  NiceMock<MockAssetLibrary> library;
  EXPECT_CALL(manager, openLibrary(TextIs("/libraries/extra"))).WillOnce(Return(&library));
  // Expectations exist only for the two URIs the deserializer lacks. Asking the library for the
  // packed one as well would be an unexpected call and fail the test.
  EXPECT_CALL(library, extractFile(_, TextIs("zem:?asset=/in-library.png"), _, 0))
      .WillOnce(testsupport::FillText<0>("/out/in-library.png"));
  EXPECT_CALL(library, extractFile(_, TextIs("zem:?asset=/nowhere.png"), _, 0)).WillOnce(Return(false));
  packed["zem:?asset=/packed.png"] = "/out/packed.png";
  IAssetInstance* texture = made.Texture({"zem:?asset=/packed.png", "zem:?asset=/in-library.png",
                                          "zem:?asset=/nowhere.png"});
  Serve("texture", texture);
  {
    VelmarAssetReader reader(PathOf("/libraries/extra"), UTF16String());
    VelmarAssetInstanceSet set;
    EXPECT_TRUE(reader.ExtractAssets(Ids({"texture"}), set));
    // A URI that neither source can give keeps its text, and it is missing from the list checked
    // next.
    EXPECT_EQ((std::vector<std::string>{"/out/packed.png", "/out/in-library.png", "zem:?asset=/nowhere.png"}),
              Uris(texture, kBitmap));
    EXPECT_EQ((std::vector<std::string>{"/out/in-library.png", "/out/packed.png"}), Listed(reader));
    ReleaseAll(set);
    // Set just before the block ends, because the reader closes the library in its destructor.
    EXPECT_CALL(manager, closeLibrary(&library)).Times(1);
  }
  ::testing::Mock::VerifyAndClearExpectations(&manager);
}

// A connection cycle: material -> texture -> material. The walk stops at an
// instance already on its path, and still reaches every URI once.
TEST_F(ReaderTest, AConnectionCycleEnds) {
  packed["zem:?asset=/a.png"] = "/out/a.png";
  packed["zem:?asset=/b.png"] = "/out/b.png";
  // The "back" property starts without a connection, since the material it should lead to does not
  // exist yet; connectAsset closes the cycle below.
  IAssetInstance* texture = made.Keep(InstanceBuilder("UnifiedBitmapSchema", "texture")
                                          .uri(kBitmap, {"zem:?asset=/b.png"}, assets::kFlagFilePath)
                                          .texture("back")
                                          .build());
  IAssetInstance* material = made.Keep(InstanceBuilder("GenericSchema", "material")
                                           .uri("generic_image", {"zem:?asset=/a.png"})
                                           .texture("generic_diffuse")
                                           .connect(texture)
                                           .build());
  ASSERT_TRUE(texture->findPropertyForEdit(corvane::platform::core::string::UTF8String("back"))->connectAsset(material));
  // Material and texture now hold references to each other, so releasing those in made alone would
  // free neither.
  made.BreakCycleOf(texture);
  Serve("material", material);
  VelmarAssetReader reader{UTF16String(), UTF16String()};
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"material"}), set));
  EXPECT_EQ((std::vector<std::string>{"/out/a.png"}), Uris(material, "generic_image"));
  EXPECT_EQ((std::vector<std::string>{"/out/b.png"}), Uris(texture, kBitmap));
  EXPECT_EQ(1, extractions["zem:?asset=/a.png"]);
  EXPECT_EQ(1, extractions["zem:?asset=/b.png"]);
  ReleaseAll(set);
}

// Connections that meet again (chains of "diamonds": a to b and c, both to
// d) are walked once per instance, not once per path: the number of paths
// doubles with every diamond.
TEST_F(ReaderTest, AnInstanceReachedOnManyPathsIsWalkedOnce) {
  NiceMock<MockAssetInstance> bottom;
  // The mock at the bottom counts the visits: a single request for its properties is allowed. The
  // null iterator ends the walk there and has to be taken as no properties.
  EXPECT_CALL(bottom, createPropertyIterator(_)).Times(1).WillOnce(Return(nullptr));
  Instances chain;  // ends before the bottom instance it connects to
  IAssetInstance* next = &bottom;
  // Twelve diamonds give 2^12 = 4096 paths to the bottom but just 36 instances above it. The top
  // of one diamond's predecessor becomes the point where both sides of the next one meet.
  for (int diamond = 0; diamond < 12; ++diamond) {
    IAssetInstance* left = chain.Keep(InstanceBuilder("GenericSchema", "material").texture("d").connect(next).build());
    IAssetInstance* right = chain.Keep(InstanceBuilder("GenericSchema", "material").texture("d").connect(next).build());
    next = chain.Keep(
        InstanceBuilder("GenericSchema", "material").texture("l").connect(left).texture("r").connect(right).build());
  }
  Serve("top", next);
  VelmarAssetReader reader(UTF16String(), PathOf("/out"));
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(reader.ExtractAssets(Ids({"top"}), set));
  EXPECT_EQ(1u, set.Size());
  ReleaseAll(set);
}

// The deserializer goes first, then the constructor's library, then the
// libraries opened on the deserializer's requests.
TEST_F(ReaderTest, DestructionOrder) {
  NiceMock<MockAssetLibrary> own, requested, found;
  EXPECT_CALL(manager, openLibrary(TextIs("/own"))).WillOnce(Return(&own));
  // A library the manager already finds is answered as it is. For "other-id" nothing is found, so
  // that one is opened by its path and is the reader's to close.
  EXPECT_CALL(manager, findLibrary(TextIs("found-id"))).WillRepeatedly(Return(&found));
  EXPECT_CALL(manager, findLibrary(TextIs("other-id"))).WillRepeatedly(Return(nullptr));
  EXPECT_CALL(manager, openLibrary(TextIs("/other"))).WillOnce(Return(&requested));
  EXPECT_CALL(deserializer, read(_, NotNull())).WillOnce([&](IDataStream*, assets::ILibraryRequest* request) {
    assets::LibraryDescriptor other;
    other.path = "/other";
    other.identifier = "other-id";
    assets::LibraryDescriptor known;
    known.path = "/found";
    known.identifier = "found-id";
    EXPECT_EQ(&requested, request->requestLibrary(&other));
    EXPECT_EQ(&found, request->requestLibrary(&known));
    return true;
  });
  {
    VelmarAssetReader reader(PathOf("/own"), UTF16String());
    unsigned char blob[1] = {0};
    EXPECT_TRUE(reader.Read(1, blob));
    // Expectations made while this object exists must be met in the order written. It ends before
    // the reader, which was declared earlier, but the expectations keep their order and so apply
    // to the reader's destructor.
    InSequence order;
    EXPECT_CALL(deserializer, release());
    EXPECT_CALL(manager, closeLibrary(&own));
    EXPECT_CALL(manager, closeLibrary(&requested));
  }
  EXPECT_CALL(manager, closeLibrary(&found)).Times(0);
  ::testing::Mock::VerifyAndClearExpectations(&manager);
}

// A data member or a virtual function added beside the single pointer would change the size that
// callers were compiled with; new state belongs behind the pointer.
TEST(ReaderLayoutTest, TheExportedClassIsOnePointerWide) { EXPECT_EQ(sizeof(void*), sizeof(VelmarAssetReader)); }

}  // namespace
