// The route from a render style's serialized asset to the common model.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "convert/SerializedAssetToCommonTexture.h"
#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarRenderStyle.h"
#include "norva/VelmarUtil.h"
#include "support/MockAssetApi.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using Norva::IsValueSpecifiedEnum;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;
using Norva::MaterialTexture;
using Norva::RenderStyle;
using Norva::SerializedAssetToCommonTexture;
using Norva::TextureList;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarRenderStyle;
using Norva::VelmarSerializedAsset;
using Norva::VelmarUtil;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

using Instance = testsupport::Owned<assets::IAssetInstance>;

// An asset-backed style that hands out a given record and counts the asks.
class FakeVelmarStyle : public Norva::IVelmarRenderStyle {
 public:
  // Only the address is kept, so the record must outlive the style. A null record is allowed and
  // stands for a style that has nothing serialized.
  explicit FakeVelmarStyle(const VelmarSerializedAsset* record) : record_(record) {}

  UTF8String Id() const override { return UTF8String("fake"); }
  UTF16String Label() const override { return UTF16String(L"Fake"); }
  const VelmarSerializedAsset* SerializedAsset() const override {
    // Counted before the answer and also when the answer is null, so a test can tell a route that
    // never asked from one that asked and got nothing.
    ++asks;
    return record_;
  }
  IsValueSpecifiedEnum VelmarLibraryId(UTF16String&) override { return kValueNotSpecified; }
  IsValueSpecifiedEnum AssetDefinitionId(UTF16String&) override { return kValueNotSpecified; }
  IsValueSpecifiedEnum AssetInstanceVersionGUID(UTF16String&) override { return kValueNotSpecified; }
  IsValueSpecifiedEnum BestFitDiffuseColor(Norva::Color&) override { return kValueNotSpecified; }

  // Mutable because SerializedAsset() is const and still has to count.
  mutable int asks = 0;

 private:
  const VelmarSerializedAsset* record_;
};

// Builds a record with its own heap copy of the bytes. The count leaves out the string's
// terminator: "bytes" gives 5. For an empty string the count is 0 and the record's pointer stays
// as its constructor left it.
VelmarSerializedAsset Record(const char* assetId, const std::string& bytes) {
  VelmarSerializedAsset record;
  record.assetId = assetId;
  record.byteCount = static_cast<unsigned int>(bytes.size());
  if (!bytes.empty()) {
    record.bytes = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), record.bytes);
  }
  return record;
}

class SerializedAssetRouteTest : public ::testing::Test {
 protected:
  // The route takes the target pointer by reference, so the fixture keeps it as a member of its
  // own and can check afterwards that it still points to target_.
  SerializedAssetRouteTest() : targetPointer_(&target_) {
    // Eight bytes of PNG signature and the five of "-oak-" make the 13 given here. The content
    // only has to be recognisable when compared byte by byte; it is no decodable image.
    image_ = folder_.write("oak.png", std::string("\x89PNG\r\n\x1a\n-oak-", 13));
    // The result may be null, and a constructor cannot use ASSERT macros, so the tests of this
    // fixture check material_ first.
    material_.reset(VelmarUtil::GetAssetInstance("Generic"));
    // The target's own values must survive every failure.
    target_.SetDiffuseTexture("kept");
  }
  // The list owns nothing; the textures that the route made are the test's.
  ~SerializedAssetRouteTest() override {
    // This also deletes a texture that a test added itself, so whatever goes into the list must
    // come from new and must not be deleted by the test.
    for (unsigned int i = 0; i < textures_.Size(); ++i) delete textures_.Query(i);
  }

  // Connects a new UnifiedBitmap naming `path` to the material's diffuse channel.
  void ConnectDiffuseImage(const std::string& path) {
    Instance bitmap(VelmarUtil::GetAssetInstance("UnifiedBitmap"));
    // A fatal failure here ends only this helper; the calling test runs on with an unconnected
    // material.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(VelmarUtil::SetPropertyValue(bitmap.get(), "unifiedbitmap_Bitmap", UTF16String(UTF8String(path.c_str()))));
    ASSERT_TRUE(VelmarUtil::SetConnectedTextureAsset(material_.get(), "generic_diffuse", bitmap.get()));
  }

  // Holds as long as nothing was converted: the diffuse id is still the fixture's "kept", bump and
  // cutout are still unspecified, and the caller's pointer was not redirected. It serves failed
  // conversions and the successful one without textures alike.
  void ExpectTargetUntouched() {
    UTF8String id;
    EXPECT_EQ(target_.DiffuseTexture(id), kValueSpecified);
    EXPECT_STREQ(id.Value(), "kept");
    EXPECT_EQ(target_.BumpMap(id), kValueNotSpecified);
    EXPECT_EQ(target_.CutoutTexture(id), kValueNotSpecified);
    EXPECT_EQ(targetPointer_, &target_);
  }

  testsupport::TempDir folder_;
  std::string image_;
  Instance material_;
  RenderStyle target_;
  RenderStyle* targetPointer_;
  TextureList textures_;
};

TEST_F(SerializedAssetRouteTest, RefusesMissingArgumentsBeforeAskingTheStyle) {
  ASSERT_NE(material_, nullptr);
  VelmarSerializedAsset record = Record("mat", "bytes");
  FakeVelmarStyle style(&record);
  RenderStyle* noTarget = nullptr;
  EXPECT_FALSE(SerializedAssetToCommonTexture(&style, noTarget, textures_));
  // Zero asks show that the null target is refused before the style is touched, although this
  // style has a record to give.
  EXPECT_EQ(style.asks, 0);
  EXPECT_EQ(noTarget, nullptr);

  EXPECT_FALSE(SerializedAssetToCommonTexture(nullptr, targetPointer_, textures_));

  FakeVelmarStyle withoutRecord(nullptr);
  EXPECT_FALSE(SerializedAssetToCommonTexture(&withoutRecord, targetPointer_, textures_));
  // Here both arguments are present, so the style is asked, exactly once, and its null answer ends
  // the route.
  EXPECT_EQ(withoutRecord.asks, 1);

  // A style over no instance has no serialized form either.
  VelmarRenderStyle withoutInstance(nullptr, "style", L"Style", L"lib");
  EXPECT_FALSE(SerializedAssetToCommonTexture(&withoutInstance, targetPointer_, textures_));

  ExpectTargetUntouched();
  EXPECT_EQ(textures_.Size(), 0u);
}

TEST_F(SerializedAssetRouteTest, AnswersFalseForBytesThatHoldNoSuchAsset) {
  ASSERT_NE(material_, nullptr);
  ConnectDiffuseImage(image_);
  VelmarRenderStyle real(material_.get(), "style", L"Style", L"lib");
  ASSERT_NE(real.SerializedAsset(), nullptr);
  // Copied by pointer and count, since serialized data may contain zero bytes that would cut a C
  // string short.
  const std::string blob(reinterpret_cast<const char*>(real.SerializedAsset()->bytes),
                         real.SerializedAsset()->byteCount);

  struct Case {
    const char* name;
    VelmarSerializedAsset record;
  };
  // Each row spoils one half of a good pair. The first three keep the real asset id and give
  // foreign, empty or halved bytes; the last two keep the whole blob and ask for an id that it
  // does not hold.
  Case cases[] = {
      {"not an asset blob", Record(real.SerializedAsset()->assetId.Value(), "not an asset blob")},
      {"no bytes", Record(real.SerializedAsset()->assetId.Value(), "")},
      {"a truncated blob", Record(real.SerializedAsset()->assetId.Value(), blob.substr(0, blob.size() / 2))},
      {"another asset id", Record("no-such-asset", blob)},
      {"an empty asset id", Record("", blob)},
  };
  for (const Case& c : cases) {
    FakeVelmarStyle style(&c.record);
    EXPECT_FALSE(SerializedAssetToCommonTexture(&style, targetPointer_, textures_)) << c.name;
  }
  // Checked once after the loop: a change made by any row would still show here, though not which
  // row made it.
  ExpectTargetUntouched();
  EXPECT_EQ(textures_.Size(), 0u);
}

TEST_F(SerializedAssetRouteTest, ConvertsTheDiffuseTextureOfTheSerializedAsset) {
  ASSERT_NE(material_, nullptr);
  ConnectDiffuseImage(image_);
  // An entry that is there beforehand shows that the route appends: this one stays at index 0 and
  // the converted texture lands at index 1. The fixture's destructor deletes both.
  auto* earlier = new MaterialTexture("earlier", L"Earlier");
  textures_.Add(earlier);

  VelmarRenderStyle style(material_.get(), "style", L"Style", L"lib");
  ASSERT_TRUE(SerializedAssetToCommonTexture(&style, targetPointer_, textures_));

  ASSERT_EQ(textures_.Size(), 2u);
  EXPECT_EQ(textures_.Query(0), earlier);
  Norva::IMaterialTexture* texture = textures_.Query(1);
  UTF8String diffuse;
  EXPECT_EQ(target_.DiffuseTexture(diffuse), kValueSpecified);
  // The style refers to its texture by id, so the fixture's "kept" must have been replaced by the
  // id of the new list entry.
  EXPECT_EQ(diffuse, texture->Id());
  EXPECT_EQ(targetPointer_, &target_);

  // The texture names a file unpacked from the blob, with the image's bytes.
  UTF16String path;
  ASSERT_EQ(texture->TextureFileReference(path), kValueSpecified);
  const std::string unpacked = UTF8String(path).Value();
  // A different path with equal content proves that the image travelled inside the blob; the
  // original path alone would pass the content check too.
  EXPECT_NE(unpacked, image_);
  EXPECT_EQ(testsupport::ReadFile(unpacked), testsupport::ReadFile(image_));

  // With the preview image that the library bitmap packed beside it.
  testsupport::RemovePrivateFolderFiles(unpacked);
}

TEST_F(SerializedAssetRouteTest, LeavesStyleAndListWhenTheAssetHasNoTexture) {
  ASSERT_NE(material_, nullptr);
  VelmarRenderStyle style(material_.get(), "style", L"Style", L"lib");
  // True means that the asset was read and converted, not that a texture was found. The material
  // is left without a connected image here.
  EXPECT_TRUE(SerializedAssetToCommonTexture(&style, targetPointer_, textures_));
  ExpectTargetUntouched();
  EXPECT_EQ(textures_.Size(), 0u);
}

// Failure paths of the asset API that the real host never takes: everything
// the route made must still end, exactly once, when an exception passes.
class RouteExceptionTest : public ::testing::Test {
 protected:
  // Member order matters: manager_ is declared before override_ and record_ before style_, because
  // the later one takes the earlier one's address. Destruction runs in reverse, so neither address
  // dangles.
  RouteExceptionTest() : override_(&manager_), record_(Record("mat-1", "blob")), style_(&record_) {
    ON_CALL(manager_, initialize()).WillByDefault(Return(true));
    ON_CALL(manager_, createDeserializer()).WillByDefault(Return(&deserializer_));
  }

  NiceMock<testsupport::MockAssetLibraryManager> manager_;
  assets::testing::ScopedManagerOverride override_;
  testsupport::MockAssetDeserializer deserializer_;
  VelmarSerializedAsset record_;
  FakeVelmarStyle style_;
  RenderStyle target_;
  TextureList textures_;
};

TEST_F(RouteExceptionTest, EndsTheReaderWhenReadingThrows) {
  EXPECT_CALL(deserializer_, read(_, _)).WillOnce(::testing::Throw(std::runtime_error("read")));
  // The deserializer is a fixture member and the mocked release() frees nothing, so a second call
  // would be counted as a failure instead of crashing.
  EXPECT_CALL(deserializer_, release()).Times(1);
  RenderStyle* target = &target_;
  EXPECT_THROW(SerializedAssetToCommonTexture(&style_, target, textures_), std::runtime_error);
}

TEST_F(RouteExceptionTest, ReleasesTheExtractedInstanceWhenTheConversionThrows) {
  NiceMock<testsupport::MockAssetInstance> instance;
  NiceMock<testsupport::MockPropertyIterator> noProperties;
  EXPECT_CALL(deserializer_, read(_, _)).WillOnce(Return(true));
  EXPECT_CALL(deserializer_, getAsset(testsupport::TextIs("mat-1"))).WillOnce(Return(&instance));
  ON_CALL(instance, hasUnresolvedReferences()).WillByDefault(Return(false));
  // Every iterator handed out must come back, however many are asked for.
  int created = 0;
  int released = 0;
  // Every request gets the same iterator object, so addresses cannot tell a forgotten one from a
  // returned one; the two counters do.
  ON_CALL(instance, createPropertyIterator(_)).WillByDefault(::testing::InvokeWithoutArgs([&]() {
    ++created;
    return &noProperties;
  }));
  // Never valid, so a walk over the properties ends before its first element.
  ON_CALL(noProperties, isValid()).WillByDefault(Return(false));
  EXPECT_CALL(instance, releasePropertyIterator(&noProperties))
      .Times(::testing::AnyNumber())
      .WillRepeatedly(::testing::InvokeWithoutArgs([&]() { ++released; }));
  // The conversion's first question to the material.
  EXPECT_CALL(instance, getRenderAppearance()).WillOnce(::testing::Throw(std::runtime_error("appearance")));
  // The reference handed over, and the one the reader took for its walk.
  EXPECT_CALL(instance, addReference()).Times(1);
  // One reference comes with getAsset() and one from addReference(), which makes two to give back.
  // A leak on the exception's way out would leave one call, a double release would make three.
  EXPECT_CALL(instance, release()).Times(2);
  EXPECT_CALL(deserializer_, release()).Times(1);

  RenderStyle* target = &target_;
  EXPECT_THROW(SerializedAssetToCommonTexture(&style_, target, textures_), std::runtime_error);
  EXPECT_EQ(textures_.Size(), 0u);
  // Compared only after the exception has passed, so iterators given back during unwinding count
  // as well. The number itself is left open.
  EXPECT_EQ(created, released);
}

}  // namespace
