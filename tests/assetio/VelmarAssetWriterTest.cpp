/*
 * Drives the asset writer against a mocked manager and serializer, so a test can script what the
 * serializer writes, refuses or throws and then look at the caller's buffer, text, id set or file.
 * WriterTest installs default answers first; a test adds its own expectations and then builds the
 * writer, because construction is when the serializer is created and the instances are added.
 * WriterWithoutSerializerTest makes the same calls with no serializer to be had, where sizes,
 * pointers and ids must be reset while text and files stay untouched.
 */
#include "norva/VelmarAssetWriter.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assetio/ManagerFixture.h"
#include "support/FileSizeLimit.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetWriter;
using corvane::platform::core::io::IDataStream;
using testsupport::FillText;
using testsupport::MockAssetInstance;
using testsupport::MockAssetSerializer;
using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using ::testing::SaveArg;

UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

// Copies in index order, so a comparison with the result checks the order of the ids as well as
// their values.
std::vector<std::string> IdsOf(const IdSet& ids) {
  std::vector<std::string> out;
  for (unsigned int i = 0; i < ids.Size(); ++i) out.push_back(ids.At(i).Value());
  return out;
}

// An action for serializer.write that puts `bytes` into the stream.
auto WriteBytes(const std::string& bytes, bool answer = true) {
  // Both values are captured by copy, because the action runs long after the arguments, often
  // temporaries, are gone.
  return [bytes, answer](IDataStream* stream, int) {
    // The write stands first in the condition, so the bytes land in the stream even when `answer`
    // is false. That is how a serializer failing after partial output is imitated; a short write
    // gives false too.
    return stream->write(bytes.data(), static_cast<unsigned int>(bytes.size())) == bytes.size() && answer;
  };
}

class WriterTest : public assetiotest::FakeManagerTest {
 protected:
  // These are defaults, not expectations: a test that says nothing about addAsset still gets both
  // ids, and an expectation without an action of its own falls back to them.
  WriterTest() {
    ON_CALL(manager, createSerializer(_)).WillByDefault(Return(&serializer));
    ON_CALL(serializer, addAsset(&first, _)).WillByDefault(FillText<1>("id-first"));
    ON_CALL(serializer, addAsset(&second, _)).WillByDefault(FillText<1>("id-second"));
  }
  // Two instances; a writer only hands them to the serializer.
  VelmarAssetInstanceSet TwoInstances() {
    // The set holds bare pointers to fixture members, so it must not be used beyond the test.
    VelmarAssetInstanceSet set;
    set.Add(&first);
    set.Add(&second);
    return set;
  }

  ::testing::StrictMock<MockAssetInstance> first, second;
  // Calls without an expectation, such as release in tests that don't look at it, pass without a
  // warning.
  NiceMock<MockAssetSerializer> serializer;
  testsupport::TempDir dir;
};

TEST_F(WriterTest, TheBooleanConstructorBuildsTheOptionTable) {
  for (bool pack : {true, false}) {
    assets::IAssetSerializer::Options seen;
    // A value that is neither 0 nor 1, so the check below can't pass by chance if the options
    // never arrive.
    seen.writeHeader = 9;
    // In the second round this newer expectation is matched first, so the older one, which saves
    // into the previous round's variable, is not run again.
    EXPECT_CALL(manager, createSerializer(_)).WillOnce(DoAll(SaveArg<0>(&seen), Return(&serializer)));
    EXPECT_CALL(serializer, release()).Times(1);
    { VelmarAssetWriter writer(VelmarAssetInstanceSet(), pack); }
    const unsigned char flags[7] = {seen.writeHeader,           seen.compactStrings, seen.writeDefaults,
                                    seen.packReferencedFiles,   seen.includeConnectedAssets,
                                    seen.writeTimestamps,       seen.keepLibraryReferences};
    // Just the fourth flag follows `pack`: true gives 1,0,0,1,1,0,1 and false gives 1,0,0,0,1,0,1.
    const unsigned char expected[7] = {1, 0, 0, static_cast<unsigned char>(pack ? 1 : 0), 1, 0, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(expected[i], flags[i]) << "flag " << i + 1 << " pack " << pack;
    ::testing::Mock::VerifyAndClearExpectations(&serializer);
  }
}

TEST_F(WriterTest, GivenOptionsReachTheSerializerWhole) {
  // The fields get different numbers, most of them beyond 0 and 1, so a swapped field or one
  // reduced to a boolean would show.
  assets::IAssetSerializer::Options options;
  options.writeHeader = 0;
  options.compactStrings = 2;
  options.writeDefaults = 3;
  options.packReferencedFiles = 4;
  options.includeConnectedAssets = 5;
  options.writeTimestamps = 6;
  options.keepLibraryReferences = 7;
  assets::IAssetSerializer::Options seen;
  EXPECT_CALL(manager, createSerializer(_)).WillOnce(DoAll(SaveArg<0>(&seen), Return(&serializer)));
  VelmarAssetWriter writer(VelmarAssetInstanceSet(), options);
  EXPECT_EQ(0, seen.writeHeader);
  EXPECT_EQ(2, seen.compactStrings);
  EXPECT_EQ(3, seen.writeDefaults);
  EXPECT_EQ(4, seen.packReferencedFiles);
  EXPECT_EQ(5, seen.includeConnectedAssets);
  EXPECT_EQ(6, seen.writeTimestamps);
  EXPECT_EQ(7, seen.keepLibraryReferences);
}

// Instances are handed over once, at construction; null entries are passed
// over, refused ones give no id and repeated ids are reported once.
TEST_F(WriterTest, IdsFollowTheSetOnceEach) {
  NiceMock<MockAssetInstance> refused;
  EXPECT_CALL(serializer, addAsset(nullptr, _)).Times(0);
  // Twice, because `first` is in the set twice: repeats are not filtered before the serializer
  // sees them, just their ids afterwards. The four calls answer id-second, id-first, refusal,
  // id-first, which leaves two ids.
  EXPECT_CALL(serializer, addAsset(&first, _)).Times(2).WillRepeatedly(FillText<1>("id-first"));
  EXPECT_CALL(serializer, addAsset(&second, _)).Times(1);
  EXPECT_CALL(serializer, addAsset(&refused, _)).WillOnce(Return(false));
  VelmarAssetInstanceSet set;
  set.Add(&second);
  set.Add(nullptr);
  set.Add(&first);
  set.Add(&refused);
  set.Add(&first);
  VelmarAssetWriter writer(set, true);
  set.Clear();  // the writer keeps its own copy

  EXPECT_CALL(serializer, write(_, 0)).WillRepeatedly(WriteBytes("blob"));
  IdSet ids;
  // An id from earlier use must be gone after the write, which shows that the set is replaced and
  // not added to.
  ids.AddWithUniquenessCheck("stale");
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  EXPECT_TRUE(writer.Write(size, bytes, ids));
  // The buffer belongs to the caller and has to be freed with the array form of delete.
  delete[] bytes;
  EXPECT_EQ((std::vector<std::string>{"id-second", "id-first"}), IdsOf(ids));
  // A second write writes the same assets again, without handing them over.
  EXPECT_TRUE(writer.Write(PathOf(dir.file("again.bin")), ids));
  EXPECT_EQ((std::vector<std::string>{"id-second", "id-first"}), IdsOf(ids));
}

TEST_F(WriterTest, BlobHoldsExactlyWhatWasWritten) {
  EXPECT_CALL(serializer, write(_, 0)).WillOnce(WriteBytes("serialized bytes"));
  VelmarAssetWriter writer(TwoInstances(), true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet ids;
  ASSERT_TRUE(writer.Write(size, bytes, ids));
  ASSERT_NE(nullptr, bytes);
  EXPECT_EQ(16u, size);  // not the stream's starting capacity
  EXPECT_EQ("serialized bytes", std::string(reinterpret_cast<char*>(bytes), size));
  EXPECT_EQ((std::vector<std::string>{"id-first", "id-second"}), IdsOf(ids));
  delete[] bytes;
}

TEST_F(WriterTest, AFailedWriteStillHandsOverTheBytes) {
  // Four bytes arrive before the serializer answers false. The caller gets them with the false
  // result and must still free the buffer.
  EXPECT_CALL(serializer, write(_, 0)).WillOnce(WriteBytes("part", false));
  VelmarAssetWriter writer(TwoInstances(), false);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet ids;
  EXPECT_FALSE(writer.Write(size, bytes, ids));
  ASSERT_EQ(4u, size);
  EXPECT_EQ("part", std::string(reinterpret_cast<char*>(bytes), size));
  delete[] bytes;
}

TEST_F(WriterTest, TextReplacesOnlyWithProducedText) {
  VelmarAssetWriter writer(TwoInstances(), false);
  UTF8String text("old");
  EXPECT_CALL(serializer, writeToString(_, 0)).WillOnce(FillText<0>("assets as text"));
  EXPECT_TRUE(writer.Write(text));
  EXPECT_STREQ("assets as text", text.Value());

  // Success without any text: the string keeps the value from the first write instead of becoming
  // empty.
  EXPECT_CALL(serializer, writeToString(_, 0)).WillOnce(Return(true));
  EXPECT_TRUE(writer.Write(text));
  EXPECT_STREQ("assets as text", text.Value());

  EXPECT_CALL(serializer, writeToString(_, 0)).WillOnce(Return(false));
  EXPECT_FALSE(writer.Write(text));
  EXPECT_STREQ("assets as text", text.Value());
}

TEST_F(WriterTest, FileHoldsWhatWasWritten) {
  // The old content is 31 bytes and the new one 10, so a file overwritten in place without being
  // cut would show a leftover tail.
  const std::string path = dir.write("out.bin", "previous content that is longer");
  EXPECT_CALL(serializer, write(_, 0)).WillOnce(WriteBytes("serialized"));
  VelmarAssetWriter writer(TwoInstances(), true);
  IdSet ids;
  EXPECT_TRUE(writer.Write(PathOf(path), ids));
  EXPECT_EQ("serialized", testsupport::ReadFile(path));
  EXPECT_EQ(2u, ids.Size());
}

TEST_F(WriterTest, FileFailuresAreReported) {
  EXPECT_CALL(serializer, write(_, 0)).WillRepeatedly(WriteBytes("serialized"));
  VelmarAssetWriter writer(TwoInstances(), true);
  IdSet ids;
  EXPECT_FALSE(writer.Write(PathOf(dir.file("no/such/folder/out.bin")), ids));
  EXPECT_EQ(2u, ids.Size());  // the ids come in every case
  EXPECT_FALSE(boost::filesystem::exists(dir.file("no/such/folder/out.bin")));
  // Where this device exists it can be opened but answers writes with a full disk, which is a
  // different failure from the missing folder above.
  if (boost::filesystem::exists("/dev/full")) {
    ids.Clear();
    EXPECT_FALSE(writer.Write(PathOf("/dev/full"), ids));
    EXPECT_EQ(2u, ids.Size());
  }
}

// However the writing fails, the file keeps its old bytes and the folder
// gains nothing: a serializer that gives up or throws half way through, or a
// disk that fills up (here a file-size limit).
TEST_F(WriterTest, AFailedFileWriteLeavesTheOldFile) {
  // The sizes work together: half of the output is 100000 bytes, and the whole 400000 bytes can't
  // fit under the 150000 limit, so that write breaks off part way.
  const std::string previous(300000, 'o');
  const std::string half(100000, 'h');
  const std::string whole(400000, 'n');
  struct Case {
    const char* name;
    std::function<bool(IDataStream*, int)> write;
    std::uint64_t fileSizeLimit;  // 0: none
  };
  const Case cases[] = {
      {"serializer answers false", WriteBytes(half, false), 0},
      {"serializer throws",
       [&](IDataStream* stream, int) -> bool {
         // Bytes go out before the throw, so the failure comes when output has already begun.
         stream->write(half.data(), static_cast<unsigned int>(half.size()));
         throw std::runtime_error("serializer failed");
       },
       0},
      {"file-size limit", WriteBytes(whole), 150000},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case keeps one case's leftovers out of the next one's directory
    // listing.
    testsupport::TempDir folder;
    const std::string path = folder.write("out.bin", previous);
    ON_CALL(serializer, write(_, 0)).WillByDefault(Invoke(c.write));
    VelmarAssetWriter writer(TwoInstances(), true);
    IdSet ids;
    // An exception from the serializer may pass through the writer, so a throw and a false answer
    // both count as failure here.
    auto write = [&] {
      try {
        return writer.Write(PathOf(path), ids);
      } catch (const std::runtime_error&) {
        return false;
      }
    };
    if (c.fileSizeLimit == 0) {
      EXPECT_FALSE(write()) << c.name;
    } else {
#if defined(_WIN32)
      continue;
#else
      EXPECT_EQ(0, testsupport::RunWithFileSizeLimit(c.fileSizeLimit, write)) << c.name;
#endif
    }
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print 300000 characters.
    EXPECT_TRUE(testsupport::ReadFile(path) == previous) << c.name;
    // A temporary file left beside the target would appear as a second entry.
    EXPECT_EQ(std::vector<std::string>{"out.bin"}, testsupport::EntryNames(folder.path())) << c.name;
  }
}

TEST_F(WriterTest, TheSerializerEndsWithTheWriter) {
  {
    VelmarAssetWriter writer(TwoInstances(), true);
    ::testing::Mock::VerifyAndClearExpectations(&serializer);
    // Set after construction and verified after the block, so the one release has to come from the
    // writer's destruction.
    EXPECT_CALL(serializer, release()).Times(1);
  }
  ::testing::Mock::VerifyAndClearExpectations(&serializer);
}

// Without a serializer nothing is written anywhere, and an existing file is
// not emptied.
class WriterWithoutSerializerTest : public assetiotest::FakeManagerTest {
 protected:
  // Builds the writer itself, so the caller must set its expectations on the manager beforehand.
  void CheckEveryForm() {
    MockAssetInstance instance;
    VelmarAssetInstanceSet set;
    set.Add(&instance);
    VelmarAssetWriter writer(set, true);

    IdSet ids;
    ids.AddWithUniquenessCheck("stale");
    unsigned int size = 7;
    unsigned char stale = 0;
    // Points at a local variable on purpose: the writer must overwrite the pointer with null and
    // not free what it held.
    unsigned char* bytes = &stale;
    EXPECT_FALSE(writer.Write(size, bytes, ids));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(nullptr, bytes);
    EXPECT_EQ(0u, ids.Size());

    UTF8String text("kept");
    EXPECT_FALSE(writer.Write(text));
    EXPECT_STREQ("kept", text.Value());

    const std::string path = dir.write("existing.bin", "precious");
    // Added again because the first write emptied the set; otherwise the next check would prove
    // nothing.
    ids.AddWithUniquenessCheck("stale");
    EXPECT_FALSE(writer.Write(PathOf(path), ids));
    EXPECT_EQ(0u, ids.Size());
    EXPECT_EQ("precious", testsupport::ReadFile(path));
    EXPECT_FALSE(writer.Write(PathOf(dir.file("new.bin")), ids));
    EXPECT_FALSE(boost::filesystem::exists(dir.file("new.bin")));
  }
  testsupport::TempDir dir;
};

TEST_F(WriterWithoutSerializerTest, NoSerializerGiven) {
  EXPECT_CALL(manager, createSerializer(_)).WillOnce(Return(nullptr));
  CheckEveryForm();
}

TEST_F(WriterWithoutSerializerTest, NoManagerInitialized) {
  EXPECT_CALL(manager, initialize()).WillRepeatedly([this] {
    ++initializeCount;  // refused, yet still paired with a release
    return false;
  });
  // Once initialization is refused, the manager must not be asked for a serializer.
  EXPECT_CALL(manager, createSerializer(_)).Times(0);
  CheckEveryForm();
}

TEST(WriterWithoutManagerTest, NoManagerAtAll) {
  // Declared before the writer, so the override is still in place when the writer is destroyed.
  corvane::platform::assets::testing::ScopedManagerOverride none(nullptr);
  VelmarAssetWriter writer(VelmarAssetInstanceSet(), true);
  IdSet ids;
  unsigned int size = 3;
  unsigned char* bytes = nullptr;
  EXPECT_FALSE(writer.Write(size, bytes, ids));
  EXPECT_EQ(0u, size);
  UTF8String text("kept");
  EXPECT_FALSE(writer.Write(text));
}

// Callers hold the writer by value, so a new data member would change its size and break binaries
// built against the older header.
TEST(WriterLayoutTest, TheExportedClassIsOnePointerWide) { EXPECT_EQ(sizeof(void*), sizeof(VelmarAssetWriter)); }

}  // namespace
