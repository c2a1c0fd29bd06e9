// The mapping row by row: each row's case turns a property into the glTF
// values it stands for, and those values back into the same glTF values;
// the table in docs/gltf.md holds every row of the one in code.
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "assetapi/Units.h"
#include "gltf/GltfMapping.h"
#include "support/TempDir.h"

namespace Norva {
namespace gltf {
namespace {

namespace assets = corvane::platform::assets;

// An absolute tolerance. It leaves room for the rounding of the colour curves and unit
// conversions, which the values go through in both directions.
constexpr double kTolerance = 1e-6;

// A property without a unit has unit 0, and its number is then taken as it stands. The cases with
// lengths pass a unit code.
PropertyRecord Scalar(const std::string& name, double value, int unit = 0) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyScalar;
  property.numbers = {value};
  property.unit = unit;
  return property;
}

// The components are given as sRGB, as the property holds them, with an alpha of 1. The look holds
// them linear, so expectations on it have to convert.
PropertyRecord Colour(const std::string& name, double red, double green, double blue) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyColor;
  property.colors = {{red, green, blue, 1.0}};
  return property;
}

// The selection is an index into the entries, counted from 0 and stored as a double in numbers.
// With the four metal finishes, 3 selects metal_finish_brushed.
PropertyRecord Choice(const std::string& name, std::vector<std::string> entries, int selected) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyChoiceList;
  property.entries = std::move(entries);
  property.numbers = {static_cast<double>(selected)};
  return property;
}

PropertyRecord Text(const std::string& name, const std::string& text) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyText;
  property.texts = {text};
  return property;
}

// A boolean has no field of its own: it is held in numbers as 1.0 or 0.0.
PropertyRecord Boolean(const std::string& name, bool value) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyBoolean;
  property.numbers = {value ? 1.0 : 0.0};
  return property;
}

// Builds a texture asset that already has its image file. The extra properties, such as size,
// offset, angle and repeat, are added behind it, so an empty list gives a bitmap without any
// placement.
std::shared_ptr<AssetRecord> Bitmap(std::vector<PropertyRecord> extra) {
  auto bitmap = std::make_shared<AssetRecord>();
  bitmap->id = "map";
  bitmap->schema = "UnifiedBitmapSchema";
  bitmap->type = "texture";
  bitmap->properties = {[] {
    PropertyRecord file;
    file.name = "unifiedbitmap_Bitmap";
    file.type = assets::kPropertyUri;
    file.texts = {"maps/a.png"};
    return file;
  }()};
  // The list was passed by value, so its elements can be moved out without touching anything of
  // the caller's.
  for (PropertyRecord& property : extra) bitmap->properties.push_back(std::move(property));
  return bitmap;
}

// A texture property here carries no value of its own, only the connection to the bitmap asset.
PropertyRecord Connected(const std::string& name, std::shared_ptr<AssetRecord> bitmap) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyTexture;
  property.connections = {std::move(bitmap)};
  return property;
}

// Uses the mapping's own curve, so it cannot by itself show that the curve is right. The diffuse
// colour case does that with numbers written out, and ColourCurvesAreInverse checks the way back.
double Linear(double srgb) { return LinearFromSrgb(srgb); }

// One case of the table: the schema, the properties to build and the checks on the look made from
// them. The schema is used twice, for the first material and for the one rebuilt from the look.
struct RowCase {
  const char* what;
  const char* schema;
  std::function<std::vector<PropertyRecord>()> properties;
  std::function<void(const MaterialLook&)> expect;
};

void ExpectSameTexture(const std::optional<TextureLook>& a, const std::optional<TextureLook>& b) {
  // A failed ASSERT leaves only this helper, so the caller still compares its remaining values.
  // Past this line both textures are present or both are absent, which makes the single test of a
  // sufficient.
  ASSERT_EQ(a.has_value(), b.has_value());
  if (!a) return;
  for (int axis = 0; axis < 2; ++axis) {
    EXPECT_NEAR(a->scale[axis], b->scale[axis], kTolerance);
    EXPECT_NEAR(a->offset[axis], b->offset[axis], kTolerance);
  }
  EXPECT_NEAR(a->rotation, b->rotation, kTolerance);
  EXPECT_EQ(a->repeatU, b->repeatU);
  EXPECT_EQ(a->repeatV, b->repeatV);
}

// What glTF would show of the look: the values the export writes.
void ExpectSameGltf(const MaterialLook& a, const MaterialLook& b) {
  for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(a.baseColor[channel], b.baseColor[channel], kTolerance);
  for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(a.emissive[channel], b.emissive[channel], kTolerance);
  EXPECT_NEAR(a.emissiveStrength, b.emissiveStrength, kTolerance);
  EXPECT_NEAR(a.metallic, b.metallic, kTolerance);
  EXPECT_NEAR(a.roughness, b.roughness, kTolerance);
  // No transmission and a transmission of 0 count as the same here. For ior and specular below,
  // presence itself has to agree as well.
  EXPECT_NEAR(a.transmission.value_or(0.0), b.transmission.value_or(0.0), kTolerance);
  EXPECT_EQ(a.ior.has_value(), b.ior.has_value());
  EXPECT_NEAR(a.ior.value_or(0.0), b.ior.value_or(0.0), kTolerance);
  EXPECT_EQ(a.specular.has_value(), b.specular.has_value());
  EXPECT_NEAR(a.specular.value_or(0.0), b.specular.value_or(0.0), kTolerance);
  EXPECT_EQ(a.displayName, b.displayName);
  ExpectSameTexture(a.baseTexture, b.baseTexture);
  ExpectSameTexture(a.normalTexture, b.normalTexture);
  // The scale means something only together with a normal texture, so without one it may differ.
  if (a.normalTexture) {
    EXPECT_NEAR(a.normalScale, b.normalScale, kTolerance);
  }
  // Only the presence of the cutout is compared, not its placement.
  EXPECT_EQ(a.cutoutTexture.has_value(), b.cutoutTexture.has_value());
}

// Where a look's value is optional, many checks read it with value_or(-1). No case expects -1, so
// an absent value fails the check instead of being read from an empty optional.
const RowCase kRowCases[] = {
    {"display name", "GenericSchema", [] { return std::vector<PropertyRecord>{Text("UIName", "Red brick")}; },
     [](const MaterialLook& look) { EXPECT_EQ("Red brick", look.displayName); }},
    {"diffuse colour, linear", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Colour("generic_diffuse", 0.5, 0.04, 1.0)}; },
     [](const MaterialLook& look) {
       // The red and green components use the two parts of the sRGB curve. 0.5 takes the power
       // part, ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.214041, while 0.04 lies below the limit of
       // 0.04045 and is only divided by 12.92.
       EXPECT_NEAR(0.214041, look.baseColor[0], kTolerance);
       EXPECT_NEAR(0.04 / 12.92, look.baseColor[1], kTolerance);
       EXPECT_NEAR(1.0, look.baseColor[2], kTolerance);
       EXPECT_FALSE(look.baseTexture);
     }},
    {"diffuse texture", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Connected("generic_diffuse", Bitmap({}))}; },
     [](const MaterialLook& look) { ASSERT_TRUE(look.baseTexture); EXPECT_FALSE(look.baseTexture->HasTransform()); }},
    {"image fade", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_diffuse_image_fade", 0.25)}; },
     [](const MaterialLook& look) { EXPECT_DOUBLE_EQ(0.25, look.imageFade); }},
    {"glossiness, roughness 1 - g", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_glossiness", 0.8)}; },
     [](const MaterialLook& look) { EXPECT_NEAR(0.2, look.roughness, kTolerance); }},
    {"transparency", "GenericSchema", [] { return std::vector<PropertyRecord>{Scalar("generic_transparency", 0.4)}; },
     [](const MaterialLook& look) { EXPECT_NEAR(0.4, look.transmission.value_or(-1), kTolerance); }},
    {"no transparency, no extension", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_transparency", 0.0)}; },
     [](const MaterialLook& look) { EXPECT_FALSE(look.transmission); }},
    {"refraction index", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_refraction_index", 1.33)}; },
     [](const MaterialLook& look) { EXPECT_NEAR(1.33, look.ior.value_or(-1), kTolerance); }},
    {"reflectivity over the dielectric 0.04", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_reflectivity_at_0deg", 0.02)}; },
     [](const MaterialLook& look) { EXPECT_NEAR(0.5, look.specular.value_or(-1), kTolerance); }},
    {"reflectivity above 0.04 stays at 1", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_reflectivity_at_0deg", 0.2)}; },
     [](const MaterialLook& look) { EXPECT_NEAR(1.0, look.specular.value_or(-1), kTolerance); }},
    {"bump map and amount", "GenericSchema",
     [] {
       return std::vector<PropertyRecord>{Connected("generic_bump_map", Bitmap({})), Scalar("generic_bump_amount", 0.6)};
     },
     [](const MaterialLook& look) {
       ASSERT_TRUE(look.normalTexture);
       // A bump map shares the field of the normal map, and this flag is what tells them apart.
       // The amount arrives unchanged as the scale.
       EXPECT_FALSE(look.normalTexture->isNormalMap);
       EXPECT_DOUBLE_EQ(0.6, look.normalScale);
     }},
    {"cutout opacity", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Connected("generic_cutout_opacity", Bitmap({}))}; },
     [](const MaterialLook& look) { EXPECT_TRUE(look.cutoutTexture); }},
    {"self-illumination up to 1 scales the colour", "GenericSchema",
     [] {
       // With a luminance of at most 1 the linear colour is multiplied by it and the strength
       // stays at 1. Red gives 1.0 * 0.5 = 0.5, and green gives 0.214041 * 0.5, about 0.107.
       return std::vector<PropertyRecord>{Colour("generic_self_illum_filter_map", 1.0, 0.5, 0.0),
                                          Scalar("generic_self_illum_luminance", 0.5)};
     },
     [](const MaterialLook& look) {
       EXPECT_NEAR(0.5, look.emissive[0], kTolerance);
       EXPECT_NEAR(0.5 * Linear(0.5), look.emissive[1], kTolerance);
       EXPECT_DOUBLE_EQ(1.0, look.emissiveStrength);
     }},
    {"self-illumination above 1 is the strength", "GenericSchema",
     [] {
       // Above 1 the luminance goes into the strength instead, so the colour itself is not scaled
       // past 1: white stays at 1.0 and the strength is 3.0.
       return std::vector<PropertyRecord>{Colour("generic_self_illum_filter_map", 1.0, 1.0, 1.0),
                                          Scalar("generic_self_illum_luminance", 3.0)};
     },
     [](const MaterialLook& look) {
       EXPECT_NEAR(1.0, look.emissive[0], kTolerance);
       EXPECT_DOUBLE_EQ(3.0, look.emissiveStrength);
     }},
    {"Generic is not metallic", "GenericSchema", [] { return std::vector<PropertyRecord>{}; },
     [](const MaterialLook& look) { EXPECT_DOUBLE_EQ(0.0, look.metallic); }},
    {"Metal: metallic 1 and its colour", "MetalSchema",
     [] { return std::vector<PropertyRecord>{Colour("metal_color", 0.75, 0.75, 0.78)}; },
     [](const MaterialLook& look) {
       EXPECT_DOUBLE_EQ(1.0, look.metallic);
       EXPECT_NEAR(Linear(0.78), look.baseColor[2], kTolerance);
     }},
    {"Metal: brushed finish", "MetalSchema",
     [] {
       // The name of the selected entry decides the roughness. Index 3 is the brushed finish,
       // which gives 0.5, and index 0 in the next case is the polished one, which gives 0.05.
       return std::vector<PropertyRecord>{Choice("metal_finish",
                                                 {"metal_finish_polished", "metal_finish_semi_polished",
                                                  "metal_finish_satin", "metal_finish_brushed"},
                                                 3)};
     },
     [](const MaterialLook& look) { EXPECT_DOUBLE_EQ(0.5, look.roughness); }},
    {"Metal: polished finish", "MetalSchema",
     [] {
       return std::vector<PropertyRecord>{Choice("metal_finish",
                                                 {"metal_finish_polished", "metal_finish_semi_polished",
                                                  "metal_finish_satin", "metal_finish_brushed"},
                                                 0)};
     },
     [](const MaterialLook& look) { EXPECT_DOUBLE_EQ(0.05, look.roughness); }},
    {"Glazing lets light through", "GlazingSchema",
     [] { return std::vector<PropertyRecord>{Colour("glazing_transmittance_color", 0.9, 0.95, 0.95)}; },
     [](const MaterialLook& look) {
       // The material sets only a colour, so these three values are constants that come with the
       // schema.
       EXPECT_DOUBLE_EQ(1.0, look.transmission.value_or(-1));
       EXPECT_DOUBLE_EQ(1.52, look.ior.value_or(-1));
       EXPECT_DOUBLE_EQ(0.0, look.roughness);
     }},
    {"transparent plastic", "PlasticVinylSchema",
     [] {
       return std::vector<PropertyRecord>{Choice(
           "plasticvinyl_type", {"plasticvinyl_plasticsolid", "plasticvinyl_plastictransparent", "plasticvinyl_vinyl"}, 1)};
     },
     [](const MaterialLook& look) { EXPECT_DOUBLE_EQ(1.0, look.transmission.value_or(-1)); }},
    {"solid plastic", "PlasticVinylSchema",
     [] {
       // The same list as in the case before with entry 0 selected: the solid type must leave
       // transmission absent, not set it to 0.
       return std::vector<PropertyRecord>{Choice(
           "plasticvinyl_type", {"plasticvinyl_plasticsolid", "plasticvinyl_plastictransparent", "plasticvinyl_vinyl"}, 0)};
     },
     [](const MaterialLook& look) { EXPECT_FALSE(look.transmission); }},
    {"Water", "WaterSchema", [] { return std::vector<PropertyRecord>{Colour("water_tint_color", 0.2, 0.4, 0.5)}; },
     [](const MaterialLook& look) {
       EXPECT_NEAR(Linear(0.4), look.baseColor[1], kTolerance);
       EXPECT_DOUBLE_EQ(1.33, look.ior.value_or(-1));
     }},
    {"real-world size in centimetres", "GenericSchema",
     [] {
       // The scale is the number of tiles in a metre. 60 cm is 0.6 m, which gives 1 / 0.6 or about
       // 1.667, and 2 inches are 0.0508 m, which gives about 19.685. Two different units show that
       // each axis is converted by its own.
       return std::vector<PropertyRecord>{Connected(
           "generic_diffuse", Bitmap({Scalar("texture_RealWorldScaleX", 60, assets::kUnitCodeCentimeter),
                                      Scalar("texture_RealWorldScaleY", 2, assets::kUnitCodeInch)}))};
     },
     [](const MaterialLook& look) {
       ASSERT_TRUE(look.baseTexture);
       EXPECT_NEAR(1.0 / 0.6, look.baseTexture->scale[0], kTolerance);
       EXPECT_NEAR(1.0 / 0.0508, look.baseTexture->scale[1], kTolerance);
     }},
    {"offsets count tiles, the W angle turns", "GenericSchema",
     [] {
       // An offset with a length unit is divided by the tile size: 30 cm of a 60 cm tile is 0.5.
       // An offset without a unit already counts tiles, so 0.25 stays 0.25.
       return std::vector<PropertyRecord>{Connected(
           "generic_diffuse",
           Bitmap({Scalar("texture_RealWorldScaleX", 0.6, assets::kUnitCodeMeter),
                   Scalar("unifiedbitmap_UOffset", 30, assets::kUnitCodeCentimeter), Scalar("unifiedbitmap_VOffset", 0.25),
                   Scalar("unifiedbitmap_WAngle", 90)}))};
     },
     [](const MaterialLook& look) {
       ASSERT_TRUE(look.baseTexture);
       EXPECT_NEAR(0.5, look.baseTexture->offset[0], kTolerance);
       EXPECT_NEAR(0.25, look.baseTexture->offset[1], kTolerance);
       // acos(0) is half of pi, so the angle goes in as 90 degrees and comes out in radians.
       EXPECT_NEAR(std::acos(0.0), look.baseTexture->rotation, kTolerance);
     }},
    {"repeat to wrap modes", "GenericSchema",
     [] {
       // The two flags differ, so a mix-up of U and V would be noticed.
       return std::vector<PropertyRecord>{Connected(
           "generic_diffuse", Bitmap({Boolean("texture_URepeat", false), Boolean("texture_VRepeat", true)}))};
     },
     [](const MaterialLook& look) {
       ASSERT_TRUE(look.baseTexture);
       EXPECT_FALSE(look.baseTexture->repeatU);
       EXPECT_TRUE(look.baseTexture->repeatV);
     }},
    {"a property without counterpart is kept", "GenericSchema",
     [] { return std::vector<PropertyRecord>{Scalar("generic_refraction_samples", 8)}; },
     [](const MaterialLook& look) {
       // The count is asserted first, because the next line reads element 0 and must not run on an
       // empty list.
       ASSERT_EQ(1u, look.kept.size());
       EXPECT_EQ("generic_refraction_samples", look.kept[0]->name);
     }},
};

// The fixture holds no state and is there only to carry the parameter.
class MappingRowTest : public ::testing::TestWithParam<RowCase> {};

// Goes from properties to a look, checks it, then goes back to properties and on to a second look.
// The looks are compared and not the properties, since the way back need not be exact: a
// reflectivity of 0.2 is capped to a specular of 1, from which 0.2 cannot be recovered.
TEST_P(MappingRowTest, MapsAndComesBack) {
  const RowCase& row = GetParam();
  AssetRecord material;
  material.id = "m";
  material.schema = row.schema;
  material.properties = row.properties();
  const MaterialLook look = LookOf(material);
  row.expect(look);

  // The inverse, as the import makes it: the same glTF values again.
  std::vector<std::shared_ptr<AssetRecord>> bitmaps;
  AssetRecord back;
  back.schema = row.schema;
  // PropertiesOf leaves the making of bitmap assets to its caller. The callback gets the placement
  // of a texture and returns the asset to connect, here always with the same file name, as the
  // file is not compared.
  back.properties = PropertiesOf(look, [&](const TextureLook& texture) {
    auto bitmap = std::make_shared<AssetRecord>();
    bitmap->schema = "UnifiedBitmapSchema";
    bitmap->properties = BitmapPropertiesOf(texture, "maps/a.png");
    // A second reference is kept here, so the bitmaps last until the end of the test, whoever else
    // holds them.
    bitmaps.push_back(bitmap);
    return bitmap;
  });
  MaterialLook again = LookOf(back);
  again.imageFade = look.imageFade;  // baked into the image by the export
  ExpectSameGltf(look, again);
}

// Cases are named by their index, because googletest accepts only letters, digits and underscores
// in a name and the descriptions have spaces and commas. A case put in the middle therefore
// renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Rows, MappingRowTest, ::testing::ValuesIn(kRowCases),
                         [](const ::testing::TestParamInfo<RowCase>& info) { return "case" + std::to_string(info.index); });

// Every system material has at least its colour in the base colour.
TEST(Mapping, EveryMaterialSchemaHasAColourRow) {
  for (const char* schema : {"CeramicSchema", "ConcreteSchema", "GlazingSchema", "HardwoodSchema", "MasonryCMUSchema",
                             "MetallicPaintSchema", "MirrorSchema", "PlasticVinylSchema", "SolidGlassSchema", "StoneSchema",
                             "WallPaintSchema", "WaterSchema", "DecalAppearanceSchema", "DecalSchema", "MetalSchema",
                             "GenericSchema"}) {
    // Both flags start anew for each schema. Roughness may come from a constant or from a
    // glossiness property, and either is enough.
    bool colour = false, roughness = false;
    for (std::size_t index = 0; index < kMappingSize; ++index) {
      // One side is made a std::string so that the characters are compared. Comparing two
      // character pointers would compare addresses.
      if (std::string(kMapping[index].schema) != schema) continue;
      colour = colour || kMapping[index].rule == Rule::kBaseColor;
      roughness = roughness || kMapping[index].rule == Rule::kConstantRoughness ||
                  kMapping[index].rule == Rule::kGlossiness;
    }
    EXPECT_TRUE(colour) << schema;
    EXPECT_TRUE(roughness) << schema;
  }
}

TEST(Mapping, ColourCurvesAreInverse) {
  // 0.04045 and 0.0405 lie on both sides of the point where the straight part of the sRGB curve
  // meets the power part. A limit that did not match between the two functions would show there
  // first. 0.0 and 1.0 are the ends of the range.
  for (double value : {0.0, 0.001, 0.04045, 0.0405, 0.2, 0.5, 0.99, 1.0}) {
    EXPECT_NEAR(value, SrgbFromLinear(LinearFromSrgb(value)), 1e-9) << value;
  }
}

// The table of docs/gltf.md mirrors the one in code: each row has a line
// naming its schema, its property (or "—" for a constant) and its target.
TEST(Mapping, DocumentedRowByRow) {
  // The document is read from the source tree while the test runs, so the tree has to be there and
  // not just the built program.
  std::ifstream file(std::string(NORVA_SOURCE_DIR) + "/docs/gltf.md");
  // Stops here when the file cannot be opened, instead of reporting each row of the mapping as
  // missing.
  ASSERT_TRUE(file) << "docs/gltf.md";
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    // Only lines that begin with a bar are kept, so a name mentioned in running text cannot stand
    // in for a table row. An indented table would not be seen.
    if (!line.empty() && line[0] == '|') lines.push_back(line);
  }
  for (std::size_t index = 0; index < kMappingSize; ++index) {
    const MappingRow& row = kMapping[index];
    const std::string schema = std::string("`") + row.schema + "`";
    // An empty property marks a row that sets a constant, and the table shows it as a dash without
    // backticks.
    const std::string property = row.property[0] != '\0' ? std::string("`") + row.property + "`" : std::string("—");
    const std::string entry = row.entry[0] != '\0' ? std::string("`") + row.entry + "`" : std::string();
    const std::string target = std::string("`") + row.target + "`";
    bool found = false;
    for (const std::string& line : lines) {
      // All parts have to be on the same line. The schema must fill its cell from bar to bar, the
      // property must open a cell but may have more text behind it, and the target may stand
      // anywhere. The entry counts only when the row has one.
      found = found || (line.find("| " + schema + " |") != std::string::npos &&
                        line.find("| " + property) != std::string::npos && line.find(target) != std::string::npos &&
                        (entry.empty() || line.find(entry) != std::string::npos));
    }
    // EXPECT and not ASSERT, so that one run lists every row the document lacks.
    EXPECT_TRUE(found) << "docs/gltf.md has no row for " << row.schema << " " << row.property << " " << row.entry << " -> "
                       << row.target;
  }
}

}  // namespace
}  // namespace gltf
}  // namespace Norva
