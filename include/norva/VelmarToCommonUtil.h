// Conversion of a material asset instance back into the framework's common
// model: the bitmap textures connected to the diffuse, bump-map and
// cutout-opacity channels of its appearance become MaterialTexture records
// and texture ids of a RenderStyle.
//
// Lifetime: the textures made are new and belong to the caller, who frees
// them with `delete`; the TextureList only points to them. The asset stays the
// caller's; every reference taken during the call is released before it
// returns.
//
// Threads: calls on distinct assets, styles and lists may run on any
// threads at once, first calls included; the asset, the style and the list
// must not be used by another thread during a call.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norva/MaterialRecords.h"

namespace Norva {

class NORVA_API VelmarToCommonUtil {
 public:
  // Appends a new MaterialTexture to textures, and sets the matching texture
  // id of *style, for each of "generic_diffuse", "generic_bump_map" and
  // "generic_cutout_opacity" of the asset's appearance, in that order, whose
  // connected UnifiedBitmap names an existing image file (a relative path is
  // taken under the system library directory, "/" and "\" both separating
  // its components). Nothing else of *style
  // changes, and style itself is never replaced. False, with nothing changed,
  // when asset or style is null or the asset has no appearance; else true.
  // The caller frees the appended textures with `delete`.
  static bool ToCommonTexture(const corvane::platform::assets::IAssetInstance* asset, RenderStyle*& style,
                              TextureList& textures);
};

}  // namespace Norva
