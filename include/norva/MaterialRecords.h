// The library's own records of the common material model.
//
// RenderStyle and MaterialTexture are plain value holders behind the
// framework's IRenderStyle and IMaterialTexture: every value carries a
// specified-marker, a getter answers 1 and writes its out argument only while
// the value is specified, and answers 0 leaving the argument untouched
// otherwise (the few values without a marker say so below). A setter marks
// its value specified; only assigning a whole record can make it unspecified
// again. TextureList is an ordered list of
// texture pointers handed back beside a converted render style.
//
// Lifetime: RenderStyle and MaterialTexture own only their values. A
// TextureList owns nothing but its own array: the textures it points to are
// freed by whoever made them, and must outlive every use of the list.
//
// Threads: each object is used by one thread at a time; none takes a lock.
#pragma once

#include "norva/Export.h"
#include "norvacore/Color.h"
#include "norvacore/Enums.h"
#include "norvacore/IMaterialTexture.h"
#include "norvacore/IRenderStyle.h"
#include "norvacore/Strings.h"

namespace Norva {

// A render style that holds its values itself. Copies carry the markers.
class NORVA_API RenderStyle : public IRenderStyle {
 public:
  // Every value unspecified; identifier and label empty.
  RenderStyle();
  RenderStyle(const RenderStyle& other);
  RenderStyle& operator=(const RenderStyle& other);
  ~RenderStyle() override;

  // Overrides in the interface's order; the rest keep the base answers.
  UTF8String Id() const override;
  UTF16String Label() const override;
  IsValueSpecifiedEnum DiffuseColor(Color& color) const override;
  IsValueSpecifiedEnum DiffuseTexture(UTF8String& textureId) const override;
  IsValueSpecifiedEnum DiffuseFactor(double& factor) const override;
  IsValueSpecifiedEnum AmbientColor(Color& color) const override;
  IsValueSpecifiedEnum AmbientTexture(UTF8String& textureId) const override;
  IsValueSpecifiedEnum AmbientFactor(double& factor) const override;
  IsValueSpecifiedEnum EmissionColor(Color& color) const override;
  IsValueSpecifiedEnum EmissionTexture(UTF8String& textureId) const override;
  IsValueSpecifiedEnum EmissionFactor(double& factor) const override;
  IsValueSpecifiedEnum SpecularColor(Color& color) const override;
  IsValueSpecifiedEnum SpecularTexture(UTF8String& textureId) const override;
  IsValueSpecifiedEnum SpecularFactor(double& factor) const override;
  IsValueSpecifiedEnum Shininess(double& shininess) const override;
  IsValueSpecifiedEnum Reflection(double& reflection) const override;
  IsValueSpecifiedEnum Transparency(Color& color) const override;
  IsValueSpecifiedEnum Transparency(double& transparency) const override;
  IsValueSpecifiedEnum BumpMap(UTF8String& textureId) const override;
  IsValueSpecifiedEnum CutoutTexture(UTF8String& textureId) const override;

  // Each stores its value and marks it specified.
  void SetDiffuseColor(const Color& color);
  void SetDiffuseTexture(const UTF8String& textureId);
  void SetDiffuseFactor(const double& factor);
  void SetAmbientColor(const Color& color);
  void SetAmbientTexture(const UTF8String& textureId);
  void SetAmbientFactor(const double& factor);
  void SetEmissionColor(const Color& color);
  void SetEmissionTexture(const UTF8String& textureId);
  void SetEmissionFactor(const double& factor);
  void SetSpecularColor(const Color& color);
  void SetSpecularTexture(const UTF8String& textureId);
  void SetSpecularFactor(const double& factor);
  void SetShininess(const double& shininess);
  void SetReflection(const double& reflection);
  // The colour and the number of the transparency are marked independently.
  void SetTransparency(const Color& color);
  void SetTransparency(const double& transparency);
  void SetBumpMap(const UTF8String& textureId);
  void SetCutoutTexture(const UTF8String& textureId);
  // Identifier and label have no marker.
  void SetId(const UTF8String& id);
  void SetLabel(const UTF16String& label);

 private:
  UTF8String id_;
  UTF16String label_;

  IsValueSpecifiedEnum diffuseColorSpecified_;
  IsValueSpecifiedEnum ambientColorSpecified_;
  IsValueSpecifiedEnum emissionColorSpecified_;
  IsValueSpecifiedEnum specularColorSpecified_;
  IsValueSpecifiedEnum diffuseFactorSpecified_;
  IsValueSpecifiedEnum ambientFactorSpecified_;
  IsValueSpecifiedEnum emissionFactorSpecified_;
  IsValueSpecifiedEnum specularFactorSpecified_;
  IsValueSpecifiedEnum diffuseTextureSpecified_;
  IsValueSpecifiedEnum ambientTextureSpecified_;
  IsValueSpecifiedEnum emissionTextureSpecified_;
  IsValueSpecifiedEnum specularTextureSpecified_;
  IsValueSpecifiedEnum bumpMapSpecified_;
  IsValueSpecifiedEnum cutoutTextureSpecified_;
  IsValueSpecifiedEnum shininessSpecified_;
  IsValueSpecifiedEnum reflectionSpecified_;
  IsValueSpecifiedEnum transparencyNumberSpecified_;
  IsValueSpecifiedEnum transparencyColorSpecified_;

  Color diffuseColor_;
  Color ambientColor_;
  Color emissionColor_;
  Color specularColor_;

  double diffuseFactor_;
  double ambientFactor_;
  double emissionFactor_;
  double specularFactor_;

  UTF8String diffuseTextureId_;
  UTF8String ambientTextureId_;
  UTF8String emissionTextureId_;
  UTF8String specularTextureId_;
  UTF8String cutoutTextureId_;

  double shininess_;
  double reflection_;
  double transparencyNumber_;

  Color transparencyColor_;

  UTF8String bumpMapTextureId_;
};

// One image texture: id, label, file path, scale, rotation, offset, size for
// scale and texture type. Copies carry the markers.
class NORVA_API MaterialTexture : public IMaterialTexture {
 public:
  // Scale starts at (1, 1), rotation at 0, size for scale at (0, 0), type at
  // 0; none of them is marked set.
  MaterialTexture(const UTF8String& id, const UTF16String& label);
  MaterialTexture(const MaterialTexture& other);
  MaterialTexture& operator=(const MaterialTexture& other);
  ~MaterialTexture() override;

  // Overrides in the interface's order; the rest keep the base answers.
  UTF8String Id() const override;
  UTF16String Label() const override;
  // Always answers 1 with the stored type.
  IsValueSpecifiedEnum TextureType(MaterialTextureTypeEnum& type) const override;
  // 0 while the stored path is empty.
  IsValueSpecifiedEnum TextureFileReference(UTF16String& path) const override;
  // The four below always answer 0: no image is embedded.
  IsValueSpecifiedEnum EmbeddedTextureImageSize(int& size) const override;
  IsValueSpecifiedEnum EmbeddedTextureImage(int size, char* image) const override;
  IsValueSpecifiedEnum TextureImageType(ImageTypeEnum& type) const override;
  IsValueSpecifiedEnum TextureImageDimensions(int& width, int& height) const override;
  IsValueSpecifiedEnum TextureOffset(double& u, double& v) const override;
  IsValueSpecifiedEnum TextureScale(double& u, double& v) const override;
  // Real-world size of one tile (centimetres when filled from an asset).
  IsValueSpecifiedEnum TextureSizeForScale(double& x, double& y) const override;
  IsValueSpecifiedEnum RotateAngle(double& radians) const override;

  // Stored without a marker.
  void SetId(const UTF8String& id);
  void SetLabel(const UTF16String& label);
  void SetTextureFileReference(const UTF16String& path);
  void SetTextureType(MaterialTextureTypeEnum type);
  // Each stores its numbers and marks its group set.
  void SetTextureScale(double u, double v);
  void SetTextureOffSet(double u, double v);
  void SetTextureSizeForScale(double x, double y);
  void SetRotateAngle(double radians);

 private:
  UTF8String id_;
  UTF16String label_;
  UTF16String textureFileReference_;
  double textureScaleU_;
  double textureScaleV_;
  double rotateAngle_;
  double textureOffsetU_;
  double textureOffsetV_;
  double textureSizeForScaleX_;
  double textureSizeForScaleY_;
  MaterialTextureTypeEnum textureType_;
  bool scaleSet_;
  bool rotateSet_;
  bool offsetSet_;
  bool sizeForScaleSet_;
};

// An ordered list of borrowed texture pointers. Whoever made the textures
// destroys them; the list never does, nor reorders or removes entries.
class NORVA_API TextureList {
 public:
  TextureList();
  // Frees the array only; the textures stay alive.
  virtual ~TextureList();
  TextureList(const TextureList&) = delete;
  TextureList& operator=(const TextureList&) = delete;

  // Appends texture at the end without taking ownership; null is ignored.
  void Add(IMaterialTexture* texture);
  // The number of textures added.
  unsigned int Size() const;
  // The texture at 0-based position index in insertion order, or null when
  // index is not less than Size(). Borrowed; do not release.
  virtual IMaterialTexture* Query(unsigned int index) const;

 private:
  struct Rep;
  Rep* const rep_;
};

}  // namespace Norva
