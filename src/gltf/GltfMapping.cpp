/*
 * Converts material and bitmap records into glTF values and back, both driven by the rows of
 * kMapping. On the way out, LookOf applies the schema's constants, then lets the record's
 * properties override them, and calls TextureLookOf for connected bitmaps. On the way back,
 * PropertiesOf walks the table in order and builds one property per name, leaving the making of
 * bitmap records to its callback; BitmapPropertiesOf supplies the properties such a record needs.
 * The only shared state is the constant table and an index built from it on first use. Looks made
 * from records hold raw pointers into them, so the records must outlive the looks.
 */
#include "gltf/GltfMapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

#include "assetapi/Units.h"

namespace Norva {
namespace gltf {

namespace assets = corvane::platform::assets;

namespace {

constexpr double kPi = 3.14159265358979323846;
// The reflectance at normal incidence that glTF's specularFactor 1 stands
// for (a dielectric of index 1.5).
constexpr double kDielectricReflectance = 0.04;

}  // namespace

// "*" rows hold for every material schema. Rows of one choice list come in
// the order of its entries; the import lists the entries from them.
const MappingRow kMapping[] = {
    {"*", "UIName", "extras.name", Rule::kDisplayName, 0.0, ""},

    {"GenericSchema", "generic_diffuse", "pbrMetallicRoughness.baseColorFactor / baseColorTexture", Rule::kBaseColor, 0.0, ""},
    {"GenericSchema", "generic_diffuse_image_fade", "baseColorTexture (baked)", Rule::kImageFade, 0.0, ""},
    {"GenericSchema", "generic_glossiness", "pbrMetallicRoughness.roughnessFactor", Rule::kGlossiness, 0.0, ""},
    {"GenericSchema", "generic_transparency", "KHR_materials_transmission.transmissionFactor", Rule::kTransmission, 0.0, ""},
    {"GenericSchema", "generic_refraction_index", "KHR_materials_ior.ior", Rule::kIor, 0.0, ""},
    {"GenericSchema", "generic_reflectivity_at_0deg", "KHR_materials_specular.specularFactor", Rule::kSpecular, 0.0, ""},
    {"GenericSchema", "generic_bump_map", "normalTexture", Rule::kNormalMap, 0.0, ""},
    {"GenericSchema", "generic_bump_amount", "normalTexture.scale", Rule::kNormalScale, 0.0, ""},
    {"GenericSchema", "generic_cutout_opacity", "alphaMode MASK, baseColorTexture alpha", Rule::kCutout, 0.0, ""},
    {"GenericSchema", "generic_self_illum_filter_map", "emissiveFactor", Rule::kEmissiveColor, 0.0, ""},
    {"GenericSchema", "generic_self_illum_luminance", "emissiveFactor, KHR_materials_emissive_strength", Rule::kEmissiveLuminance, 0.0, ""},
    {"GenericSchema", "", "pbrMetallicRoughness.metallicFactor", Rule::kConstantMetallic, 0.0, ""},

    {"MetalSchema", "", "pbrMetallicRoughness.metallicFactor", Rule::kConstantMetallic, 1.0, ""},
    {"MetalSchema", "metal_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"MetalSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.2, ""},
    {"MetalSchema", "metal_finish", "pbrMetallicRoughness.roughnessFactor", Rule::kChoiceRoughness, 0.05, "metal_finish_polished"},
    {"MetalSchema", "metal_finish", "pbrMetallicRoughness.roughnessFactor", Rule::kChoiceRoughness, 0.2, "metal_finish_semi_polished"},
    {"MetalSchema", "metal_finish", "pbrMetallicRoughness.roughnessFactor", Rule::kChoiceRoughness, 0.35, "metal_finish_satin"},
    {"MetalSchema", "metal_finish", "pbrMetallicRoughness.roughnessFactor", Rule::kChoiceRoughness, 0.5, "metal_finish_brushed"},

    {"CeramicSchema", "ceramic_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"CeramicSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.1, ""},
    {"ConcreteSchema", "concrete_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"ConcreteSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.9, ""},
    {"GlazingSchema", "glazing_transmittance_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"GlazingSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.0, ""},
    {"GlazingSchema", "", "KHR_materials_transmission.transmissionFactor", Rule::kConstantTransmission, 1.0, ""},
    {"GlazingSchema", "", "KHR_materials_ior.ior", Rule::kConstantIor, 1.52, ""},
    {"HardwoodSchema", "hardwood_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"HardwoodSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.4, ""},
    {"MasonryCMUSchema", "masonrycmu_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"MasonryCMUSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.9, ""},
    {"MetallicPaintSchema", "metallicpaint_base_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"MetallicPaintSchema", "", "pbrMetallicRoughness.metallicFactor", Rule::kConstantMetallic, 0.5, ""},
    {"MetallicPaintSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.3, ""},
    {"MirrorSchema", "mirror_tintcolor", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"MirrorSchema", "", "pbrMetallicRoughness.metallicFactor", Rule::kConstantMetallic, 1.0, ""},
    {"MirrorSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.0, ""},
    {"PlasticVinylSchema", "plasticvinyl_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"PlasticVinylSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.3, ""},
    {"PlasticVinylSchema", "plasticvinyl_type", "KHR_materials_transmission.transmissionFactor", Rule::kChoiceTransmission, 0.0, "plasticvinyl_plasticsolid"},
    {"PlasticVinylSchema", "plasticvinyl_type", "KHR_materials_transmission.transmissionFactor", Rule::kChoiceTransmission, 1.0, "plasticvinyl_plastictransparent"},
    {"PlasticVinylSchema", "plasticvinyl_type", "KHR_materials_transmission.transmissionFactor", Rule::kChoiceTransmission, 0.0, "plasticvinyl_vinyl"},
    {"SolidGlassSchema", "solidglass_transmittance_custom_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"SolidGlassSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.0, ""},
    {"SolidGlassSchema", "", "KHR_materials_transmission.transmissionFactor", Rule::kConstantTransmission, 1.0, ""},
    {"SolidGlassSchema", "", "KHR_materials_ior.ior", Rule::kConstantIor, 1.5, ""},
    {"StoneSchema", "stone_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"StoneSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.8, ""},
    {"WallPaintSchema", "wallpaint_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"WallPaintSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.7, ""},
    {"WaterSchema", "water_tint_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"WaterSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.0, ""},
    {"WaterSchema", "", "KHR_materials_transmission.transmissionFactor", Rule::kConstantTransmission, 1.0, ""},
    {"WaterSchema", "", "KHR_materials_ior.ior", Rule::kConstantIor, 1.33, ""},
    {"DecalAppearanceSchema", "decalappearance_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"DecalAppearanceSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.5, ""},
    {"DecalSchema", "decal_color", "pbrMetallicRoughness.baseColorFactor", Rule::kBaseColor, 0.0, ""},
    {"DecalSchema", "", "pbrMetallicRoughness.roughnessFactor", Rule::kConstantRoughness, 0.5, ""},

    {"UnifiedBitmapSchema", "unifiedbitmap_Bitmap", "images[].uri / bufferView", Rule::kBitmapFile, 0.0, ""},
    {"UnifiedBitmapSchema", "texture_RealWorldScaleX", "KHR_texture_transform.scale[0]", Rule::kRealWorldScaleX, 0.0, ""},
    {"UnifiedBitmapSchema", "texture_RealWorldScaleY", "KHR_texture_transform.scale[1]", Rule::kRealWorldScaleY, 0.0, ""},
    {"UnifiedBitmapSchema", "unifiedbitmap_UOffset", "KHR_texture_transform.offset[0]", Rule::kOffsetU, 0.0, ""},
    {"UnifiedBitmapSchema", "unifiedbitmap_VOffset", "KHR_texture_transform.offset[1]", Rule::kOffsetV, 0.0, ""},
    {"UnifiedBitmapSchema", "unifiedbitmap_WAngle", "KHR_texture_transform.rotation", Rule::kAngleW, 0.0, ""},
    {"UnifiedBitmapSchema", "texture_URepeat", "samplers[].wrapS", Rule::kRepeatU, 0.0, ""},
    {"UnifiedBitmapSchema", "texture_VRepeat", "samplers[].wrapT", Rule::kRepeatV, 0.0, ""},
    {"UnifiedBitmapSchema", "gltf_normal_map", "normalTexture (image as is)", Rule::kIsNormalMap, 0.0, ""},
};
// Counted here because the header declares kMapping without a bound, so other files can't take its
// size themselves. Rows added to the table are counted without a change here.
const std::size_t kMappingSize = std::size(kMapping);

namespace {

// Must be spelled as in the table's bitmap rows. This schema describes a texture rather than a
// material, so several functions below treat it apart.
constexpr char kBitmapSchema[] = "UnifiedBitmapSchema";

// The rows of each schema by property name, made once: a material's
// properties are matched against its schema's rows (and the "*" rows)
// without walking the whole table for each.
using RowsByProperty = std::unordered_map<std::string_view, std::vector<const MappingRow*>>;

// Keys are views of the table's string literals and values point at its rows, so nothing in the
// index can dangle. The static local is initialised once even when several threads call first, and
// is only read afterwards.
const std::unordered_map<std::string_view, RowsByProperty>& RowIndex() {
  static const std::unordered_map<std::string_view, RowsByProperty> index = [] {
    std::unordered_map<std::string_view, RowsByProperty> rows;
    for (std::size_t at = 0; at < kMappingSize; ++at) {
      // Constants have no property name to look up, so they stay out of the index and LookOf finds
      // them by walking the table. Pushing in table order keeps the rows of a choice list
      // together: metal_finish ends with four pointers, polished first.
      if (kMapping[at].property[0] != '\0') rows[kMapping[at].schema][kMapping[at].property].push_back(&kMapping[at]);
    }
    return rows;
  }();
  return index;
}

// Answers null when either the schema or the property has no row. A list that is found holds at
// least one row, since lists are created only by pushing one, so callers may take front() without
// a further check.
const std::vector<const MappingRow*>* RowsOf(std::string_view schema, std::string_view property) {
  const auto& index = RowIndex();
  auto rows = index.find(schema);
  if (rows == index.end()) return nullptr;
  auto found = rows->second.find(property);
  return found == rows->second.end() ? nullptr : &found->second;
}

// The "*" rows are meant for materials, so a bitmap matches only its own rows; otherwise UIName on
// a bitmap would count as a mapped property.
bool RowHolds(const MappingRow& row, const std::string& schema) {
  if (schema == kBitmapSchema) return schema == row.schema;
  return schema == row.schema || std::strcmp(row.schema, "*") == 0;
}

// Anything not finite becomes low, positive infinity included: Clamped(infinity, 0, 1) is 0, not
// 1. The test has to come first, because std::clamp would pass a NaN through.
double Clamped(double value, double low, double high) {
  if (!std::isfinite(value)) return low;
  return std::clamp(value, low, high);
}

// Without a unit the value is a plain number. Lengths must pass their unit, which TextureLookOf
// uses to convert them to metres.
PropertyRecord Scalar(const char* name, double value, int unit = assets::kUnitCodeNone) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyScalar;
  property.numbers.push_back(value);
  property.unit = unit;
  return property;
}

PropertyRecord Boolean(const char* name, bool value) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyBoolean;
  property.numbers.push_back(value ? 1.0 : 0.0);
  return property;
}

// Components are stored as given, so callers convert from linear to sRGB first.
PropertyRecord Colour(const char* name, double red, double green, double blue, double alpha) {
  PropertyRecord property;
  property.name = name;
  property.type = assets::kPropertyColor;
  property.colors.push_back({red, green, blue, alpha});
  return property;
}

// The entries of a choice list as its rows list them, and the index of the
// row whose value lies nearest to wanted.
PropertyRecord Choice(const MappingRow& first, double wanted) {
  PropertyRecord property;
  property.name = first.property;
  property.type = assets::kPropertyChoiceList;
  // A negative best means no row has been compared yet, since real distances are never below zero.
  double best = -1.0;
  int chosen = 0;
  for (std::size_t index = 0; index < kMappingSize; ++index) {
    const MappingRow& row = kMapping[index];
    // The names are compared as strings, because comparing the char pointers would only compare
    // addresses. Matching the rule as well keeps the list to rows that measure the same quantity.
    if (row.rule != first.rule || std::string(row.schema) != first.schema || std::string(row.property) != first.property) {
      continue;
    }
    const double distance = std::fabs(row.value - wanted);
    // For metal_finish and a wanted roughness of 0.3 the distances are 0.25, 0.1, 0.05 and 0.2, so
    // index 2, satin, is chosen. The strict comparison keeps the earlier row on a tie:
    // transmission 0 fits both plasticvinyl_plasticsolid and plasticvinyl_vinyl, and gives the
    // former.
    if (best < 0.0 || distance < best) {
      best = distance;
      // The entry is pushed below, so the present size is the index it is about to get. The table
      // index would be wrong here, as it counts rows of other properties too.
      chosen = static_cast<int>(property.entries.size());
    }
    property.entries.push_back(row.entry);
  }
  property.numbers.push_back(chosen);
  return property;
}

}  // namespace

// The factor that turns a length in the given unit into metres: 12 inches become 12 * 0.0254 =
// 0.3048. Metres, no unit and codes not listed share the default of 1, so an unknown unit is read
// as metres rather than rejected.
double MetresPerUnit(int unitCode) {
  switch (unitCode) {
    case assets::kUnitCodeKilometer:
      return 1000.0;
    case assets::kUnitCodeCentimeter:
      return 0.01;
    case assets::kUnitCodeMillimeter:
      return 0.001;
    case assets::kUnitCodeInch:
      return 0.0254;
    case assets::kUnitCodeFoot:
      return 0.3048;
    case assets::kUnitCodeYard:
      return 0.9144;
    case assets::kUnitCodeMile:
      return 1609.344;
    default:
      return 1.0;
  }
}

double LinearFromSrgb(double component) {
  const double c = Clamped(component, 0.0, 1.0);
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The inverse of LinearFromSrgb within 0..1: 0.214 gives back about 0.5. Linear values above 1 are
// cut to white, so any extra brightness has to travel separately, as emissiveStrength does.
double SrgbFromLinear(double component) {
  const double c = Clamped(component, 0.0, 1.0);
  // White stays white: the curve's constants would make it 0.9999999999999999.
  if (c == 1.0) return 1.0;
  // The knee where LinearFromSrgb puts it, not the rounded 0.0031308 of the
  // standard: with that one the two curves miss each other near the knee.
  return c <= 0.04045 / 12.92 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Exact comparison is right here, because the defaults are stored as these very literals and a
// texture of 1 m yields a scale of exactly 1. A tiny deviation counts as a transform.
bool TextureLook::HasTransform() const {
  return scale[0] != 1.0 || scale[1] != 1.0 || offset[0] != 0.0 || offset[1] != 0.0 || rotation != 0.0;
}

bool IsKnownSchema(const std::string& schema) {
  // The table does hold rows for the bitmap schema, so without this test a bitmap would pass for a
  // material and PropertiesOf would write bitmap properties into one.
  if (schema == kBitmapSchema) return false;
  for (std::size_t index = 0; index < kMappingSize; ++index) {
    if (schema == kMapping[index].schema) return true;
  }
  return false;
}

TextureLook TextureLookOf(const AssetRecord& bitmap) {
  TextureLook look;
  look.bitmap = &bitmap;
  // Offsets are held back in metres until the loop ends, because dividing them by the tile size
  // needs the scale, and the size may come after the offset in the record.
  double offsetU = 0.0, offsetV = 0.0;
  for (const PropertyRecord& property : bitmap.properties) {
    const auto* rows = RowsOf(kBitmapSchema, property.name);
    // Taking the first row is enough, since each bitmap property has a single row in the table.
    const MappingRow* found = rows != nullptr ? rows->front() : nullptr;
    if (found == nullptr) {
      look.kept.push_back(&property);
      continue;
    }
    const double value = property.Number(0.0);
    switch (found->rule) {
      case Rule::kRealWorldScaleX:
      case Rule::kRealWorldScaleY: {
        const double metres = value * MetresPerUnit(property.unit);
        // The size is how many metres one tile covers and the scale is how many tiles fit in a
        // metre, so they are reciprocal: 500 mm is 0.5 m and gives scale 2. A zero, negative or
        // non-finite size would give a useless scale, so the default of 1 stays.
        if (std::isfinite(metres) && metres > 0.0) look.scale[found->rule == Rule::kRealWorldScaleX ? 0 : 1] = 1.0 / metres;
        break;
      }
      case Rule::kOffsetU:
        offsetU = std::isfinite(value) ? value * MetresPerUnit(property.unit) : 0.0;
        break;
      case Rule::kOffsetV:
        offsetV = std::isfinite(value) ? value * MetresPerUnit(property.unit) : 0.0;
        break;
      case Rule::kAngleW:
        // The record holds degrees and glTF radians: 90 becomes about 1.5708.
        look.rotation = std::isfinite(value) ? value * kPi / 180.0 : 0.0;
        break;
      case Rule::kRepeatU:
        look.repeatU = value != 0.0;
        break;
      case Rule::kRepeatV:
        look.repeatV = value != 0.0;
        break;
      case Rule::kIsNormalMap:
        look.isNormalMap = value != 0.0;
        break;
      // The image file arrives here. It has a row, so it is not put in kept, but nothing is copied
      // from it; whoever needs the path reads it through look.bitmap.
      default:
        break;
    }
  }
  // Offsets are distances on the surface, like the size: in texture space
  // they count tiles.
  look.offset = {offsetU * look.scale[0], offsetV * look.scale[1]};
  // With a tile of 0.5 m the scale is 2, so an offset of 0.25 m has become 0.5, half a tile.
  return look;
}

// Runs in three steps: constants of the schema, then properties in record order, then emission,
// which needs two properties at once. A schema without rows gets no constants, so the defaults of
// MaterialLook stand and its properties other than UIName go to kept.
MaterialLook LookOf(const AssetRecord& material) {
  MaterialLook look;
  look.assetId = material.id;
  look.schema = material.schema;
  // Constants first: a property of the same target, met below, wins.
  for (std::size_t index = 0; index < kMappingSize; ++index) {
    const MappingRow& row = kMapping[index];
    // Only rows without a property are constants. MetalSchema takes metallic 1 and roughness 0.2
    // here; a metal_finish of satin then replaces the roughness with 0.35 in the property loop.
    if (row.property[0] != '\0' || !RowHolds(row, material.schema)) continue;
    switch (row.rule) {
      case Rule::kConstantMetallic:
        look.metallic = row.value;
        break;
      case Rule::kConstantRoughness:
        look.roughness = row.value;
        break;
      case Rule::kConstantTransmission:
        look.transmission = row.value;
        break;
      case Rule::kConstantIor:
        look.ior = row.value;
        break;
      default:
        break;
    }
  }

  // Colour and luminance may come in either order, so both are gathered first and combined after
  // the loop. The colour starts white, so a luminance alone glows white; with luminance 0 a colour
  // alone emits nothing.
  std::array<double, 3> emissiveColour{1.0, 1.0, 1.0};
  double luminance = 0.0;
  const bool isBitmap = material.schema == kBitmapSchema;
  // The rows of the material's schema, looked up once; the "*" rows hold
  // for every schema but the bitmap's, and come first.
  const auto& index = RowIndex();
  const auto ownRows = index.find(material.schema);
  const RowsByProperty* own = ownRows != index.end() ? &ownRows->second : nullptr;
  // For a bitmap, end() stands for having no "*" rows, in step with RowHolds.
  const auto everywhereRows = isBitmap ? index.end() : index.find("*");
  const RowsByProperty* everywhere = everywhereRows != index.end() ? &everywhereRows->second : nullptr;
  // A shared empty list, so that first and second are never null and the loop over both needs no
  // special case.
  const std::vector<const MappingRow*> none;
  for (const PropertyRecord& property : material.properties) {
    const std::vector<const MappingRow*>* first = &none;
    const std::vector<const MappingRow*>* second = &none;
    if (everywhere != nullptr) {
      const auto found = everywhere->find(property.name);
      if (found != everywhere->end()) first = &found->second;
    }
    if (own != nullptr) {
      const auto found = own->find(property.name);
      if (found != own->end()) second = &found->second;
    }
    // Depends on a row existing, not on its value being usable: a mapped property whose value is
    // empty leaves the default in place and is still not kept.
    const bool mapped = !first->empty() || !second->empty();
    for (const std::vector<const MappingRow*>* rows : {first, second}) {
      for (const MappingRow* matched : *rows) {
        const MappingRow& row = *matched;
        // Only the first connection is considered. The raw pointer stays valid as long as the
        // material holds its connections, and the texture look made from it relies on that.
        const AssetRecord* connected = property.connections.empty() ? nullptr : property.connections.front().get();
        const double value = property.Number(0.0);
        switch (row.rule) {
          case Rule::kDisplayName:
            if (!property.texts.empty()) look.displayName = property.texts.front();
            break;
          case Rule::kBaseColor:
            // A connected bitmap takes precedence over the colour stored in the same property. The
            // factor then stays white, which in glTF leaves the texture's colours as they are,
            // because the two are multiplied.
            if (connected != nullptr) {
              look.baseTexture = TextureLookOf(*connected);
            } else if (!property.colors.empty()) {
              const std::array<double, 4>& colour = property.colors.front();
              // The colour's own alpha is dropped and 1 is stored, as opacity is expressed through
              // transmission and cutout instead.
              look.baseColor = {LinearFromSrgb(colour[0]), LinearFromSrgb(colour[1]), LinearFromSrgb(colour[2]), 1.0};
            }
            break;
          case Rule::kImageFade:
            look.imageFade = Clamped(property.Number(1.0), 0.0, 1.0);
            break;
          case Rule::kGlossiness:
            // A glossiness of 0.7 gives roughness 0.3. MappedProperty applies the same subtraction
            // to go back.
            look.roughness = Clamped(1.0 - property.Number(0.5), 0.0, 1.0);
            break;
          case Rule::kTransmission:
            // Zero leaves the optional empty instead of storing 0, so having a value means that
            // the material really transmits light.
            if (Clamped(value, 0.0, 1.0) > 0.0) look.transmission = Clamped(value, 0.0, 1.0);
            break;
          case Rule::kIor:
            // The lower bound is 1, the index of vacuum. A non-finite value also ends there.
            look.ior = Clamped(value, 1.0, 10.0);
            break;
          case Rule::kSpecular:
            // A reflectance of 0.02 gives a factor of 0.5, and 0.04 or more gives 1, so stronger
            // reflectances are not told apart afterwards. The check for numbers keeps a property
            // without a value from turning into a factor of 0.
            if (!property.numbers.empty()) look.specular = Clamped(value / kDielectricReflectance, 0.0, 1.0);
            break;
          case Rule::kNormalMap:
            if (connected != nullptr) look.normalTexture = TextureLookOf(*connected);
            break;
          case Rule::kNormalScale:
            look.normalScale = std::isfinite(value) ? value : 1.0;
            break;
          case Rule::kCutout:
            if (connected != nullptr) look.cutoutTexture = TextureLookOf(*connected);
            break;
          case Rule::kEmissiveColor:
            if (!property.colors.empty()) {
              const std::array<double, 4>& colour = property.colors.front();
              emissiveColour = {LinearFromSrgb(colour[0]), LinearFromSrgb(colour[1]), LinearFromSrgb(colour[2])};
            }
            break;
          case Rule::kEmissiveLuminance:
            luminance = std::isfinite(value) && value > 0.0 ? value : 0.0;
            break;
          case Rule::kChoiceRoughness:
            // The loop visits the row of each entry, and only the selected one takes effect. If
            // the selection matches no row, the roughness set by the schema's constant remains.
            if (property.Selected() == row.entry) look.roughness = row.value;
            break;
          case Rule::kChoiceTransmission:
            if (property.Selected() == row.entry) {
              if (row.value > 0.0) {
                look.transmission = row.value;
              } else {
                // An entry with value 0 clears the optional, keeping to the rule that an opaque
                // material has no transmission value.
                look.transmission.reset();
              }
            }
            break;
          default:
            break;
        }
      }
    }
    if (!mapped) look.kept.push_back(&property);
  }
  // Up to 1 the luminance scales the colour; above, the colour stands and
  // the strength carries the rest.
  const double scale = std::min(luminance, 1.0);
  look.emissive = {emissiveColour[0] * scale, emissiveColour[1] * scale, emissiveColour[2] * scale};
  // Colour times strength equals the original colour times luminance either way: a luminance of
  // 0.25 gives a quarter of the colour and strength 1, while 5 gives the full colour and strength
  // 5.
  look.emissiveStrength = std::max(luminance, 1.0);
  return look;
}

namespace {

// The property a row writes back from look; written is false when the look
// holds nothing for it.
PropertyRecord MappedProperty(const MappingRow& row, const MaterialLook& look, bool& written) {
  written = true;
  switch (row.rule) {
    case Rule::kDisplayName: {
      PropertyRecord property;
      property.name = row.property;
      property.type = assets::kPropertyText;
      property.texts.push_back(look.displayName);
      written = !look.displayName.empty();
      return property;
    }
    case Rule::kBaseColor:
      return Colour(row.property, SrgbFromLinear(look.baseColor[0]), SrgbFromLinear(look.baseColor[1]),
                    SrgbFromLinear(look.baseColor[2]), 1.0);
    case Rule::kGlossiness:
      return Scalar(row.property, Clamped(1.0 - look.roughness, 0.0, 1.0));
    case Rule::kTransmission:
      // Unlike the index of refraction, an absent transmission is written, as an explicit 0.
      return Scalar(row.property, Clamped(look.transmission.value_or(0.0), 0.0, 1.0));
    case Rule::kIor:
      written = look.ior.has_value();
      return Scalar(row.property, look.ior.value_or(1.5));
    case Rule::kSpecular:
      written = look.specular.has_value();
      // Undoes the division in LookOf: a factor of 0.5 becomes a reflectance of 0.02.
      return Scalar(row.property, look.specular.value_or(1.0) * kDielectricReflectance);
    case Rule::kNormalScale:
      // The scale means nothing without a normal map, so it is written only alongside one.
      written = look.normalTexture.has_value();
      return Scalar(row.property, look.normalScale);
    case Rule::kEmissiveColor:
    case Rule::kEmissiveLuminance: {
      const double brightest = std::max({look.emissive[0], look.emissive[1], look.emissive[2]});
      // Both emissive rows make the same test, so colour and luminance are written together or not
      // at all.
      written = brightest > 0.0;
      // A luminance below 1 does not return as such, because LookOf has already multiplied it into
      // the colour. White at 0.25 is written as colour 0.537 in sRGB with luminance 1, which reads
      // back as the same emission.
      if (row.rule == Rule::kEmissiveLuminance) return Scalar(row.property, look.emissiveStrength > 1.0 ? look.emissiveStrength : 1.0);
      return Colour(row.property, SrgbFromLinear(look.emissive[0]), SrgbFromLinear(look.emissive[1]),
                    SrgbFromLinear(look.emissive[2]), 1.0);
    }
    case Rule::kChoiceRoughness:
      // The choice is made from the roughness alone, so a value between two entries snaps to the
      // nearer one.
      return Choice(row, look.roughness);
    case Rule::kChoiceTransmission:
      return Choice(row, look.transmission.value_or(0.0));
    default:
      // Textures are the caller's; the image fade is baked into the image.
      written = false;
      return PropertyRecord();
  }
}

}  // namespace

// Output follows table order. Properties in look.kept are not added here. makeBitmap is called
// once for each texture written and must hold a function whenever look has a texture, since
// calling an empty std::function throws.
std::vector<PropertyRecord> PropertiesOf(const MaterialLook& look, const BitmapMaker& makeBitmap) {
  std::vector<PropertyRecord> properties;
  const std::string schema = IsKnownSchema(look.schema) ? look.schema : std::string(kFallbackSchema);
  for (std::size_t index = 0; index < kMappingSize; ++index) {
    const MappingRow& row = kMapping[index];
    // Constants are skipped because they have no property to go in; they come back from the
    // schema's name when the record is read again.
    if (!RowHolds(row, schema) || row.property[0] == '\0') continue;
    bool seen = false;
    for (const PropertyRecord& property : properties) seen = seen || property.name == row.property;
    // The rows of a choice list share one property. The first already produced the full list of
    // entries through Choice, so the other three of metal_finish, for instance, must not add it
    // again.
    if (seen) continue;
    const TextureLook* texture = nullptr;
    if (row.rule == Rule::kBaseColor && look.baseTexture) texture = &*look.baseTexture;
    if (row.rule == Rule::kNormalMap && look.normalTexture) texture = &*look.normalTexture;
    if (row.rule == Rule::kCutout && look.cutoutTexture) texture = &*look.cutoutTexture;
    bool written = false;
    PropertyRecord property;
    if (texture != nullptr) {
      property.name = row.property;
      property.type = assets::kPropertyTexture;
      // When no bitmap is returned the property is still written, just without a connection.
      // LookOf reads it back as having no texture.
      if (std::shared_ptr<AssetRecord> bitmap = makeBitmap(*texture)) property.connections.push_back(bitmap);
      written = true;
    } else {
      property = MappedProperty(row, look, written);
    }
    if (written) properties.push_back(std::move(property));
  }
  return properties;
}

// The names written here must match the bitmap rows of kMapping, because TextureLookOf finds them
// by name. As in PropertiesOf, look.kept is left out.
std::vector<PropertyRecord> BitmapPropertiesOf(const TextureLook& look, const std::string& imagePath) {
  std::vector<PropertyRecord> properties;
  PropertyRecord file;
  file.name = "unifiedbitmap_Bitmap";
  file.type = assets::kPropertyUri;
  file.flags = assets::kFlagFilePath;
  file.texts.push_back(imagePath);
  properties.push_back(std::move(file));
  // A scale of 1 is what a missing size means, so it is not written. A scale of zero or below has
  // no real-world size to stand for it.
  const bool scaled[2] = {look.scale[0] > 0.0 && look.scale[0] != 1.0, look.scale[1] > 0.0 && look.scale[1] != 1.0};
  // Scale 2 is written as a tile of 0.5 m. The unit is given explicitly, so the value can't be
  // taken for another length unit.
  if (scaled[0]) properties.push_back(Scalar("texture_RealWorldScaleX", 1.0 / look.scale[0], assets::kUnitCodeMeter));
  if (scaled[1]) properties.push_back(Scalar("texture_RealWorldScaleY", 1.0 / look.scale[1], assets::kUnitCodeMeter));
  if (look.offset[0] != 0.0) {
    // Turns tiles back into metres: an offset of 0.5 at scale 2 is 0.25 m. Where the scale is not
    // positive, 0 is written, which also avoids dividing by zero.
    properties.push_back(Scalar("unifiedbitmap_UOffset", look.scale[0] > 0.0 ? look.offset[0] / look.scale[0] : 0.0,
                                assets::kUnitCodeMeter));
  }
  if (look.offset[1] != 0.0) {
    properties.push_back(Scalar("unifiedbitmap_VOffset", look.scale[1] > 0.0 ? look.offset[1] / look.scale[1] : 0.0,
                                assets::kUnitCodeMeter));
  }
  if (look.rotation != 0.0) properties.push_back(Scalar("unifiedbitmap_WAngle", look.rotation * 180.0 / kPi));
  // Both repeat flags are written even at their default of true, so the record states its wrapping
  // outright.
  properties.push_back(Boolean("texture_URepeat", look.repeatU));
  properties.push_back(Boolean("texture_VRepeat", look.repeatV));
  // Written only when true, as a missing mark reads back as false, meaning a height image.
  if (look.isNormalMap) properties.push_back(Boolean("gltf_normal_map", true));
  return properties;
}

}  // namespace gltf
}  // namespace Norva
