// The asset-backed render style: getters read live from the instance, copies
// keep their identity, and the serialized form is written once and cached.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarRenderStyle.h"
#include "norva/VelmarUtil.h"
#include "support/MockAssetApi.h"
#include "support/Owned.h"

namespace {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using Norva::Color;
using Norva::IRenderStyle;
using Norva::IsValueSpecifiedEnum;
using Norva::IVelmarRenderStyle;
using Norva::kValueNotSpecified;
using Norva::kValueSpecified;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarRenderStyle;
using Norva::VelmarSerializedAsset;
using ::testing::_;
using ::testing::NiceMock;
using ::testing::Return;

using Instance = testsupport::Owned<assets::IAssetInstance>;

// The raw pointer from build() goes straight into the owning wrapper, and tests pass get() to the
// style. The wrapper has to be declared before the style, so that the instance is still there for
// as long as the style can read from it.
Instance Build(InstanceBuilder& builder) { return Instance(builder.build()); }

// A material with one scalar of the given entries under `name`.
Instance MaterialWithScalar(const std::string& name, const std::vector<double>& entries) {
  // An empty entries vector still adds the property, which is how the getter tests reach a scalar
  // that exists but has nothing to average.
  InstanceBuilder builder("GenericSchema", "material");
  builder.scalar(name, entries);
  return Build(builder);
}

// Changes entry 0 in place through the edit-side lookup, so a style that already holds this
// instance sees the new number at its next read. A failed ASSERT leaves only this helper: the
// failure is recorded, but the calling test runs on.
void SetScalar(assets::IAssetInstance* instance, const char* name, double value) {
  assets::IProperty* property = instance->findPropertyForEdit(corvane::platform::core::string::UTF8String(name));
  ASSERT_NE(property, nullptr);
  // The cast gives null both for a missing value object and for one of another kind, so the single
  // assertion after it covers both.
  auto* scalar = dynamic_cast<assets::IScalarValue*>(property->getValueForEdit());
  ASSERT_NE(scalar, nullptr);
  scalar->setScalar(value, 0);
}

// Copies by byteCount rather than up to a terminator, so zero bytes inside the data take part in
// comparisons. A null record and a record without bytes both give the empty string; a test that
// must tell them apart has to check the pointer itself.
std::string Bytes(const VelmarSerializedAsset* record) {
  if (record == nullptr || record->bytes == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(record->bytes), record->byteCount);
}

// Makes a std::wstring so that EXPECT_EQ against a wide literal compares characters instead of
// pointers.
std::wstring Wide(const UTF16String& text) { return std::wstring(text.Value()); }

// ---------------------------------------------------------------------------
// Number getters

struct NumberGetter {
  const char* name;
  const char* property;
  // The double& parameter also picks the overload: Transparency exists in a number form and a
  // colour form, and this type selects the number form.
  IsValueSpecifiedEnum (IRenderStyle::*get)(double&) const;
};

// A new row puts its getter through every NumberGetterTest case and also adds its property to
// those that the other getters must ignore.
const NumberGetter kNumberGetters[] = {
    {"DiffuseFactor", "generic_diffuse_image_fade", &IRenderStyle::DiffuseFactor},
    {"AmbientFactor", "generic_self_illum_luminance", &IRenderStyle::AmbientFactor},
    {"Shininess", "generic_glossiness", &IRenderStyle::Shininess},
    {"Reflection", "generic_reflectivity_at_0deg", &IRenderStyle::Reflection},
    {"Transparency", "generic_transparency", &IRenderStyle::Transparency},
};

class NumberGetterTest : public ::testing::TestWithParam<NumberGetter> {};

// The answer is the arithmetic mean: {1, 2, 6} gives 9 / 3 = 3. The pair {-1.5, 1.5} averages to 0
// and still counts as specified, so a zero result must not be taken for a missing value; only the
// empty property is unspecified.
TEST_P(NumberGetterTest, AnswersTheMeanOfTheScalarEntries) {
  struct Case {
    std::vector<double> entries;
    IsValueSpecifiedEnum answer;
    double number;
  };
  const Case cases[] = {
      {{0.8}, kValueSpecified, 0.8},
      {{0.25}, kValueSpecified, 0.25},
      {{2.0, 4.0}, kValueSpecified, 3.0},
      {{1.0, 2.0, 6.0}, kValueSpecified, 3.0},
      {{-1.5, 1.5}, kValueSpecified, 0.0},
      // A property without entries is not a value; the number is reset all the same.
      {{}, kValueNotSpecified, 0.0},
  };
  const NumberGetter& getter = GetParam();
  for (const Case& c : cases) {
    Instance instance = MaterialWithScalar(getter.property, c.entries);
    VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
    // Calling through a pointer to an IRenderStyle member still dispatches virtually, so this
    // reaches the override in VelmarRenderStyle.
    const IRenderStyle& asked = style;
    // 5.0 is none of the expected means, so a getter that forgot to write its out argument would
    // show.
    double number = 5.0;
    EXPECT_EQ((asked.*getter.get)(number), c.answer) << c.entries.size() << " entries";
    EXPECT_DOUBLE_EQ(number, c.number) << c.entries.size() << " entries";
  }
}

// Four ways in which an existing instance can lack a usable scalar: the property has another name,
// holds a colour, holds text (the text "0.5" is not parsed), or has the scalar type code but was
// added through untyped(). In each case the getter writes 0.0 before it answers that nothing is
// specified.
TEST_P(NumberGetterTest, ResetsTheNumberWhenTheInstanceLacksAScalar) {
  const NumberGetter& getter = GetParam();
  InstanceBuilder missing("GenericSchema", "material");
  missing.scalar("generic_unrelated", {7.0});
  InstanceBuilder wrongKind("GenericSchema", "material");
  wrongKind.color(getter.property, {{0.1, 0.2, 0.3, 1.0}});
  InstanceBuilder text("GenericSchema", "material");
  text.text(getter.property, {"0.5"});
  InstanceBuilder noValue("GenericSchema", "material");
  noValue.untyped(getter.property, assets::kPropertyScalar);
  InstanceBuilder* builders[] = {&missing, &wrongKind, &text, &noValue};

  for (InstanceBuilder* builder : builders) {
    Instance instance = Build(*builder);
    VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
    double number = 5.0;
    EXPECT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(number), kValueNotSpecified);
    EXPECT_EQ(number, 0.0);
  }
}

// Without an instance the getter returns before the reset, so the caller's 5.0 survives. A caller
// therefore cannot count on 0.0 after kValueNotSpecified; it has to look at the answer.
TEST_P(NumberGetterTest, LeavesTheNumberWithoutAnInstance) {
  VelmarRenderStyle style(nullptr, "style", L"Style", L"lib");
  double number = 5.0;
  EXPECT_EQ((static_cast<const IRenderStyle&>(style).*GetParam().get)(number), kValueNotSpecified);
  EXPECT_EQ(number, 5.0);
}

TEST_P(NumberGetterTest, ReadsTheInstanceAtEveryCall) {
  const NumberGetter& getter = GetParam();
  Instance instance = MaterialWithScalar(getter.property, {0.5});
  VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
  double number = 0.0;
  // The first read matters: a getter that cached would fill its cache here with 0.5 and then give
  // 0.5 again instead of 0.125 after the instance is changed.
  ASSERT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(number), kValueSpecified);
  SetScalar(instance.get(), getter.property, 0.125);
  EXPECT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(number), kValueSpecified);
  EXPECT_DOUBLE_EQ(number, 0.125);
}

// Each getter reads its own property and no other.
TEST_P(NumberGetterTest, IgnoresTheOtherGettersProperties) {
  const NumberGetter& getter = GetParam();
  InstanceBuilder builder("GenericSchema", "material");
  for (const NumberGetter& other : kNumberGetters) {
    // Compares the names as text and leaves out only the getter's own property. The material then
    // holds 9.0 under the other four, so reading any of them would answer kValueSpecified with 9.0
    // instead of the reset 0.0.
    if (std::strcmp(other.property, getter.property) != 0) builder.scalar(other.property, {9.0});
  }
  Instance instance = Build(builder);
  VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
  double number = 5.0;
  EXPECT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(number), kValueNotSpecified);
  EXPECT_EQ(number, 0.0);
}

// The lambda turns the row's name into the test name suffix. GoogleTest requires these suffixes to
// be unique and made of letters, digits or underscores, so the name field of a new row has to
// follow that.
INSTANTIATE_TEST_SUITE_P(Getters, NumberGetterTest, ::testing::ValuesIn(kNumberGetters),
                         [](const ::testing::TestParamInfo<NumberGetter>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Colour getters

struct ColorGetter {
  const char* name;
  const char* property;
  IsValueSpecifiedEnum (IRenderStyle::*get)(Color&) const;
};

// The ambient colour and the ambient factor live on different properties: the colour is read from
// the filter map entry here, the factor from the luminance entry in kNumberGetters.
const ColorGetter kColorGetters[] = {
    {"DiffuseColor", "generic_diffuse", &IRenderStyle::DiffuseColor},
    {"AmbientColor", "generic_self_illum_filter_map", &IRenderStyle::AmbientColor},
};

class ColorGetterTest : public ::testing::TestWithParam<ColorGetter> {};

// The checks are non-fatal, so one run reports all channels that differ. EXPECT_DOUBLE_EQ allows
// the few units of rounding that a mean of values such as 0.3 and 0.6 brings with it.
void ExpectColor(const Color& color, double red, double green, double blue, double alpha) {
  EXPECT_DOUBLE_EQ(color.FractionRed(), red);
  EXPECT_DOUBLE_EQ(color.FractionGreen(), green);
  EXPECT_DOUBLE_EQ(color.FractionBlue(), blue);
  EXPECT_DOUBLE_EQ(color.FractionAlpha(), alpha);
}

// Each channel is averaged on its own, alpha included. In the last case red is (0.3 + 0.6 + 0.0) /
// 3 = 0.3, green (0.3 + 0.0 + 0.3) / 3 = 0.2, blue (0.3 + 0.9 + 0.0) / 3 = 0.4 and alpha (0.0 +
// 0.3 + 0.6) / 3 = 0.3.
TEST_P(ColorGetterTest, AnswersTheMeanOfTheColorEntries) {
  struct Case {
    std::vector<std::vector<double>> entries;
    double red, green, blue, alpha;
  };
  const Case cases[] = {
      {{{0.2, 0.4, 0.6, 0.8}}, 0.2, 0.4, 0.6, 0.8},
      {{{1.0, 0.0, 0.0, 1.0}, {0.0, 0.0, 1.0, 1.0}}, 0.5, 0.0, 0.5, 1.0},
      {{{0.3, 0.3, 0.3, 0.0}, {0.6, 0.0, 0.9, 0.3}, {0.0, 0.3, 0.0, 0.6}}, 0.3, 0.2, 0.4, 0.3},
  };
  const ColorGetter& getter = GetParam();
  for (const Case& c : cases) {
    InstanceBuilder builder("GenericSchema", "material");
    builder.color(getter.property, c.entries);
    Instance instance = Build(builder);
    VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
    Color color(0.9, 0.9, 0.9, 0.9);
    EXPECT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(color), kValueSpecified);
    ExpectColor(color, c.red, c.green, c.blue, c.alpha);
  }
}

// Colour getters differ from number getters here: they write the out argument only when they have
// a colour to give. A missing property, a scalar, a colour without entries, a texture and a null
// instance all leave the caller's colour as it was.
TEST_P(ColorGetterTest, LeavesTheColorWhenThereIsNoColorValue) {
  const ColorGetter& getter = GetParam();
  InstanceBuilder missing("GenericSchema", "material");
  missing.color("generic_unrelated", {{1.0, 1.0, 1.0, 1.0}});
  InstanceBuilder scalar("GenericSchema", "material");
  scalar.scalar(getter.property, {0.5});
  InstanceBuilder noEntries("GenericSchema", "material");
  noEntries.color(getter.property, {});
  InstanceBuilder texture("GenericSchema", "material");
  texture.texture(getter.property);
  InstanceBuilder* builders[] = {&missing, &scalar, &noEntries, &texture};

  for (InstanceBuilder* builder : builders) {
    Instance instance = Build(*builder);
    VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
    Color color(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ((static_cast<const IRenderStyle&>(style).*getter.get)(color), kValueNotSpecified);
    ExpectColor(color, 0.1, 0.2, 0.3, 0.4);
  }
  VelmarRenderStyle withoutInstance(nullptr, "style", L"Style", L"lib");
  Color color(0.1, 0.2, 0.3, 0.4);
  EXPECT_EQ((static_cast<const IRenderStyle&>(withoutInstance).*getter.get)(color), kValueNotSpecified);
  ExpectColor(color, 0.1, 0.2, 0.3, 0.4);
}

INSTANTIATE_TEST_SUITE_P(Getters, ColorGetterTest, ::testing::ValuesIn(kColorGetters),
                         [](const ::testing::TestParamInfo<ColorGetter>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// What the style keeps from the framework

// The style never names a texture and never answers a transparency colour,
// however the instance is connected.
TEST(VelmarRenderStyleBase, KeepsTheFrameworkAnswersOfTheOperationsItDoesNotProvide) {
  // Declared outside the block so that the bitmap outlives its builder and is still held while the
  // material below is connected to it.
  Instance bitmap;
  {
    InstanceBuilder builder("UnifiedBitmapSchema", "texture");
    builder.uri("unifiedbitmap_Bitmap", {"maps/oak.png"}, assets::kFlagFilePath);
    bitmap = Build(builder);
  }
  InstanceBuilder builder("GenericSchema", "material");
  // The material offers something for several of the questions below: connected bitmaps under
  // diffuse, bump and cutout, and a transparency number. The refusals therefore come from the
  // style and not from an empty material.
  builder.color("generic_diffuse", {{0.5, 0.5, 0.5, 1.0}}).connect(bitmap.get());
  builder.texture("generic_bump_map").connect(bitmap.get());
  builder.texture("generic_cutout_opacity").connect(bitmap.get());
  builder.scalar("generic_transparency", {0.5});
  Instance instance = Build(builder);
  VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
  const IRenderStyle& asked = style;

  // One text goes through all six calls, so a write by any of them would show in the single check
  // at the end.
  UTF8String textureId("untouched");
  EXPECT_EQ(asked.DiffuseTexture(textureId), kValueNotSpecified);
  EXPECT_EQ(asked.AmbientTexture(textureId), kValueNotSpecified);
  EXPECT_EQ(asked.EmissionTexture(textureId), kValueNotSpecified);
  EXPECT_EQ(asked.SpecularTexture(textureId), kValueNotSpecified);
  EXPECT_EQ(asked.BumpMap(textureId), kValueNotSpecified);
  EXPECT_EQ(asked.CutoutTexture(textureId), kValueNotSpecified);
  EXPECT_STREQ(textureId.Value(), "untouched");

  Color color(0.1, 0.2, 0.3, 0.4);
  // The Color argument selects the colour overload. The number overload of the same name does read
  // generic_transparency, which is set on this material.
  EXPECT_EQ(asked.Transparency(color), kValueNotSpecified);
  EXPECT_EQ(asked.EmissionColor(color), kValueNotSpecified);
  EXPECT_EQ(asked.SpecularColor(color), kValueNotSpecified);
  ExpectColor(color, 0.1, 0.2, 0.3, 0.4);

  // The colour is still answered: the connection does not hide it.
  EXPECT_EQ(asked.DiffuseColor(color), kValueSpecified);
  ExpectColor(color, 0.5, 0.5, 0.5, 1.0);
}

TEST(VelmarRenderStyleBase, IsVisitedAsARenderStyle) {
  struct Visitor : Norva::ObjectVisitor {
    // Overriding one Visit overload hides the others of the base class, so the using declaration
    // after it brings them back into scope.
    void Visit(IRenderStyle* style) override { visited = style; }
    using Norva::ObjectVisitor::Visit;
    // Stays null if AcceptVisitor ends in another Visit overload, so the comparison below also
    // proves which overload was chosen. The style has no instance, so being visited does not
    // depend on one.
    IRenderStyle* visited = nullptr;
  } visitor;
  VelmarRenderStyle style(nullptr, "style", L"Style", L"lib");
  style.AcceptVisitor(&visitor);
  EXPECT_EQ(visitor.visited, &style);
}

// ---------------------------------------------------------------------------
// Identity

TEST(VelmarRenderStyleIdentity, AnswersIdAndLabelWithOrWithoutAnInstance) {
  Instance instance = MaterialWithScalar("generic_glossiness", {0.5});
  VelmarRenderStyle withInstance(instance.get(), "style-7", L"Oak", L"lib-A");
  // Id and label come from the constructor arguments alone, so a null instance takes nothing away
  // from them. The library id is bound to the instance, as the next test shows.
  VelmarRenderStyle withoutInstance(nullptr, "style-8", L"Pine", L"lib-B");
  EXPECT_STREQ(withInstance.Id().Value(), "style-7");
  EXPECT_EQ(Wide(withInstance.Label()), L"Oak");
  EXPECT_STREQ(withoutInstance.Id().Value(), "style-8");
  EXPECT_EQ(Wide(withoutInstance.Label()), L"Pine");
}

// Two conditions must hold together: the style has an instance and the library id is not empty. If
// either fails, the caller's text is left alone instead of being cleared.
TEST(VelmarRenderStyleIdentity, AnswersTheLibraryIdOnlyWithAnInstance) {
  Instance instance = MaterialWithScalar("generic_glossiness", {0.5});
  struct Case {
    assets::IAssetInstance* instance;
    const wchar_t* libraryId;
    IsValueSpecifiedEnum answer;
    const wchar_t* out;
  };
  const Case cases[] = {
      {instance.get(), L"lib-A", kValueSpecified, L"lib-A"},
      {instance.get(), L"", kValueNotSpecified, L"untouched"},
      {nullptr, L"lib-A", kValueNotSpecified, L"untouched"},
  };
  for (const Case& c : cases) {
    VelmarRenderStyle style(c.instance, "style", L"Style", c.libraryId);
    UTF16String out(L"untouched");
    EXPECT_EQ(style.VelmarLibraryId(out), c.answer) << c.libraryId;
    EXPECT_EQ(Wide(out), c.out) << c.libraryId;
  }
}

// An empty id in the definition counts as no id at all and is not handed out as an empty text. A
// null builder in the table stands for a style without an instance.
TEST(VelmarRenderStyleIdentity, AnswersTheAssetDefinitionId) {
  InstanceBuilder named("GenericSchema", "material");
  named.assetId("Generic-Oak");
  InstanceBuilder emptyId("GenericSchema", "material");
  emptyId.assetId("");
  InstanceBuilder noDefinition("GenericSchema", "material");
  noDefinition.withoutAssetDefinition();
  struct Case {
    InstanceBuilder* builder;
    IsValueSpecifiedEnum answer;
    const wchar_t* out;
  };
  const Case cases[] = {
      {&named, kValueSpecified, L"Generic-Oak"},
      // The record is still released: the live-object check of every test sees a leak.
      {&emptyId, kValueNotSpecified, L"untouched"},
      {&noDefinition, kValueNotSpecified, L"untouched"},
      {nullptr, kValueNotSpecified, L"untouched"},
  };
  for (const Case& c : cases) {
    // The conditional builds an instance only for rows with a builder; the other row gets an empty
    // wrapper, whose get() supplies the null pointer.
    Instance instance = c.builder != nullptr ? Build(*c.builder) : Instance();
    VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
    UTF16String out(L"untouched");
    EXPECT_EQ(style.AssetDefinitionId(out), c.answer) << Wide(UTF16String(c.out));
    EXPECT_EQ(Wide(out), c.out);
  }
}

// A fake record counts its releases, which the host's objects do not show.
TEST(VelmarRenderStyleIdentity, ReleasesTheDefinitionRecordOnce) {
  testsupport::MockAssetInstance instance;
  testsupport::MockAssetDefinition definition;
  // Two calls fetch the definition twice: the id is looked up anew each time and not cached in the
  // style.
  EXPECT_CALL(instance, getAssetDefinition()).Times(2).WillRepeatedly(Return(&definition));
  // The first call meets an empty id and the second a real one. As release() is expected twice in
  // all, the path that gives up on the empty id has to release the record just like the one that
  // succeeds.
  EXPECT_CALL(definition, getId(_))
      .WillOnce(testsupport::FillText<0>(""))
      .WillOnce(testsupport::FillText<0>("Generic-Oak"));
  EXPECT_CALL(definition, release()).Times(2);

  VelmarRenderStyle style(&instance, "style", L"Style", L"lib");
  UTF16String out(L"untouched");
  EXPECT_EQ(style.AssetDefinitionId(out), kValueNotSpecified);
  EXPECT_EQ(Wide(out), L"untouched");
  EXPECT_EQ(style.AssetDefinitionId(out), kValueSpecified);
  EXPECT_EQ(Wide(out), L"Generic-Oak");
}

// The GUID is passed on character for character, braces included. Without an instance the out text
// is not touched, which is why it is set back to the marker before the second style is asked.
TEST(VelmarRenderStyleIdentity, AnswersTheVersionGuid) {
  InstanceBuilder builder("GenericSchema", "material");
  builder.versionGuid("{6f1c7a2e-0b1d-4c55-9a3e-2f7d8e9a0b11}");
  Instance instance = Build(builder);
  VelmarRenderStyle style(instance.get(), "style", L"Style", L"lib");
  UTF16String out(L"untouched");
  EXPECT_EQ(style.AssetInstanceVersionGUID(out), kValueSpecified);
  EXPECT_EQ(Wide(out), L"{6f1c7a2e-0b1d-4c55-9a3e-2f7d8e9a0b11}");

  VelmarRenderStyle withoutInstance(nullptr, "style", L"Style", L"lib");
  out = UTF16String(L"untouched");
  EXPECT_EQ(withoutInstance.AssetInstanceVersionGUID(out), kValueNotSpecified);
  EXPECT_EQ(Wide(out), L"untouched");
}

// Host instances always carry a GUID; a fake one has none to give.
TEST(VelmarRenderStyleIdentity, AnswersNoVersionGuidWhenTheInstanceHasNone) {
  testsupport::MockAssetInstance instance;
  // Two ways to have no GUID, taken in order by the two rounds of the loop: the call itself fails,
  // or it fills in an empty text. Both must answer kValueNotSpecified. A further call would exceed
  // the expectation and fail the test.
  EXPECT_CALL(instance, getVersionGuid(_))
      .WillOnce(Return(false))
      .WillOnce(testsupport::FillText<0>(""));
  VelmarRenderStyle style(&instance, "style", L"Style", L"lib");
  for (int i = 0; i < 2; ++i) {
    UTF16String out(L"untouched");
    EXPECT_EQ(style.AssetInstanceVersionGUID(out), kValueNotSpecified);
    EXPECT_EQ(Wide(out), L"untouched");
  }
}

// The material has the very colour that DiffuseColor answers, yet the best-fit question stays
// unspecified and the out colour keeps its values.
TEST(VelmarRenderStyleIdentity, NeverAnswersABestFitDiffuseColor) {
  InstanceBuilder builder("GenericSchema", "material");
  builder.color("generic_diffuse", {{0.5, 0.25, 0.125, 1.0}});
  Instance instance = Build(builder);
  VelmarRenderStyle withInstance(instance.get(), "style", L"Style", L"lib");
  VelmarRenderStyle withoutInstance(nullptr, "style", L"Style", L"lib");
  for (VelmarRenderStyle* style : {&withInstance, &withoutInstance}) {
    Color color(0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(style->BestFitDiffuseColor(color), kValueNotSpecified);
    ExpectColor(color, 0.1, 0.2, 0.3, 0.4);
  }
}

// ---------------------------------------------------------------------------
// Serialized form on the real host

class SerializedFormTest : public ::testing::Test {
 protected:
  // The two materials differ in content on purpose of comparison: glossiness 0.25 with a colour
  // against 0.75 without one. Tests that assign between styles need the written bytes and the
  // shininess to tell which instance was used.
  SerializedFormTest() {
    InstanceBuilder first("GenericSchema", "material");
    first.scalar("generic_glossiness", {0.25}).color("generic_diffuse", {{0.5, 0.25, 0.125, 1.0}});
    oak_ = Build(first);
    InstanceBuilder second("GenericSchema", "material");
    second.scalar("generic_glossiness", {0.75});
    pine_ = Build(second);
  }

  // The fixture is destroyed after the test body, so both instances outlive the styles that the
  // tests create on the stack.
  Instance oak_;
  Instance pine_;
};

// Without an instance there is no record at all, at the first call or the second. This differs
// from a write that fails on an existing instance, which leaves a non-null, cached record.
TEST_F(SerializedFormTest, IsAbsentWithoutAnInstance) {
  VelmarRenderStyle style(nullptr, "style", L"Style", L"lib");
  EXPECT_EQ(style.SerializedAsset(), nullptr);
  EXPECT_EQ(style.SerializedAsset(), nullptr);
}

TEST_F(SerializedFormTest, HoldsTheWrittenInstanceUnderItsAssetId) {
  VelmarRenderStyle style(oak_.get(), "style", L"Style", L"lib");
  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->assetId.IsEmpty());
  EXPECT_GT(record->byteCount, 0u);
  EXPECT_NE(record->bytes, nullptr);

  // Read back, the bytes give the material under that id.
  std::vector<unsigned char> bytes(record->bytes, record->bytes + record->byteCount);
  // Braces are needed here: with parentheses the two UTF16String() arguments would make this line
  // the declaration of a function.
  Norva::VelmarAssetReader reader{UTF16String(), UTF16String()};
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(bytes.size()), bytes.data()));
  Norva::IdSet ids;
  // Only the record's own id is asked for, so getting exactly one instance back shows that the id
  // matches what the bytes contain.
  ids.AddWithUniquenessCheck(record->assetId);
  Norva::VelmarAssetInstanceSet instances;
  ASSERT_TRUE(reader.ExtractAssets(ids, instances));
  ASSERT_EQ(instances.Size(), 1u);
  Instance readBack(instances.At(0));
  ASSERT_NE(readBack, nullptr);
  double glossiness = 0.0;
  EXPECT_TRUE(Norva::VelmarUtil::GetPropertyValue(readBack.get(), "generic_glossiness", glossiness));
  EXPECT_DOUBLE_EQ(glossiness, 0.25);
}

TEST_F(SerializedFormTest, IsMadeOnceAndKeptAfterTheInstanceChanges) {
  VelmarRenderStyle style(oak_.get(), "style", L"Style", L"lib");
  // Asks through the const interface, so the record has to be created and cached inside a const
  // call.
  const IVelmarRenderStyle& asked = style;
  const VelmarSerializedAsset* first = asked.SerializedAsset();
  ASSERT_NE(first, nullptr);
  // The bytes are copied out now because an equal pointer later would not reveal that the buffer
  // behind it had been rewritten.
  const std::string bytes = Bytes(first);
  const std::string assetId = first->assetId.Value();

  SetScalar(oak_.get(), "generic_glossiness", 0.875);
  const VelmarSerializedAsset* second = asked.SerializedAsset();
  EXPECT_EQ(second, first);
  EXPECT_EQ(Bytes(second), bytes);
  EXPECT_EQ(std::string(second->assetId.Value()), assetId);

  // A fresh style over the changed instance writes other bytes, so the
  // comparison above would have seen a second write.
  VelmarRenderStyle fresh(oak_.get(), "style", L"Style", L"lib");
  ASSERT_NE(fresh.SerializedAsset(), nullptr);
  EXPECT_NE(Bytes(fresh.SerializedAsset()), bytes);
}

// ---------------------------------------------------------------------------
// Copies

// Regression: a copy used to answer empty identity strings, so it claimed no
// library for the very asset that it answers from.
TEST_F(SerializedFormTest, CopyTakesTheSourcesIdentity) {
  VelmarRenderStyle source(oak_.get(), "style-7", L"Oak", L"lib-A");
  VelmarRenderStyle copy(source);
  EXPECT_STREQ(copy.Id().Value(), "style-7");
  EXPECT_EQ(Wide(copy.Label()), L"Oak");
  UTF16String libraryId;
  EXPECT_EQ(copy.VelmarLibraryId(libraryId), kValueSpecified);
  EXPECT_EQ(Wide(libraryId), L"lib-A");

  // The copy answers from the same instance as its source: 0.25 is the glossiness of oak_.
  double shininess = 0.0;
  EXPECT_EQ(copy.Shininess(shininess), kValueSpecified);
  EXPECT_DOUBLE_EQ(shininess, 0.25);
  EXPECT_NE(copy.SerializedAsset(), nullptr);
}

TEST_F(SerializedFormTest, CopyHoldsItsOwnRecordWithoutWritingAgain) {
  const VelmarSerializedAsset* copied = nullptr;
  std::string bytes;
  std::unique_ptr<VelmarRenderStyle> copy;
  {
    VelmarRenderStyle source(oak_.get(), "style", L"Style", L"lib");
    const VelmarSerializedAsset* original = source.SerializedAsset();
    ASSERT_NE(original, nullptr);
    bytes = Bytes(original);
    // Changed before copying: a copy that wrote again would hold other bytes.
    SetScalar(oak_.get(), "generic_glossiness", 0.875);
    // The source's record was written at glossiness 0.25 and the instance now says 0.875. Copying
    // must duplicate both the record and its byte buffer, so the pointers differ while the content
    // is still that of 0.25.
    copy.reset(new VelmarRenderStyle(source));
    copied = copy->SerializedAsset();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, original);
    EXPECT_NE(copied->bytes, original->bytes);
    EXPECT_EQ(std::string(copied->assetId.Value()), std::string(original->assetId.Value()));
  }
  // The source is gone; the copy's record is its own.
  EXPECT_EQ(copy->SerializedAsset(), copied);
  EXPECT_EQ(Bytes(copied), bytes);
}

// At the time of the copy neither style has a record, so each writes its own when first asked. The
// bytes agree because the instance does not change between the two writes.
TEST_F(SerializedFormTest, CopyOfAStyleWithoutARecordWritesItsOwn) {
  VelmarRenderStyle source(oak_.get(), "style", L"Style", L"lib");
  VelmarRenderStyle copy(source);
  const VelmarSerializedAsset* record = copy.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_GT(record->byteCount, 0u);
  EXPECT_NE(source.SerializedAsset(), record);
  EXPECT_EQ(Bytes(source.SerializedAsset()), Bytes(record));
}

// Regression: assignment used to keep the target's identity strings while it
// took the source's instance.
TEST_F(SerializedFormTest, AssignmentTakesTheSourcesInstanceAndIdentity) {
  // The target starts with an empty library id and a material of glossiness 0.75, so both lib-A
  // and the 0.25 below can only come from the source.
  VelmarRenderStyle target(pine_.get(), "target", L"Pine", L"");
  VelmarRenderStyle source(oak_.get(), "source", L"Oak", L"lib-A");
  target = source;

  EXPECT_STREQ(target.Id().Value(), "source");
  EXPECT_EQ(Wide(target.Label()), L"Oak");
  UTF16String libraryId;
  EXPECT_EQ(target.VelmarLibraryId(libraryId), kValueSpecified);
  EXPECT_EQ(Wide(libraryId), L"lib-A");
  double shininess = 0.0;
  EXPECT_EQ(target.Shininess(shininess), kValueSpecified);
  EXPECT_DOUBLE_EQ(shininess, 0.25);
}

// The target already holds a record of pine_. Assignment has to discard it even when the source
// has none to offer, or the target would go on serving the bytes of an instance it no longer uses.
TEST_F(SerializedFormTest, AssignmentDropsTheTargetsRecord) {
  VelmarRenderStyle target(pine_.get(), "target", L"Pine", L"lib-P");
  ASSERT_NE(target.SerializedAsset(), nullptr);
  const std::string pineBytes = Bytes(target.SerializedAsset());

  // From a style without a record: the target writes the new instance anew.
  VelmarRenderStyle source(oak_.get(), "source", L"Oak", L"lib-A");
  target = source;
  const VelmarSerializedAsset* rewritten = target.SerializedAsset();
  ASSERT_NE(rewritten, nullptr);
  EXPECT_NE(Bytes(rewritten), pineBytes);
  EXPECT_EQ(Bytes(rewritten), Bytes(source.SerializedAsset()));
  EXPECT_NE(rewritten, source.SerializedAsset());

  // From a style without an instance: no record and none to make.
  VelmarRenderStyle empty(nullptr, "empty", L"Empty", L"lib-E");
  // The library id lib-E is taken over as well, but it is not answered because the target now has
  // no instance.
  target = empty;
  EXPECT_EQ(target.SerializedAsset(), nullptr);
  UTF16String libraryId(L"untouched");
  EXPECT_EQ(target.VelmarLibraryId(libraryId), kValueNotSpecified);
  EXPECT_STREQ(target.Id().Value(), "empty");
}

TEST_F(SerializedFormTest, AssignmentCopiesTheSourcesRecord) {
  VelmarRenderStyle target(pine_.get(), "target", L"Pine", L"lib-P");
  std::string bytes;
  {
    VelmarRenderStyle source(oak_.get(), "source", L"Oak", L"lib-A");
    ASSERT_NE(source.SerializedAsset(), nullptr);
    bytes = Bytes(source.SerializedAsset());
    // Changed after the source wrote its record and before the assignment. The target must end
    // with the bytes of 0.25, which a fresh write could no longer produce, and must keep them
    // after the source is destroyed.
    SetScalar(oak_.get(), "generic_glossiness", 0.875);
    target = source;
    EXPECT_NE(target.SerializedAsset(), source.SerializedAsset());
  }
  EXPECT_EQ(Bytes(target.SerializedAsset()), bytes);
}

// Assignment normally drops the target's record and copies the source's. With both the same
// object, dropping first would destroy what is to be copied, so the record must keep even its
// address.
TEST_F(SerializedFormTest, SelfAssignmentChangesNothing) {
  VelmarRenderStyle style(oak_.get(), "style", L"Oak", L"lib-A");
  const VelmarSerializedAsset* record = style.SerializedAsset();
  const std::string bytes = Bytes(record);
  VelmarRenderStyle& alias = style;
  style = alias;
  EXPECT_EQ(style.SerializedAsset(), record);
  EXPECT_EQ(Bytes(style.SerializedAsset()), bytes);
  EXPECT_STREQ(style.Id().Value(), "style");
  EXPECT_EQ(Wide(style.Label()), L"Oak");
}

// ---------------------------------------------------------------------------
// Serialized form against a fake serializer: what the real host never does

class FakeSerializerTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so manager_ exists before override_ takes its address.
  // They are destroyed in reverse, so the override ends before the manager does; keep the two in
  // this order.
  FakeSerializerTest() : override_(&manager_) {
    // A mocked bool function returns false by default, which would make the manager look as if it
    // had failed to initialise.
    ON_CALL(manager_, initialize()).WillByDefault(Return(true));
  }

  NiceMock<testsupport::MockAssetLibraryManager> manager_;
  assets::testing::ScopedManagerOverride override_;
  testsupport::MockAssetInstance instance_;  // never asked anything by the style
  testsupport::MockAssetSerializer serializer_;
};

TEST_F(FakeSerializerTest, WritesOnceWithPackedFilesAndTakesTheFirstId) {
  assets::IAssetSerializer::Options options;
  // Starts at 0 so that the 1 checked below must have been set by the style. SaveArg copies the
  // options because the check runs after the call is over.
  options.packReferencedFiles = 0;
  EXPECT_CALL(manager_, createSerializer(_))
      .WillOnce(::testing::DoAll(::testing::SaveArg<0>(&options), Return(&serializer_)));
  EXPECT_CALL(serializer_, addAsset(&instance_, _)).WillOnce(testsupport::FillText<1>("mat-7"));
  // The fake writes four bytes into the stream it is given and reports whether all were taken. The
  // record must end up holding exactly those bytes. Every expectation allows one call, so the
  // second SerializedAsset() has to come from the cache.
  EXPECT_CALL(serializer_, write(_, 0)).WillOnce([](corvane::platform::core::io::IDataStream* stream, int) {
    return stream->write("blob", 4) == 4;
  });
  EXPECT_CALL(serializer_, release());

  VelmarRenderStyle style(&instance_, "style", L"Style", L"lib");
  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(options.packReferencedFiles, 1);
  EXPECT_STREQ(record->assetId.Value(), "mat-7");
  EXPECT_EQ(Bytes(record), "blob");
  EXPECT_EQ(style.SerializedAsset(), record);
}

// A refused addAsset does not stop the sequence: write is still called once and the serializer is
// still released. The result is a non-null record with an empty id that is handed out again
// without another try, so a non-null pointer alone does not mean success.
TEST_F(FakeSerializerTest, CachesTheRecordOfAFailedWrite) {
  EXPECT_CALL(manager_, createSerializer(_)).WillOnce(Return(&serializer_));
  EXPECT_CALL(serializer_, addAsset(&instance_, _)).WillOnce(Return(false));
  EXPECT_CALL(serializer_, write(_, 0)).WillOnce(Return(false));
  EXPECT_CALL(serializer_, release());

  VelmarRenderStyle style(&instance_, "style", L"Style", L"lib");
  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->assetId.IsEmpty());
  EXPECT_EQ(style.SerializedAsset(), record);
}

// With no serializer to be had, the style still caches a record, with no id, no bytes and a count
// of 0. The manager is asked once for the whole test, including the copy.
TEST_F(FakeSerializerTest, CachesAnEmptyRecordWithoutASerializer) {
  EXPECT_CALL(manager_, createSerializer(_)).WillOnce(Return(nullptr));

  VelmarRenderStyle style(&instance_, "style", L"Style", L"lib");
  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->assetId.IsEmpty());
  EXPECT_EQ(record->byteCount, 0u);
  EXPECT_EQ(record->bytes, nullptr);
  EXPECT_EQ(style.SerializedAsset(), record);

  // A copy takes the empty record along instead of trying again.
  VelmarRenderStyle copy(style);
  ASSERT_NE(copy.SerializedAsset(), nullptr);
  EXPECT_NE(copy.SerializedAsset(), record);
  EXPECT_EQ(copy.SerializedAsset()->byteCount, 0u);
}

// An exception from the writer leaves the record made before the write.
TEST_F(FakeSerializerTest, KeepsTheRecordWhenTheWriteThrows) {
  EXPECT_CALL(manager_, createSerializer(_)).WillOnce(Return(&serializer_));
  // The id has been filled in before write throws, yet the record's id is expected to be empty: it
  // is stored only after the write has come back.
  EXPECT_CALL(serializer_, addAsset(&instance_, _)).WillOnce(testsupport::FillText<1>("mat-7"));
  EXPECT_CALL(serializer_, write(_, 0)).WillOnce(::testing::Throw(std::bad_alloc()));
  EXPECT_CALL(serializer_, release());

  VelmarRenderStyle style(&instance_, "style", L"Style", L"lib");
  // The exception reaches the caller, and the serializer must still be released on the way out.
  // The next call neither throws nor writes again, because the record was cached beforehand.
  EXPECT_THROW(style.SerializedAsset(), std::bad_alloc);
  const VelmarSerializedAsset* record = style.SerializedAsset();
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->assetId.IsEmpty());
}

}  // namespace
