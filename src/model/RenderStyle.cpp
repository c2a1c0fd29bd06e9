/*
 * Stores the appearance of a render style as values paired with markers that tell whether each was
 * set. A setter writes the value and raises its marker; the property getters go through one
 * template that consults the marker, so an unset number can be told apart from one set to zero.
 * Color, texture and factor of the same channel have separate markers, and no setter touches the
 * marker of another property. Id and label stand outside this scheme and are returned as they are.
 */
#include "norva/MaterialRecords.h"

namespace Norva {

namespace {

// Every getter: write the value only while it is specified, answer the
// stored marker either way.
template <typename T>
IsValueSpecifiedEnum AnswerIfSpecified(IsValueSpecifiedEnum specified, const T& stored, T& out) {
  // An unset property leaves out untouched, so a default that the caller put there survives: with
  // out at 1.0 and an unset factor, out is still 1.0 afterwards and the answer is
  // kValueNotSpecified.
  if (specified == kValueSpecified) out = stored;
  return specified;
}

}  // namespace

// The stored numbers are never answered while unmarked; they start at zero
// only so that a copy of a fresh style reads no indeterminate values.
RenderStyle::RenderStyle()
    : diffuseColorSpecified_(kValueNotSpecified),
      ambientColorSpecified_(kValueNotSpecified),
      emissionColorSpecified_(kValueNotSpecified),
      specularColorSpecified_(kValueNotSpecified),
      diffuseFactorSpecified_(kValueNotSpecified),
      ambientFactorSpecified_(kValueNotSpecified),
      emissionFactorSpecified_(kValueNotSpecified),
      specularFactorSpecified_(kValueNotSpecified),
      diffuseTextureSpecified_(kValueNotSpecified),
      ambientTextureSpecified_(kValueNotSpecified),
      emissionTextureSpecified_(kValueNotSpecified),
      specularTextureSpecified_(kValueNotSpecified),
      bumpMapSpecified_(kValueNotSpecified),
      cutoutTextureSpecified_(kValueNotSpecified),
      shininessSpecified_(kValueNotSpecified),
      reflectionSpecified_(kValueNotSpecified),
      transparencyNumberSpecified_(kValueNotSpecified),
      transparencyColorSpecified_(kValueNotSpecified),
      diffuseFactor_(0.0),
      ambientFactor_(0.0),
      emissionFactor_(0.0),
      specularFactor_(0.0),
      shininess_(0.0),
      reflection_(0.0),
      transparencyNumber_(0.0) {}

// Values and markers are copied together, so a property that is unset in the source is unset in
// the copy too.
RenderStyle::RenderStyle(const RenderStyle& other) = default;
RenderStyle& RenderStyle::operator=(const RenderStyle& other) = default;
RenderStyle::~RenderStyle() = default;

// No marker goes with the id or the label: before SetId the caller gets the default-constructed
// string, with nothing to say that it was not set.
UTF8String RenderStyle::Id() const { return id_; }
UTF16String RenderStyle::Label() const { return label_; }

IsValueSpecifiedEnum RenderStyle::DiffuseColor(Color& color) const {
  return AnswerIfSpecified(diffuseColorSpecified_, diffuseColor_, color);
}
IsValueSpecifiedEnum RenderStyle::DiffuseTexture(UTF8String& textureId) const {
  return AnswerIfSpecified(diffuseTextureSpecified_, diffuseTextureId_, textureId);
}
// Answers the factor alone. It is not multiplied into the color that DiffuseColor returns, so a
// caller that wants the product must combine the two itself.
IsValueSpecifiedEnum RenderStyle::DiffuseFactor(double& factor) const {
  return AnswerIfSpecified(diffuseFactorSpecified_, diffuseFactor_, factor);
}
IsValueSpecifiedEnum RenderStyle::AmbientColor(Color& color) const {
  return AnswerIfSpecified(ambientColorSpecified_, ambientColor_, color);
}
IsValueSpecifiedEnum RenderStyle::AmbientTexture(UTF8String& textureId) const {
  return AnswerIfSpecified(ambientTextureSpecified_, ambientTextureId_, textureId);
}
IsValueSpecifiedEnum RenderStyle::AmbientFactor(double& factor) const {
  return AnswerIfSpecified(ambientFactorSpecified_, ambientFactor_, factor);
}
IsValueSpecifiedEnum RenderStyle::EmissionColor(Color& color) const {
  return AnswerIfSpecified(emissionColorSpecified_, emissionColor_, color);
}
IsValueSpecifiedEnum RenderStyle::EmissionTexture(UTF8String& textureId) const {
  return AnswerIfSpecified(emissionTextureSpecified_, emissionTextureId_, textureId);
}
IsValueSpecifiedEnum RenderStyle::EmissionFactor(double& factor) const {
  return AnswerIfSpecified(emissionFactorSpecified_, emissionFactor_, factor);
}
IsValueSpecifiedEnum RenderStyle::SpecularColor(Color& color) const {
  return AnswerIfSpecified(specularColorSpecified_, specularColor_, color);
}
IsValueSpecifiedEnum RenderStyle::SpecularTexture(UTF8String& textureId) const {
  return AnswerIfSpecified(specularTextureSpecified_, specularTextureId_, textureId);
}
IsValueSpecifiedEnum RenderStyle::SpecularFactor(double& factor) const {
  return AnswerIfSpecified(specularFactorSpecified_, specularFactor_, factor);
}
IsValueSpecifiedEnum RenderStyle::Shininess(double& shininess) const {
  return AnswerIfSpecified(shininessSpecified_, shininess_, shininess);
}
IsValueSpecifiedEnum RenderStyle::Reflection(double& reflection) const {
  return AnswerIfSpecified(reflectionSpecified_, reflection_, reflection);
}
// This overload and the numeric one have separate markers, so a style may answer both, one or
// neither; the type of the argument picks which is asked.
IsValueSpecifiedEnum RenderStyle::Transparency(Color& color) const {
  return AnswerIfSpecified(transparencyColorSpecified_, transparencyColor_, color);
}
IsValueSpecifiedEnum RenderStyle::Transparency(double& transparency) const {
  return AnswerIfSpecified(transparencyNumberSpecified_, transparencyNumber_, transparency);
}
// The answer is a texture id, not a texture: the style holds no pointer to one, so looking it up
// is left to the caller.
IsValueSpecifiedEnum RenderStyle::BumpMap(UTF8String& textureId) const {
  return AnswerIfSpecified(bumpMapSpecified_, bumpMapTextureId_, textureId);
}
IsValueSpecifiedEnum RenderStyle::CutoutTexture(UTF8String& textureId) const {
  return AnswerIfSpecified(cutoutTextureSpecified_, cutoutTextureId_, textureId);
}

void RenderStyle::SetDiffuseColor(const Color& color) {
  diffuseColor_ = color;
  diffuseColorSpecified_ = kValueSpecified;
}
// An empty id raises the marker as well, so DiffuseTexture then answers kValueSpecified with an
// empty string; the other texture setters work the same way.
void RenderStyle::SetDiffuseTexture(const UTF8String& textureId) {
  diffuseTextureId_ = textureId;
  diffuseTextureSpecified_ = kValueSpecified;
}
// Stored as given, with no range check: 1.5 comes back as 1.5. The reference is read during the
// call and not kept.
void RenderStyle::SetDiffuseFactor(const double& factor) {
  diffuseFactor_ = factor;
  diffuseFactorSpecified_ = kValueSpecified;
}
void RenderStyle::SetAmbientColor(const Color& color) {
  ambientColor_ = color;
  ambientColorSpecified_ = kValueSpecified;
}
void RenderStyle::SetAmbientTexture(const UTF8String& textureId) {
  ambientTextureId_ = textureId;
  ambientTextureSpecified_ = kValueSpecified;
}
void RenderStyle::SetAmbientFactor(const double& factor) {
  ambientFactor_ = factor;
  ambientFactorSpecified_ = kValueSpecified;
}
void RenderStyle::SetEmissionColor(const Color& color) {
  emissionColor_ = color;
  emissionColorSpecified_ = kValueSpecified;
}
void RenderStyle::SetEmissionTexture(const UTF8String& textureId) {
  emissionTextureId_ = textureId;
  emissionTextureSpecified_ = kValueSpecified;
}
void RenderStyle::SetEmissionFactor(const double& factor) {
  emissionFactor_ = factor;
  emissionFactorSpecified_ = kValueSpecified;
}
void RenderStyle::SetSpecularColor(const Color& color) {
  specularColor_ = color;
  specularColorSpecified_ = kValueSpecified;
}
void RenderStyle::SetSpecularTexture(const UTF8String& textureId) {
  specularTextureId_ = textureId;
  specularTextureSpecified_ = kValueSpecified;
}
void RenderStyle::SetSpecularFactor(const double& factor) {
  specularFactor_ = factor;
  specularFactorSpecified_ = kValueSpecified;
}
// Setting 0.0 counts as specified, unlike the 0.0 of a fresh style, which Shininess does not hand
// out.
void RenderStyle::SetShininess(const double& shininess) {
  shininess_ = shininess;
  shininessSpecified_ = kValueSpecified;
}
void RenderStyle::SetReflection(const double& reflection) {
  reflection_ = reflection;
  reflectionSpecified_ = kValueSpecified;
}
// Leaves the number alone: after SetTransparency(0.25) and then a call with a color, both
// Transparency getters answer kValueSpecified, the numeric one still with 0.25.
void RenderStyle::SetTransparency(const Color& color) {
  transparencyColor_ = color;
  transparencyColorSpecified_ = kValueSpecified;
}
void RenderStyle::SetTransparency(const double& transparency) {
  transparencyNumber_ = transparency;
  transparencyNumberSpecified_ = kValueSpecified;
}
void RenderStyle::SetBumpMap(const UTF8String& textureId) {
  bumpMapTextureId_ = textureId;
  bumpMapSpecified_ = kValueSpecified;
}
void RenderStyle::SetCutoutTexture(const UTF8String& textureId) {
  cutoutTextureId_ = textureId;
  cutoutTextureSpecified_ = kValueSpecified;
}
void RenderStyle::SetId(const UTF8String& id) { id_ = id; }
void RenderStyle::SetLabel(const UTF16String& label) { label_ = label; }

}  // namespace Norva
