// Conversion of the framework's common material model into new asset
// instances: a render style becomes a Generic material, a material texture a
// UnifiedBitmap texture whose image is copied into a folder.
//
// Lifetime: instances handed out are new and belong to the caller, who ends
// them with `release()`. Instances that the caller's map returns stay the
// map's; a material connected to one holds a reference of its own. Copied
// image files stay on disk in every case.
//
// Threads: calls on distinct styles and textures may run on any threads at
// once, first calls included; the instances that the map answers must not
// be changed by another thread during a call.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norva/FileReference.h"
#include "norvacore/IMaterialTexture.h"
#include "norvacore/IRenderStyle.h"

namespace Norva {

class NORVA_API CommonToVelmar {
 public:
  // A new Generic instance carrying the style's specified diffuse colour,
  // transparency (stored as 1 - transparency) and shininess (as glossiness),
  // with its diffuse and bump-map properties connected to the instances that
  // textureMap (may be null) gives for the style's texture ids. Null when
  // style is null or no Generic asset is available.
  // The caller releases it with `release()`.
  static corvane::platform::assets::IAssetInstance* ConvertRenderStyleToAssetInstance(
      const IRenderStyle* style, const IMaterialTextureIdToIAssetInstanceMap* textureMap);

  // A new UnifiedBitmap instance whose bitmap is a copy of the texture's image
  // file in folder (replacing a file of that name there, unless it is the
  // image itself), with the rotation in degrees and the scales multiplied by
  // the bitmap's real-world sizes. Null when texture is null or names no file
  // (nothing copied) or no UnifiedBitmap asset is available (the copy stays).
  // Throws GeneralException with the file system's error text when the copy
  // fails, before any asset is made. The caller releases it with `release()`.
  static corvane::platform::assets::IAssetInstance* ConvertMaterialTextureToAssetInstance(
      const IMaterialTexture* texture, const UTF16String& folder);

  CommonToVelmar& operator=(const CommonToVelmar&) = default;
  CommonToVelmar& operator=(CommonToVelmar&&) = default;
};

}  // namespace Norva
