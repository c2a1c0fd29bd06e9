// The mapping between asset materials and glTF materials, in one table
// (kMapping, mirrored by the table in docs/gltf.md), and the two directions
// that read it: LookOf turns a material record into the values of a glTF
// material, RecordOf turns those values back into a material record of the
// same schema. Properties that no row names are kept whole under the glTF
// material's extras, and come back from there. Stateless; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gltf/MaterialRecord.h"

namespace Norva {
namespace gltf {

enum class Rule {
  // Colour → baseColorFactor (sRGB to linear); a connected bitmap →
  // baseColorTexture.
  kBaseColor,
  // Scalar: the image's share of the diffuse colour, baked into the image.
  kImageFade,
  // Scalar glossiness g → roughnessFactor 1 − g.
  kGlossiness,
  // Scalar → KHR_materials_transmission transmissionFactor.
  kTransmission,
  // Scalar → KHR_materials_ior ior.
  kIor,
  // Scalar → KHR_materials_specular specularFactor.
  kSpecular,
  // Connected bitmap (a height image) → normalTexture made from it.
  kNormalMap,
  // Scalar → normalTexture.scale.
  kNormalScale,
  // Connected bitmap → alphaMode MASK, its opacity in the base colour's alpha.
  kCutout,
  // Colour → emissiveFactor (sRGB to linear).
  kEmissiveColor,
  // Scalar → emissiveFactor scale; KHR_materials_emissive_strength above 1.
  kEmissiveLuminance,
  // No property: a constant of the schema (value) for metallicFactor,
  // roughnessFactor, transmission or ior.
  kConstantMetallic,
  kConstantRoughness,
  kConstantTransmission,
  kConstantIor,
  // Choice list: when entry is selected, roughnessFactor or transmission is
  // value. The rows of one property list its entries in order.
  kChoiceRoughness,
  kChoiceTransmission,
  // The display name → the material's extras "name".
  kDisplayName,
  // Bitmap: the image file; real-world size (with its unit) → the scale of
  // KHR_texture_transform on the preview mesh's metre coordinates; offsets;
  // W angle (degrees) → rotation; repeat → the sampler's wrap modes.
  kBitmapFile,
  kRealWorldScaleX,
  kRealWorldScaleY,
  kOffsetU,
  kOffsetV,
  kAngleW,
  kRepeatU,
  kRepeatV,
  // Bitmap: the import's mark of an image that already is a normal map.
  kIsNormalMap,
};

struct MappingRow {
  const char* schema;
  // Empty for a constant of the schema.
  const char* property;
  // The glTF member, as docs/gltf.md names it.
  const char* target;
  Rule rule;
  // The constant, or the factor of a choice entry.
  double value;
  // The choice entry the row is about; empty otherwise.
  const char* entry;
};

extern const MappingRow kMapping[];
extern const std::size_t kMappingSize;

// The real-world sizes of UnifiedBitmap are read in metres; a scalar without
// a unit is taken to be in metres.
double MetresPerUnit(int unitCode);

double LinearFromSrgb(double component);
double SrgbFromLinear(double component);

// A texture as the glTF side sees it.
struct TextureLook {
  // Export: the bitmap record. Import: null.
  const AssetRecord* bitmap = nullptr;
  // Import: the glTF image index.
  int image = -1;
  std::array<double, 2> scale{1.0, 1.0};
  std::array<double, 2> offset{0.0, 0.0};
  // Radians, counter-clockwise as KHR_texture_transform turns.
  double rotation = 0.0;
  bool repeatU = true;
  bool repeatV = true;
  // The image is a normal map already, not a height image.
  bool isNormalMap = false;
  // Bitmap properties that no row names.
  std::vector<const PropertyRecord*> kept;
  bool HasTransform() const;
};

struct MaterialLook {
  std::string assetId;
  std::string displayName;
  std::string schema;
  // Linear, as glTF keeps it.
  std::array<double, 4> baseColor{1.0, 1.0, 1.0, 1.0};
  std::optional<TextureLook> baseTexture;
  double imageFade = 1.0;
  double metallic = 0.0;
  double roughness = 1.0;
  std::optional<double> transmission;
  std::optional<double> ior;
  std::optional<double> specular;
  std::optional<TextureLook> normalTexture;
  double normalScale = 1.0;
  std::optional<TextureLook> cutoutTexture;
  std::array<double, 3> emissive{0.0, 0.0, 0.0};
  double emissiveStrength = 1.0;
  // Material properties that no row names, kept under extras.
  std::vector<const PropertyRecord*> kept;
};

// The glTF values of a material record. Properties no row names end in
// kept, in the record's order.
MaterialLook LookOf(const AssetRecord& material);

// The texture values of a bitmap record.
TextureLook TextureLookOf(const AssetRecord& bitmap);

// The properties of the schema that the mapping names, written from look:
// the inverse of LookOf for the rows of look.schema (GenericSchema when no
// row names it). A texture row is connected to the bitmap that makeBitmap
// answers for its texture look (null leaves it unconnected).
using BitmapMaker = std::function<std::shared_ptr<AssetRecord>(const TextureLook&)>;
std::vector<PropertyRecord> PropertiesOf(const MaterialLook& look, const BitmapMaker& makeBitmap);

// The UnifiedBitmap properties that the mapping names, written from a
// texture look and its image path.
std::vector<PropertyRecord> BitmapPropertiesOf(const TextureLook& look, const std::string& imagePath);

// The schema the import gives a material whose extras name none or one the
// mapping does not know.
constexpr const char kFallbackSchema[] = "GenericSchema";
bool IsKnownSchema(const std::string& schema);

}  // namespace gltf
}  // namespace Norva
