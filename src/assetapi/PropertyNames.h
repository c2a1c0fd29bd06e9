// Names of the schema properties that the library reads, writes or connects.
// Each name is spelled here alone; callers build the asset API's string forms
// from these where they need one. Constants only; any thread.
#pragma once

namespace Norva {
namespace propertynames {

// Generic material properties.
inline constexpr char kGenericDiffuse[] = "generic_diffuse";
inline constexpr char kGenericDiffuseImageFade[] = "generic_diffuse_image_fade";
inline constexpr char kGenericBumpMap[] = "generic_bump_map";
inline constexpr char kGenericCutoutOpacity[] = "generic_cutout_opacity";
inline constexpr char kGenericTransparency[] = "generic_transparency";
inline constexpr char kGenericGlossiness[] = "generic_glossiness";
inline constexpr char kGenericReflectivityAt0Deg[] = "generic_reflectivity_at_0deg";
inline constexpr char kGenericSelfIllumFilterMap[] = "generic_self_illum_filter_map";
inline constexpr char kGenericSelfIllumLuminance[] = "generic_self_illum_luminance";

// UnifiedBitmap texture properties.
inline constexpr char kBitmapFile[] = "unifiedbitmap_Bitmap";
inline constexpr char kBitmapUScale[] = "unifiedbitmap_UScale";
inline constexpr char kBitmapVScale[] = "unifiedbitmap_VScale";
inline constexpr char kBitmapUOffset[] = "unifiedbitmap_UOffset";
inline constexpr char kBitmapVOffset[] = "unifiedbitmap_VOffset";
inline constexpr char kBitmapWAngle[] = "unifiedbitmap_WAngle";
inline constexpr char kTextureRealWorldScaleX[] = "texture_RealWorldScaleX";
inline constexpr char kTextureRealWorldScaleY[] = "texture_RealWorldScaleY";
inline constexpr char kTextureUScale[] = "texture_UScale";
inline constexpr char kTextureVScale[] = "texture_VScale";

}  // namespace propertynames
}  // namespace Norva
