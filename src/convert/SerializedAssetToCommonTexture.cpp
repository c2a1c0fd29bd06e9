#include "convert/SerializedAssetToCommonTexture.h"

#include <memory>

#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/IdSet.h"

namespace Norva {

namespace {

// Ends a set whose entries are new references (those that a reader's
// ExtractAssets appends): releases every entry, then deletes the set.
struct InstanceSetReleaser {
  void operator()(VelmarAssetInstanceSet* set) const {
    if (set == nullptr) return;
    for (unsigned int i = 0; i < set->Size(); ++i) {
      if ((*set)[i] != nullptr) (*set)[i]->release();
    }
    delete set;
  }
};
using OwnedInstanceSetPtr = std::unique_ptr<VelmarAssetInstanceSet, InstanceSetReleaser>;

}  // namespace

bool SerializedAssetToCommonTexture(const IVelmarRenderStyle* style, RenderStyle*& target, TextureList& textures) {
  if (target == nullptr) return false;
  if (style == nullptr) return false;
  const VelmarSerializedAsset* serialized = style->SerializedAsset();
  if (serialized == nullptr) return false;

  VelmarAssetReader reader{UTF16String(), UTF16String()};
  if (!reader.Read(serialized->byteCount, serialized->bytes)) return false;

  // The extracted instances are new references, read through the reader's
  // deserializer: made after the reader, they are released before it ends.
  OwnedInstanceSetPtr instances(new VelmarAssetInstanceSet());
  IdSet ids;
  ids.AddWithUniquenessCheck(serialized->assetId);

  if (!reader.ExtractAssets(ids, *instances)) return false;
  if (instances->IsEmpty()) return false;
  // The system library is wanted only once there is something to convert.
  if (VelmarUtil::LoadSystemAssetLibrary() == nullptr) return false;
  const corvane::platform::assets::IAssetInstance* instance = instances->At(0);
  if (instance == nullptr) return false;
  return VelmarToCommonUtil::ToCommonTexture(instance, target, textures);
}

}  // namespace Norva
