#include "convert/SerializedAssetToCommonTexture.h"

#include <memory>

#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/IdSet.h"

namespace Norva {

namespace {

// The reader hands out a new reference with every instance that it extracts;
// whoever asked for them releases them. Declared after the reader, so that the
// instances end while the deserializer behind them still lives.
class ExtractedInstancesReleaser {
 public:
  explicit ExtractedInstancesReleaser(VelmarAssetInstanceSet& instances) : instances_(instances) {}
  ~ExtractedInstancesReleaser() {
    for (unsigned int i = 0; i < instances_.Size(); ++i) {
      if (instances_[i] != nullptr) instances_[i]->release();
    }
    instances_.Clear();
  }
  ExtractedInstancesReleaser(const ExtractedInstancesReleaser&) = delete;
  ExtractedInstancesReleaser& operator=(const ExtractedInstancesReleaser&) = delete;

 private:
  VelmarAssetInstanceSet& instances_;
};

}  // namespace

bool SerializedAssetToCommonTexture(const IVelmarRenderStyle* style, RenderStyle*& target, TextureList& textures) {
  if (target == nullptr) return false;
  if (style == nullptr) return false;
  const VelmarSerializedAsset* serialized = style->SerializedAsset();
  if (serialized == nullptr) return false;

  std::unique_ptr<VelmarAssetReader> reader(new VelmarAssetReader(UTF16String(), UTF16String()));
  if (!reader->Read(serialized->byteCount, serialized->bytes)) return false;

  VelmarAssetInstanceSet instances;
  ExtractedInstancesReleaser releaser(instances);
  IdSet ids;
  ids.AddWithUniquenessCheck(serialized->assetId);

  if (!reader->ExtractAssets(ids, instances)) return false;
  if (instances.IsEmpty()) return false;
  // The system library is wanted only once there is something to convert.
  if (VelmarUtil::LoadSystemAssetLibrary() == nullptr) return false;
  const corvane::platform::assets::IAssetInstance* instance = instances.At(0);
  if (instance == nullptr) return false;
  return VelmarToCommonUtil::ToCommonTexture(instance, target, textures);
}

}  // namespace Norva
