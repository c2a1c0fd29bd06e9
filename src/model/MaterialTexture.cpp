/*
 * Holds the description of one texture: its identity, file path, type and placement numbers.
 * Scale, offset, size for scale and rotation each have a flag that the setter raises along with
 * the values; until then the getter answers kValueNotSpecified and leaves its arguments alone. The
 * path uses its own emptiness in place of a flag, and the type counts as specified from the start.
 */
#include "norva/MaterialRecords.h"

namespace Norva {

// The offsets are never answered before SetTextureOffSet; they start at zero
// only so that a copy reads no indeterminate values.
MaterialTexture::MaterialTexture(const UTF8String& id, const UTF16String& label)
    : id_(id),
      label_(label),
      textureScaleU_(1.0),
      textureScaleV_(1.0),
      rotateAngle_(0.0),
      textureOffsetU_(0.0),
      textureOffsetV_(0.0),
      textureSizeForScaleX_(0.0),
      textureSizeForScaleY_(0.0),
      textureType_(static_cast<MaterialTextureTypeEnum>(0)),
      scaleSet_(false),
      rotateSet_(false),
      offsetSet_(false),
      sizeForScaleSet_(false) {}

MaterialTexture::MaterialTexture(const MaterialTexture& other) = default;
MaterialTexture& MaterialTexture::operator=(const MaterialTexture& other) = default;
MaterialTexture::~MaterialTexture() = default;

UTF8String MaterialTexture::Id() const { return id_; }
UTF16String MaterialTexture::Label() const { return label_; }

// Before SetTextureType this answers the enumerator of value 0 as specified, so a caller cannot
// tell an unset type from that one.
IsValueSpecifiedEnum MaterialTexture::TextureType(MaterialTextureTypeEnum& type) const {
  type = textureType_;
  return kValueSpecified;
}

// Setting an empty path makes the reference unspecified again.
IsValueSpecifiedEnum MaterialTexture::TextureFileReference(UTF16String& path) const {
  if (textureFileReference_.IsEmpty()) return kValueNotSpecified;
  path = textureFileReference_;
  return kValueSpecified;
}

// No image data is held here, so this and the next three getters leave their arguments unwritten.
IsValueSpecifiedEnum MaterialTexture::EmbeddedTextureImageSize(int&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum MaterialTexture::EmbeddedTextureImage(int, char*) const { return kValueNotSpecified; }
IsValueSpecifiedEnum MaterialTexture::TextureImageType(ImageTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum MaterialTexture::TextureImageDimensions(int&, int&) const { return kValueNotSpecified; }

IsValueSpecifiedEnum MaterialTexture::TextureOffset(double& u, double& v) const {
  if (!offsetSet_) return kValueNotSpecified;
  u = textureOffsetU_;
  v = textureOffsetV_;
  return kValueSpecified;
}

// The 1.0 that both scales start with is not answered as a default: a caller that wants 1.0 for an
// unset scale must supply it.
IsValueSpecifiedEnum MaterialTexture::TextureScale(double& u, double& v) const {
  if (!scaleSet_) return kValueNotSpecified;
  u = textureScaleU_;
  v = textureScaleV_;
  return kValueSpecified;
}

IsValueSpecifiedEnum MaterialTexture::TextureSizeForScale(double& x, double& y) const {
  if (!sizeForScaleSet_) return kValueNotSpecified;
  x = textureSizeForScaleX_;
  y = textureSizeForScaleY_;
  return kValueSpecified;
}

IsValueSpecifiedEnum MaterialTexture::RotateAngle(double& radians) const {
  if (!rotateSet_) return kValueNotSpecified;
  radians = rotateAngle_;
  return kValueSpecified;
}

void MaterialTexture::SetId(const UTF8String& id) { id_ = id; }
void MaterialTexture::SetLabel(const UTF16String& label) { label_ = label; }
void MaterialTexture::SetTextureFileReference(const UTF16String& path) { textureFileReference_ = path; }
void MaterialTexture::SetTextureType(MaterialTextureTypeEnum type) { textureType_ = type; }

void MaterialTexture::SetTextureScale(double u, double v) {
  textureScaleU_ = u;
  textureScaleV_ = v;
  scaleSet_ = true;
}

void MaterialTexture::SetTextureOffSet(double u, double v) {
  textureOffsetU_ = u;
  textureOffsetV_ = v;
  offsetSet_ = true;
}

void MaterialTexture::SetTextureSizeForScale(double x, double y) {
  textureSizeForScaleX_ = x;
  textureSizeForScaleY_ = y;
  sizeForScaleSet_ = true;
}

// An angle of 0.0 still raises the flag, so RotateAngle then answers kValueSpecified with 0.0.
void MaterialTexture::SetRotateAngle(double radians) {
  rotateAngle_ = radians;
  rotateSet_ = true;
}

}  // namespace Norva
