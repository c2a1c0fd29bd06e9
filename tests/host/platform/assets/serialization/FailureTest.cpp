// Paths the real host does not take: instances of another implementation,
// streams that stop taking or giving bytes.
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/Model.h"
#include "assets/serialization/Serialization.h"
#include "corvane/platform/assets/Testing.h"
#include "support/MockAssetApi.h"
#include "support/TempDir.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
using corvane::platform::core::string::UTF8String;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

// An instance of a foreign implementation with one scalar property whose
// value object lacks the scalar view.
class ForeignInstance {
 public:
  // Stands in for an asset not built by the host, so the serializer sees it only through the
  // public interfaces. The iterator gives one property: isValid holds until the first next. Both
  // instances in the test use the same version guid, and may use the same id.
  explicit ForeignInstance(const std::string& id) {
    ON_CALL(instance, getInstanceId(_)).WillByDefault(testsupport::FillText<0>(id));
    ON_CALL(instance, getVersionGuid(_)).WillByDefault(testsupport::FillText<0>("guid"));
    ON_CALL(instance, createPropertyIterator(_)).WillByDefault(Return(&iterator));
    ON_CALL(iterator, isValid()).WillByDefault([this] { return !done; });
    ON_CALL(iterator, current()).WillByDefault(Return(&property));
    ON_CALL(iterator, next()).WillByDefault([this] { done = true; });
    ON_CALL(property, getName(_)).WillByDefault(testsupport::FillText<0>("odd_scalar"));
    ON_CALL(property, getType()).WillByDefault(Return(assets::kPropertyScalar));
    ON_CALL(property, getValue()).WillByDefault(Return(&value));
    ON_CALL(value, getCount()).WillByDefault(Return(1u));
    // Exactly one reference may be taken and one given back. The mock checks both counts when it
    // is destroyed, so a serializer that kept its reference, or released twice, fails the test
    // there.
    EXPECT_CALL(instance, addReference()).Times(1);
    EXPECT_CALL(instance, release()).Times(1);
    // Every createPropertyIterator call returns the same iterator object, so giving it back has to
    // rewind it. Without the reset a second walk over the properties would start at the end and
    // find none.
    ON_CALL(instance, releasePropertyIterator(&iterator)).WillByDefault([this](assets::IPropertyIterator*) {
      done = false;
    });
  }

  NiceMock<testsupport::MockAssetInstance> instance;
  NiceMock<testsupport::MockPropertyIterator> iterator;
  NiceMock<testsupport::MockProperty> property;
  NiceMock<testsupport::MockValue> value;
  // Set once the single property has been passed; the isValid, next and releasePropertyIterator
  // actions share it.
  bool done = false;
};

TEST(ForeignInstances, SharedIdsAreMadeUniqueAndValuesWithoutTheirViewStayEmpty) {
  ForeignInstance first("same");
  ForeignInstance second("same");
  // Declared after the two instances and so destroyed before them: a reference the serializer
  // gives up in its destructor still reaches a living mock and counts towards the expected
  // release.
  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  UTF8String firstId, secondId;
  ASSERT_TRUE(serializer->addAsset(&first.instance, firstId));
  ASSERT_TRUE(serializer->addAsset(&second.instance, secondId));
  EXPECT_EQ(firstId.string(), "same");
  // The first asset keeps its id and the second gets a suffix counted from 2, so the id to look up
  // later is the one addAsset filled in, not the one the instance reports.
  EXPECT_EQ(secondId.string(), "same-2");

  TestStream stream;
  stream.open();
  ASSERT_TRUE(serializer->write(&stream, 0));
  DeserializerPtr deserializer(host::CreateDeserializer());
  ASSERT_TRUE(deserializer->read(&stream, nullptr));
  // Looking up "same-2" also shows that the made-up id is the one written to the blob.
  InstancePtr read(deserializer->getAsset(secondId));
  ASSERT_NE(read, nullptr);
  assets::IProperty* scalar = read->findProperty(UTF8String("odd_scalar"));
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(scalar->getType(), assets::kPropertyScalar);
  // The property survives the round trip with its name and type; only its value is missing, so
  // callers have to expect null from getValue.
  EXPECT_EQ(scalar->getValue(), nullptr);
}

// Takes `room` bytes, then nothing.
class FullStream : public TestStream {
 public:
  explicit FullStream(unsigned int room) : room_(room) {}
  // The count passed on is cut to the room left, so room_ cannot wrap below zero. With room for 10
  // bytes, a write of 16 stores 10, and each later write stores 0. The caller learns of the
  // shortage only from the returned count.
  unsigned int write(const void* buffer, unsigned int count) override {
    const unsigned int taken = count < room_ ? count : room_;
    room_ -= taken;
    return TestStream::write(buffer, taken);
  }

 private:
  unsigned int room_;
};

// Gives its bytes until told to stop.
class BrokenStream : public TestStream {
 public:
  using TestStream::TestStream;
  // While broken, the base class is not called at all: the buffer stays unfilled and the stream's
  // own state is untouched, so reading can go on normally once the flag is cleared.
  bool readExact(void* buffer, unsigned int count) override { return !broken && TestStream::readExact(buffer, count); }
  bool broken = false;
};

class Streams : public ::testing::Test {
 protected:
  // Prepares a serializer holding one bitmap whose 5000-byte image is to be packed into the blob.
  // Packing has to be asked for in the options; the tests need it, as they extract that image
  // again.
  Streams() {
    const std::string image = folder.write("wood.png", std::string(5000, 'w'));
    bitmap.reset(assets::testing::InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .uri("unifiedbitmap_Bitmap", {image}, assets::kFlagFilePath)
                     .build());
    assets::IAssetSerializer::Options options;
    options.packReferencedFiles = 1;
    serializer.reset(host::CreateSerializer(options));
    EXPECT_TRUE(serializer->addAsset(bitmap.get(), id));
  }

  // The URI under which the blob packs the bitmap's image.
  UTF8String PackedUriOf(assets::IAssetDeserializer& deserializer) {
    InstancePtr read(deserializer.getAsset(id));
    UTF8String uri;
    // A fatal assertion cannot be used in a function that returns a value, so a missing asset is
    // recorded as a failure and an empty URI goes back.
    EXPECT_NE(read, nullptr);
    if (read == nullptr) return uri;
    dynamic_cast<assets::IUriValue*>(read->findProperty(UTF8String("unifiedbitmap_Bitmap"))->getValue())->getUri(uri, 0);
    return uri;
  }

  // Declared first and so removed last: the image file is there for as long as the bitmap and the
  // serializer that refer to it.
  testsupport::TempDir folder;
  InstancePtr bitmap;
  SerializerPtr serializer;
  UTF8String id;
};

TEST_F(Streams, StreamThatStopsTakingBytesFailsTheWrite) {
  // The three sizes stop the write at different points: before the first byte, within the first 16
  // bytes that precede the index, and at 4000, which is less than the 5000-byte image alone.
  for (unsigned int room : {0u, 10u, 4000u}) {
    FullStream stream(room);
    stream.open();
    EXPECT_FALSE(serializer->write(&stream, 0)) << room;
  }
}

// The bitmap's blob, read from a stream that can be told to stop giving
// bytes.
class BrokenStreams : public Streams {
 protected:
  // Written can be called this early because it touches only members of Streams, which is fully
  // built by then. The stream must be intact here: the index is read now, while the packed bytes
  // are fetched on extraction.
  BrokenStreams() : stream(Written()) {
    EXPECT_TRUE(deserializer->read(&stream, nullptr));
    uri = PackedUriOf(*deserializer);
  }
  std::string Written() {
    TestStream written;
    written.open();
    EXPECT_TRUE(serializer->write(&written, 0));
    return written.bytes();
  }

  BrokenStream stream;
  DeserializerPtr deserializer{host::CreateDeserializer()};  // ends before the stream it reads
  UTF8String uri;
  const std::string into = folder.file("out");
};

TEST_F(BrokenStreams, StreamThatStopsGivingBytesLeavesNoFile) {
  // The index has already been read, so what fails from here on is fetching the image's bytes.
  stream.broken = true;
  UTF8String path;
  EXPECT_FALSE(deserializer->extractFile(path, uri, UTF8String(into), 0));
  EXPECT_TRUE(path.isEmpty());
  EXPECT_TRUE(testsupport::EntryNames(into).empty());

  // The same deserializer is used again, which shows that a failed extraction does not spoil the
  // next one.
  stream.broken = false;
  ASSERT_TRUE(deserializer->extractFile(path, uri, UTF8String(into), 0));
  EXPECT_EQ(testsupport::ReadFile(path.string()), std::string(5000, 'w'));
}

// An extraction that fails half way leaves an older file of the same name
// as it was, and nothing else in the folder.
TEST_F(BrokenStreams, StreamThatStopsGivingBytesKeepsAnOlderFile) {
  UTF8String path;
  ASSERT_TRUE(deserializer->extractFile(path, uri, UTF8String(into), 0));
  // The first extraction serves to learn the file name the URI maps to. Overwriting that file with
  // other text makes it possible to tell an untouched file from one extracted anew.
  const std::string older =
      folder.write(testsupport::JoinPath("out", boost::filesystem::path(path.string()).filename().string()), "older");
  // If the path differed, the checks below would look at a file the extraction never aims for and
  // would prove nothing.
  ASSERT_EQ(older, path.string());

  stream.broken = true;
  UTF8String failed;
  EXPECT_FALSE(deserializer->extractFile(failed, uri, UTF8String(into), 0));
  EXPECT_EQ(testsupport::ReadFile(older), "older");
  // The folder must hold the older file alone, so a partly written file under some other name
  // would be noticed too.
  EXPECT_EQ(testsupport::EntryNames(into), std::vector<std::string>{boost::filesystem::path(older).filename().string()});
}

}  // namespace
}  // namespace hostserialtest
