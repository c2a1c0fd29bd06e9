/*
 * Checks which asset instances count as material appearances and which of those as transparent. A
 * table pairs a function that builds an instance with the two expected verdicts, and one loop runs
 * each case through the static queries and through a full export, so the two ways of deciding
 * cannot drift apart unnoticed. A single texture is shared by the cases that need a connection,
 * and its reference count shows whether a query or an export kept a reference.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ExportTestSupport.h"

namespace Norva {
namespace {

using namespace exporttest;  // NOLINT: test helpers
using assets::testing::ReferenceCount;

using Build = std::function<assets::IAssetInstance*(assets::IAssetInstance* texture)>;

// One row of the table. `build` receives the shared texture and returns a new instance that the
// loop takes over. `appearance` also tells whether the document has a "transparent" member at all.
struct TransparencyCase {
  const char* label;
  Build build;
  bool appearance;
  bool transparent;
};

// The lambda captures by value because it runs after this function has returned; captured
// references to the parameters would dangle by then.
Build Schema(const std::string& schemaName, const std::string& assetType = "materialappearance") {
  return [=](assets::IAssetInstance*) { return InstanceBuilder(schemaName, assetType).build(); };
}

// A choice list whose entry `selection` is selected.
Build Choice(const std::string& schemaName, const std::string& property, const std::vector<std::string>& entries,
             int selection) {
  return [=](assets::IAssetInstance*) {
    return InstanceBuilder(schemaName, "materialappearance").choiceList(property, entries, {selection}).build();
  };
}

// The cases select by index: 0 is the unperforated entry, 1 a perforated one, and 7 lies outside
// the list. Metal is opaque only when "metal_perf_none" is selected, so a missing property or an
// index out of range counts as transparent.
const std::vector<std::string> kPerforations = {"metal_perf_none", "metal_perf_round"};
// Works the other way round from metal: plastic is transparent only when the transparent entry is
// selected, so a missing property leaves it opaque.
const std::vector<std::string> kPlastics = {"plasticvinyl_plasticsolid", "plasticvinyl_plastictransparent"};

TEST(MaterialTransparencyTest, DecidesBySchemaAndProperties) {
  const TransparencyCase cases[] = {
      {"generic, transparency 0",
       [](assets::IAssetInstance*) {
         return InstanceBuilder("GenericSchema", "materialappearance").scalar("generic_transparency", {0.0}).build();
       },
       true, false},
      {"generic, transparency 0.25",
       [](assets::IAssetInstance*) {
         return InstanceBuilder("GenericSchema", "materialappearance").scalar("generic_transparency", {0.25}).build();
       },
       true, true},
      {"generic, cutout connected",
       [](assets::IAssetInstance* texture) {
         return InstanceBuilder("GenericSchema", "materialappearance")
             .scalar("generic_transparency", {0.0})
             .texture("generic_cutout_opacity")
             .connect(texture)
             .build();
       },
       true, true},
      {"generic, transparency connected",
       [](assets::IAssetInstance* texture) {
         // Here connect applies to the scalar itself. The stored value is 0.0, yet the verdict is
         // transparent, so a connection on this property outweighs its number.
         return InstanceBuilder("GenericSchema", "materialappearance")
             .scalar("generic_transparency", {0.0})
             .connect(texture)
             .build();
       },
       true, true},
      {"generic, cutout property without connection",
       [](assets::IAssetInstance*) {
         return InstanceBuilder("GenericSchema", "materialappearance").texture("generic_cutout_opacity").build();
       },
       true, false},
      {"generic without transparency", Schema("GenericSchema"), true, false},
      {"generic, transparency not a scalar",
       [](assets::IAssetInstance*) {
         return InstanceBuilder("GenericSchema", "materialappearance").text("generic_transparency", {"0.5"}).build();
       },
       true, false},
      {"metal without perforations", Schema("MetalSchema"), true, true},
      {"metal, not perforated", Choice("MetalSchema", "metal_perforations", kPerforations, 0), true, false},
      {"metal, perforated", Choice("MetalSchema", "metal_perforations", kPerforations, 1), true, true},
      {"metal, selection out of range", Choice("MetalSchema", "metal_perforations", kPerforations, 7), true, true},
      {"plastic, transparent kind", Choice("PlasticVinylSchema", "plasticvinyl_type", kPlastics, 1), true, true},
      {"plastic, other kind", Choice("PlasticVinylSchema", "plasticvinyl_type", kPlastics, 0), true, false},
      {"plastic without kind", Schema("PlasticVinylSchema"), true, false},
      {"glazing", Schema("GlazingSchema"), true, true},
      {"solid glass", Schema("SolidGlassSchema"), true, true},
      {"water", Schema("WaterSchema"), true, true},
      {"ceramic, even with a transparency",
       [](assets::IAssetInstance*) {
         // A full transparency of 1.0 changes nothing here, because the generic property counts
         // for the generic schema and not for ceramic.
         return InstanceBuilder("CeramicSchema", "materialappearance").scalar("generic_transparency", {1.0}).build();
       },
       true, false},
      {"mirror", Schema("MirrorSchema"), true, false},
      {"decal", Schema("DecalSchema"), true, false},
      {"names compare with case", Schema("glazingschema"), true, false},
      {"unknown schema", Schema("NewThingSchema"), true, false},
      {"a texture", Schema("UnifiedBitmapSchema", "texture"), false, false},
      {"glass that is no material appearance", Schema("GlazingSchema", "texture"), false, false},
  };
  // Built once, ahead of the loop, so that it outlives the instances that connect it.
  InstancePtr texture(InstanceBuilder("UnifiedBitmapSchema", "texture").build());
  for (const TransparencyCase& c : cases) {
    InstancePtr instance(c.build(texture.get()));
    ASSERT_TRUE(instance) << c.label;
    // Counted after the instance is built, because building may already have connected the
    // texture. Only references taken by the calls below can then make a difference.
    long references = ReferenceCount(texture.get());
    EXPECT_EQ(MaterialJsonExporter::IsMaterialAppearance(instance.get()), c.appearance) << c.label;
    EXPECT_EQ(MaterialJsonExporter::IsTransparentMaterial(instance.get()), c.transparent) << c.label;
    // The connection looked at is handed back at once.
    EXPECT_EQ(ReferenceCount(texture.get()), references) << c.label;

    // The document writes the same verdict, which it reads its own way. The
    // texture connected in some cases is no appearance, so the member found
    // is the material's.
    const std::string text = Export(instance.get()).text;
    const std::string member = "\"transparent\":\t";
    // An instance that is no appearance must have no such member, not one that says false.
    EXPECT_EQ(text.find(member) != std::string::npos, c.appearance) << c.label;
    if (c.appearance) {
      EXPECT_NE(text.find(member + (c.transparent ? "true" : "false")), std::string::npos) << c.label;
    }
    EXPECT_EQ(ReferenceCount(texture.get()), references) << c.label;
  }
}

// The four queries accept null and answer false, so callers may pass on an instance they did not
// find.
TEST(MaterialTransparencyTest, NullInstancesAreNeitherAppearancesNorTransparent) {
  EXPECT_FALSE(MaterialJsonExporter::IsMaterialAppearance(nullptr));
  EXPECT_FALSE(MaterialJsonExporter::IsTransparentMaterial(nullptr));
  EXPECT_FALSE(MaterialJsonExporter::IsChoiceSelected(nullptr, "metal_perforations", "metal_perf_none"));
  EXPECT_FALSE(MaterialJsonExporter::HasConnectedAsset(nullptr, "generic_cutout_opacity"));
}

// Of several values the first counts, 0.75 and not 0.5. A missing property gives 0.0, while a null
// instance, a property of another type and one without a readable value give -1.0. Neither answer
// is above zero, in line with the opaque verdicts for the generic cases with a missing or a text
// transparency.
TEST(MaterialTransparencyTest, FirstScalarValueTellsMissingFromUnreadable) {
  InstancePtr instance(InstanceBuilder("GenericSchema", "materialappearance")
                           .scalar("amount", {0.75, 0.5})
                           .text("label", {"0.5"})
                           .untyped("bare", assets::kPropertyScalar)
                           .build());
  EXPECT_EQ(MaterialJsonExporter::FirstScalarValue(nullptr, "amount"), -1.0);
  EXPECT_EQ(MaterialJsonExporter::FirstScalarValue(instance.get(), "amount"), 0.75);
  EXPECT_EQ(MaterialJsonExporter::FirstScalarValue(instance.get(), "missing"), 0.0);
  EXPECT_EQ(MaterialJsonExporter::FirstScalarValue(instance.get(), "label"), -1.0);
  EXPECT_EQ(MaterialJsonExporter::FirstScalarValue(instance.get(), "bare"), -1.0);
}

}  // namespace
}  // namespace Norva
