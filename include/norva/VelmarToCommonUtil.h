// Conversion of a material asset instance back into the framework's common
// model: the bitmap textures connected to the diffuse, bump-map and
// cutout-opacity channels of its appearance become MaterialTexture records
// and texture ids of a RenderStyle.
//
// The textures made are new and belong to the caller, who destroys them with
// delete; the TextureList only points to them. No lock is taken; the style
// and the list must not be used by another thread during a call, and the
// first call must not race with other first uses of the system library.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norva/MaterialRecords.h"

namespace Norva {

class NORVA_API VelmarToCommonUtil {
 public:
  // For each of "generic_diffuse", "generic_bump_map" and
  // "generic_cutout_opacity", in that order, whose connected UnifiedBitmap
  // names an existing image file: appends a new MaterialTexture to textures
  // and sets the matching texture id of *style (marked specified). Channels
  // without a usable texture are skipped, and nothing else of the style is
  // touched. False, with nothing changed, when asset or style is null or the
  // asset has no appearance; true otherwise. style itself is never replaced.
  // The caller deletes the appended textures.
  static bool ToCommonTexture(const corvane::platform::assets::IAssetInstance* asset, RenderStyle*& style,
                              TextureList& textures);
};

}  // namespace Norva
