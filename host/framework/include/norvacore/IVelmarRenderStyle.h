// A render style backed by a material asset, and its serialized form.
#pragma once

#include "norvacore/IRenderStyle.h"

namespace Norva {

// The serialized form of one asset: its id and the bytes of a blob. The record
// owns its bytes (array new / array delete); copying copies them.
class NORVA_CORE_API VelmarSerializedAsset {
 public:
  VelmarSerializedAsset();
  VelmarSerializedAsset(const VelmarSerializedAsset& other);
  VelmarSerializedAsset& operator=(const VelmarSerializedAsset& other);
  ~VelmarSerializedAsset();

  UTF8String assetId;
  unsigned int byteCount;
  unsigned char* bytes;  // owned; null when byteCount is 0 or nothing was written
};

class NORVA_CORE_API IVelmarRenderStyle : public IRenderStyle {
 public:
  IVelmarRenderStyle();
  IVelmarRenderStyle(const IVelmarRenderStyle&);
  IVelmarRenderStyle& operator=(const IVelmarRenderStyle&);
  ~IVelmarRenderStyle() override;

  // Borrowed; do not delete. Null when the style has no serialized form.
  virtual const VelmarSerializedAsset* SerializedAsset() const = 0;
  virtual IsValueSpecifiedEnum VelmarLibraryId(UTF16String& libraryId) = 0;
  virtual IsValueSpecifiedEnum AssetDefinitionId(UTF16String& definitionId) = 0;
  virtual IsValueSpecifiedEnum AssetInstanceVersionGUID(UTF16String& guid) = 0;
  virtual IsValueSpecifiedEnum BestFitDiffuseColor(Color& color) = 0;
};

}  // namespace Norva
