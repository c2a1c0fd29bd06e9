// The framework's render style: how a surface looks.
//
// Every getter answers kValueSpecified (1) and writes its out argument, or
// kValueNotSpecified (0) and leaves it untouched. The base implementations
// answer 0 and write nothing. The declaration order is the interface's
// virtual-operation order and must not change.
#pragma once

#include "norvacore/Color.h"
#include "norvacore/IObject.h"

namespace Norva {

class NORVA_CORE_API IRenderStyle : public IObject {
 public:
  enum ShadingModelType { kShadingNone = 0, kShadingConstant, kShadingLambert, kShadingPhong, kShadingBlinn };
  enum PointStyleMarkerTypeEnum { kMarkerNone = 0, kMarkerDot, kMarkerCross, kMarkerCircle };
  enum CurveStyleFontTypeEnum { kCurveFontNone = 0, kCurveFontSolid, kCurveFontDashed, kCurveFontDotted };
  enum CurveStyleFillTypeEnum { kCurveFillNone = 0, kCurveFillSolid, kCurveFillHatched };

  IRenderStyle();
  IRenderStyle(const IRenderStyle&);
  IRenderStyle& operator=(const IRenderStyle&);
  ~IRenderStyle() override;

  void AcceptVisitor(ObjectVisitor* visitor) override;
  // Id, Label and the IObject queries come next in the table.

  virtual IsValueSpecifiedEnum DiffuseColor(Color& color) const;
  virtual IsValueSpecifiedEnum DiffuseTexture(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum DiffuseFactor(double& factor) const;
  virtual IsValueSpecifiedEnum AmbientColor(Color& color) const;
  virtual IsValueSpecifiedEnum AmbientTexture(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum AmbientFactor(double& factor) const;
  virtual IsValueSpecifiedEnum EmissionColor(Color& color) const;
  virtual IsValueSpecifiedEnum EmissionTexture(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum EmissionFactor(double& factor) const;
  virtual IsValueSpecifiedEnum SpecularColor(Color& color) const;
  virtual IsValueSpecifiedEnum SpecularTexture(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum SpecularFactor(double& factor) const;
  virtual IsValueSpecifiedEnum Shininess(double& shininess) const;
  virtual IsValueSpecifiedEnum ShaderType(ShadingModelType& type) const;
  virtual IsValueSpecifiedEnum Reflection(double& reflection) const;
  virtual IsValueSpecifiedEnum Eccentricity(double& eccentricity) const;
  virtual IsValueSpecifiedEnum Rolloff(double& rolloff) const;
  virtual IsValueSpecifiedEnum Transparency(Color& color) const;
  virtual IsValueSpecifiedEnum Transparency(double& transparency) const;
  virtual IsValueSpecifiedEnum BumpMap(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum CutoutTexture(UTF8String& textureId) const;
  virtual IsValueSpecifiedEnum PointStyleMarker(PointStyleMarkerTypeEnum& marker) const;
  virtual IsValueSpecifiedEnum PointStyleMarkerSize(double& size) const;
  virtual IsValueSpecifiedEnum CurveStyleFont(CurveStyleFontTypeEnum& font) const;
  virtual IsValueSpecifiedEnum CurveStyleWidth(double& width) const;
  virtual IsValueSpecifiedEnum CurveStyleFillArea(CurveStyleFillTypeEnum& fill) const;
};

}  // namespace Norva
