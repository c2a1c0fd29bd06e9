// The route from an asset-backed render style to the common model: the
// style's serialized material asset is read back into a live instance, whose
// texture channels then become texture ids of a RenderStyle and textures of a
// TextureList.
//
// Everything it makes (reader, instances, sets) ends within the call. One
// thread at a time; it reaches the process-wide system asset library.
#pragma once

#include "norva/MaterialRecords.h"
#include "norvacore/IVelmarRenderStyle.h"

namespace Norva {

// Reads the serialized asset of `style` and converts the instance of its
// asset id with VelmarToCommonUtil::ToCommonTexture into *target and
// textures. True when that conversion ran and answered true; false when
// target or style is null, the style has no serialized form, the bytes cannot
// be read, they hold no asset of that id or the system library is not
// available; *target and textures are then unchanged.
// REQUIRES: a non-null target points to a RenderStyle; it is never replaced.
// The new textures appended to `textures` belong to the caller, who deletes
// them.
bool SerializedAssetToCommonTexture(const IVelmarRenderStyle* style, RenderStyle*& target, TextureList& textures);

}  // namespace Norva
