// The test builder of instances.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/platform/assets/Owners.h"
#include "assets/SystemLibraryId.h"
#include "corvane/platform/assets/Testing.h"

namespace hostmodeltest {
namespace {

using assets::testing::InstanceBuilder;
using assets::testing::LiveObjectCount;
using assets::testing::ReferenceCount;
using corvane::platform::core::string::UTF8String;

// Hands the getter a fresh string to fill and returns its contents. A getter that returns false
// fails the test here, yet the text still comes back, so the caller's own comparison is reported
// as well.
std::string Text(const std::function<bool(assets::IString&)>& read) {
  UTF8String text;
  EXPECT_TRUE(read(text));
  return text.string();
}

TEST(InstanceBuilder, DefinitionDefaultsFollowTheSchema) {
  // The expected id is the schema name without a trailing "Schema": "GenericSchema" gives
  // "Generic", and "Plain" has no such ending and stays whole. The bare name "Schema" is kept too,
  // since cutting it would leave an empty id.
  struct Case {
    const char* schemaName;
    const char* expectedAssetId;
  };
  const Case cases[] = {{"UnifiedBitmapSchema", "UnifiedBitmap"}, {"GenericSchema", "Generic"},
                        {"Plain", "Plain"}, {"Schema", "Schema"}};
  for (const Case& c : cases) {
    InstancePtr instance(InstanceBuilder(c.schemaName, "texture").build());
    DefinitionPtr asset(instance->getAssetDefinition());
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(Text([&](assets::IString& s) { return asset->getId(s); }), c.expectedAssetId);
    EXPECT_EQ(Text([&](assets::IString& s) { return asset->getLibraryId(s); }), host::kSystemLibraryId);
    // Compares pointers: the asset definition and the instance must share one schema object, not
    // hold two with equal contents.
    EXPECT_EQ(asset->getSchemaDefinition(), instance->getDefinition());
    EXPECT_EQ(Text([&](assets::IString& s) { return instance->getDefinition()->getSchemaName(s); }), c.schemaName);
    EXPECT_EQ(asset->getKeywordCount(), 0u);
  }
}

TEST(InstanceBuilder, IdentityAsGiven) {
  InstancePtr instance(InstanceBuilder("GenericSchema", "materialappearance")
                           .assetId("Metal")
                           .libraryId("user-library")
                           .keyword("shiny")
                           .keyword("")
                           .category("Metals")
                           .versionGuid("00000000-0000-4000-8000-000000000001")
                           .build());
  DefinitionPtr asset(instance->getAssetDefinition());
  ASSERT_NE(asset, nullptr);
  EXPECT_EQ(Text([&](assets::IString& s) { return asset->getId(s); }), "Metal");
  EXPECT_EQ(Text([&](assets::IString& s) { return asset->getLibraryId(s); }), "user-library");
  ASSERT_EQ(asset->getKeywordCount(), 2u);
  // Index 1 is the second keyword. The empty string counts as an entry of its own, and reading it
  // must succeed, because Text also checks the getter's result; an empty answer is thus told apart
  // from a failed read.
  EXPECT_EQ(Text([&](assets::IString& s) { return asset->getKeyword(1, s, UTF8String()); }), "");
  ASSERT_EQ(asset->getCategoryCount(), 1u);
  EXPECT_EQ(Text([&](assets::IString& s) { return asset->getCategory(0, s, UTF8String()); }), "Metals");
  EXPECT_EQ(Text([&](assets::IString& s) { return instance->getVersionGuid(s); }),
            "00000000-0000-4000-8000-000000000001");
  // This instance is its own render appearance. Two owners now hold the same pointer, so the call
  // has to supply a reference for the second one to release.
  InstancePtr appearance(instance->getRenderAppearance());
  EXPECT_EQ(appearance.get(), instance.get());

  // Without an asset definition the instance still has its schema definition; the two are
  // independent.
  InstancePtr bare(InstanceBuilder("GenericSchema", "materialappearance").withoutAssetDefinition().build());
  EXPECT_EQ(bare->getAssetDefinition(), nullptr);
  ASSERT_NE(bare->getDefinition(), nullptr);
}

TEST(InstanceBuilder, PropertiesInOrderWithTheirKindsAndFlags) {
  InstancePtr instance(InstanceBuilder("GenericSchema", "materialappearance")
                           .text("t", {"a"})
                           .furtherText("ft", {"b"}, assets::kFlagHidden)
                           .uri("u", {"maps/wood.png"}, assets::kFlagFilePath)
                           .boolean("b", {true, false})
                           .integer("i", {3})
                           .scalar("s", {0.5, 2.0}, assets::kUnitCodeInch)
                           .scalarInRange("r", 0.5, true, 0, false, 0, assets::kUnitCodeMeter)
                           .color("c", {{0.1, 0.2, 0.3}, {0.1, 0.2, 0.3, 0.4}, {}})
                           .texture("tx")
                           .reference("ref")
                           .choiceList("cl", {"low", "high"}, {1})
                           .uuid("id", {"u-1"})
                           .untyped("odd", 13, 0x40)
                           .build());
  // The cast to the host class gives access to the property list and to lookup by name, which the
  // checks below use.
  auto* hosted = dynamic_cast<host::Instance*>(instance.get());
  ASSERT_NE(hosted, nullptr);
  struct Expected {
    const char* name;
    int type;
    unsigned int flags;
    bool hasValue;
  };
  // Rows stand in the order of the builder calls, since the loop pairs them by index. A range
  // leaves the type alone, so "s" and "r" are both 7. Texture, reference and untyped properties
  // start with no value object, and untyped passes its type 13 and flags 0x40 through unchanged.
  const Expected expected[] = {{"t", 2, 0, true},     {"ft", 3, assets::kFlagHidden, true},
                               {"u", 4, assets::kFlagFilePath, true}, {"b", 5, 0, true},
                               {"i", 6, 0, true},     {"s", 7, 0, true},
                               {"r", 7, 0, true},     {"c", 8, 0, true},
                               {"tx", 9, 0, false},   {"ref", 12, 0, false},
                               {"cl", 10, 0, true},   {"id", 11, 0, true},
                               {"odd", 13, 0x40, false}};
  // Has to stop the test on a mismatch, because the loop runs over the properties and would index
  // past the end of a shorter table.
  ASSERT_EQ(hosted->properties().size(), sizeof expected / sizeof expected[0]);
  for (std::size_t i = 0; i < hosted->properties().size(); ++i) {
    const host::Property& property = *hosted->properties()[i];
    EXPECT_EQ(property.name(), expected[i].name);
    EXPECT_EQ(property.getType(), expected[i].type) << expected[i].name;
    EXPECT_EQ(property.getFlags(), expected[i].flags) << expected[i].name;
    EXPECT_EQ(property.getValue() != nullptr, expected[i].hasValue) << expected[i].name;
  }

  auto* scalar = dynamic_cast<assets::IScalarValue*>(hosted->property("s")->getValue());
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(scalar->getCount(), 2u);
  EXPECT_EQ(scalar->getUnit(), assets::kUnitCodeInch);
  EXPECT_EQ(scalar->getRange(), nullptr);

  auto* ranged = dynamic_cast<assets::IScalarValue*>(hosted->property("r")->getValue());
  ASSERT_NE(ranged, nullptr);
  ASSERT_NE(ranged->getRange(), nullptr);
  EXPECT_TRUE(ranged->getRange()->hasMinimum());
  EXPECT_FALSE(ranged->getRange()->hasMaximum());
  // The range of "r" has a minimum of 0 switched on and a maximum of 0 switched off. So -1 is
  // refused, while 1e6 is accepted although it exceeds the number given for the unused maximum.
  EXPECT_FALSE(ranged->setScalar(-1, 0));
  EXPECT_TRUE(ranged->setScalar(1e6, 0));

  auto* color = dynamic_cast<host::ColorValue*>(hosted->property("c")->value());
  ASSERT_NE(color, nullptr);
  // Three components get an alpha of 1.0, four are taken as given, and an empty list becomes
  // opaque black.
  EXPECT_EQ(color->values(), (std::vector<host::Rgba>{{0.1, 0.2, 0.3, 1.0}, {0.1, 0.2, 0.3, 0.4}, {0, 0, 0, 1}}));

  auto* choice = dynamic_cast<assets::IChoiceListValue*>(hosted->property("cl")->getValue());
  ASSERT_NE(choice, nullptr);
  // The selection is an index into the choices, so 1 means "high".
  EXPECT_EQ(choice->getSelection(0), 1);
  ASSERT_NE(choice->getChoiceList(), nullptr);
  EXPECT_EQ(choice->getChoiceList()->getEntryCount(), 2);
}

TEST(InstanceBuilder, ConnectMarksTheLastPropertyAndHoldsOneReference) {
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture").build());
  // Taken after the bitmap is built, so the later differences count only what the material adds.
  const long before = LiveObjectCount();
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                           .connect(bitmap.get())  // nothing to connect yet: ignored
                           .texture("generic_diffuse")
                           .connect(bitmap.get())
                           .reference("generic_bump_map")
                           .connect(nullptr)
                           .scalar("generic_glossiness", {0.5})
                           .build());
  // One reference belongs to the bitmap's owner and one to the connection on generic_diffuse. Had
  // the ignored first connect kept one, this would be 3.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  EXPECT_EQ(LiveObjectCount(), before + 2);  // the material and its definition

  assets::IProperty* diffuse = material->findProperty(UTF8String("generic_diffuse"));
  ASSERT_NE(diffuse, nullptr);
  EXPECT_TRUE(diffuse->isConnected());
  EXPECT_EQ(diffuse->getConnectedInstanceCount(), 1u);
  assets::IProperty* bump = material->findProperty(UTF8String("generic_bump_map"));
  // Connecting null still marks the property and adds an entry, so a count of 1 doesn't promise a
  // usable instance: the entry itself reads back as null.
  EXPECT_TRUE(bump->isConnected());
  EXPECT_EQ(bump->getConnectedInstanceCount(), 1u);
  EXPECT_EQ(bump->getConnectedInstance(0), nullptr);
  // A connection goes to the property that is last when connect is called; one added afterwards is
  // unaffected.
  EXPECT_FALSE(material->findProperty(UTF8String("generic_glossiness"))->isConnected());

  // Destroying the material must give back the connection's reference, taking the bitmap from 2 to
  // 1, and remove the material and its definition from the live count. The bitmap survives through
  // its own owner.
  material.reset();
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(InstanceBuilder, AnUnbuiltBuilderLetsGoOfItsConnections) {
  InstancePtr bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture").build());
  {
    // The inner scope destroys the builder without build() ever being called, so no instance
    // exists to take over the connection.
    InstanceBuilder builder("GenericSchema", "materialappearance");
    builder.texture("generic_diffuse").connect(bitmap.get());
    // The reference is taken as soon as connect is called, not at build time, which is why the
    // builder itself has to release it.
    EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  }
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
}

}  // namespace
}  // namespace hostmodeltest
