// The framework's material texture: one image mapped onto a surface.
//
// Getters follow the IRenderStyle rule: answer 1 and write, or answer 0 and
// leave the out arguments untouched; the base implementations answer 0. The
// declaration order is the interface's virtual-operation order.
#pragma once

#include "norvacore/IObject.h"

namespace Norva {

class NORVA_CORE_API IMaterialTexture : public IObject {
 public:
  enum MaterialTextureTypeEnum { kTextureImage = 0, kTextureProcedural = 1 };
  enum ImageTypeEnum { kImageUnknown = 0, kImagePNG, kImageJPEG, kImageBMP, kImageTIFF };
  enum ProjectionTypeEnum { kProjectionNone = 0, kProjectionPlanar, kProjectionCylindrical, kProjectionSpherical };
  enum ProcedureTypeEnum { kProcedureNone = 0, kProcedureRepeat, kProcedureMirror, kProcedureClamp };

  IMaterialTexture();
  IMaterialTexture(const IMaterialTexture&);
  IMaterialTexture& operator=(const IMaterialTexture&);
  ~IMaterialTexture() override;

  void AcceptVisitor(ObjectVisitor* visitor) override;

  virtual IsValueSpecifiedEnum TextureType(MaterialTextureTypeEnum& type) const;
  virtual IsValueSpecifiedEnum TextureFileReference(UTF16String& path) const;
  virtual IsValueSpecifiedEnum EmbeddedTextureImageSize(int& size) const;
  // REQUIRES: image has room for size bytes.
  virtual IsValueSpecifiedEnum EmbeddedTextureImage(int size, char* image) const;
  virtual IsValueSpecifiedEnum TextureImageType(ImageTypeEnum& type) const;
  virtual IsValueSpecifiedEnum TextureImageDimensions(int& width, int& height) const;
  virtual IsValueSpecifiedEnum TextureCenter(double& u, double& v) const;
  virtual IsValueSpecifiedEnum TextureOffset(double& u, double& v) const;
  virtual IsValueSpecifiedEnum TextureScale(double& u, double& v) const;
  virtual IsValueSpecifiedEnum TextureSizeForScale(double& x, double& y) const;
  virtual IsValueSpecifiedEnum RotateAngle(double& radians) const;
  virtual IsValueSpecifiedEnum ProjectionType(ProjectionTypeEnum& type) const;
  virtual IsValueSpecifiedEnum ProcedureU(ProcedureTypeEnum& procedure) const;
  virtual IsValueSpecifiedEnum RepeatU(double& repeat) const;
  virtual IsValueSpecifiedEnum ProcedureV(ProcedureTypeEnum& procedure) const;
  virtual IsValueSpecifiedEnum RepeatV(double& repeat) const;
  virtual IsValueSpecifiedEnum ProceduralName(UTF8String& name) const;
};

}  // namespace Norva
