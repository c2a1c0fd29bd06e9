// A framework render style answered from a live material asset instance.
//
// VelmarRenderStyle wraps a Generic material instance and answers the
// framework's render-style questions (diffuse and ambient colour, factors,
// shininess, reflection, transparency, the asset's ids) by reading the
// instance's generic properties at the moment of asking; nothing but the
// serialized form is cached. The serialized form is written once, on the
// first SerializedAsset() call, and kept until the style ends or is assigned.
//
// Lifetime: the instance is borrowed. It must outlive the style, which never
// releases it; several styles (copies) may answer from the same instance.
// The serialized record is the style's own, freed when the style ends or is
// assigned.
//
// Threads: no locks. The getters read the instance through its editable
// access forms, so neither the instance nor the style may be changed by
// another thread during a call; the first SerializedAsset() call fills the
// cache and must not race with any other call on the same style.
#pragma once

#include <memory>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norvacore/Color.h"
#include "norvacore/Enums.h"
#include "norvacore/IVelmarRenderStyle.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_API VelmarRenderStyle : public IVelmarRenderStyle {
 public:
  // Stores the instance pointer (may be null) and copies the identifier,
  // label and library id. Nothing is asked of the instance.
  VelmarRenderStyle(corvane::platform::assets::IAssetInstance* instance, const UTF8String& id,
                    const UTF16String& label, const UTF16String& libraryId);
  // The copy answers from the same instance with the same identifier, label
  // and library id, and holds its own copy of the source's serialized form
  // when the source has one.
  VelmarRenderStyle(const VelmarRenderStyle& other);
  // Takes the source's instance, identifier, label and library id, and a copy
  // of its serialized form (or none); the target's own form is dropped.
  VelmarRenderStyle& operator=(const VelmarRenderStyle& other);
  ~VelmarRenderStyle() override;

  // The identifier and label given at construction.
  UTF8String Id() const override;
  UTF16String Label() const override;

  // Colours are the mean of the entries of a colour property, numbers the mean
  // of the entries of a scalar property, as stored (no unit conversion).
  // Colour getters write only when they answer 1. Number getters with an
  // instance set the out number to 0.0 first, so it reads 0.0 after an answer
  // of 0; without an instance they leave it untouched.
  IsValueSpecifiedEnum DiffuseColor(Color& color) const override;        // "generic_diffuse"
  IsValueSpecifiedEnum DiffuseFactor(double& factor) const override;     // "generic_diffuse_image_fade"
  IsValueSpecifiedEnum AmbientColor(Color& color) const override;        // "generic_self_illum_filter_map"
  IsValueSpecifiedEnum AmbientFactor(double& factor) const override;     // "generic_self_illum_luminance"
  IsValueSpecifiedEnum Shininess(double& shininess) const override;      // "generic_glossiness"
  IsValueSpecifiedEnum Reflection(double& reflection) const override;    // "generic_reflectivity_at_0deg"
  using IRenderStyle::Transparency;
  IsValueSpecifiedEnum Transparency(double& transparency) const override;  // "generic_transparency"

  // The instance written with packed files, made on the first call and the
  // same record on every later one, also after the instance has changed or
  // when writing failed (the record then holds what the writer left, possibly
  // nothing). Null when the style has no instance. The style owns the record
  // until it ends or is assigned. Borrowed; do not release.
  const VelmarSerializedAsset* SerializedAsset() const override;
  // The library id given at construction; 0 when it is empty or the style
  // has no instance.
  IsValueSpecifiedEnum VelmarLibraryId(UTF16String& libraryId) override;
  // The id of the instance's asset definition; 0 when the style has no
  // instance, the instance no definition or the id is empty.
  IsValueSpecifiedEnum AssetDefinitionId(UTF16String& definitionId) override;
  // The instance's version GUID; 0 when the style has no instance or the
  // instance has no GUID.
  IsValueSpecifiedEnum AssetInstanceVersionGUID(UTF16String& guid) override;
  // Always 0; the out colour is left untouched.
  IsValueSpecifiedEnum BestFitDiffuseColor(Color& color) override;

 private:
  corvane::platform::assets::IAssetInstance* instance_;  // borrowed; may be null
  mutable std::unique_ptr<VelmarSerializedAsset> serializedAsset_;  // null until first asked
  UTF8String id_;
  UTF16String label_;
  UTF16String libraryId_;
};

}  // namespace Norva
