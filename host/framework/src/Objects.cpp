// Base implementations of the framework object interfaces: every query
// answers "not specified" and writes nothing.

#include <cstring>

#include "norvacore/IMaterialTexture.h"
#include "norvacore/IObject.h"
#include "norvacore/IRenderStyle.h"
#include "norvacore/IVelmarRenderStyle.h"

namespace Norva {

ExtensionDataContent::ExtensionDataContent() = default;
ExtensionDataContent::~ExtensionDataContent() = default;

ObjectVisitor::~ObjectVisitor() = default;
// Both overloads do nothing instead of being pure, so a visitor overrides just the kind it cares
// about. Overriding one hides the other for calls made through the derived type; calls through
// ObjectVisitor still reach both.
void ObjectVisitor::Visit(IRenderStyle*) {}
void ObjectVisitor::Visit(IMaterialTexture*) {}

IObject::IObject() = default;
// IObject has no data members, so copying at this level transfers nothing; the state to copy
// belongs to derived classes.
IObject::IObject(const IObject&) = default;
IObject& IObject::operator=(const IObject&) = default;
// Virtual, so deleting through an IObject pointer runs the derived destructor first.
IObject::~IObject() = default;
// The cautious default: a derived class has to override this before callers may take it as
// thread-safe.
bool IObject::IsThreadSafe() const { return false; }
// The content argument is left as the caller passed it, so the answer has to be checked before the
// content is used.
IsValueSpecifiedEnum IObject::ExtensionDataByTypeId(const UTF8String&, ExtensionDataContent&) const {
  return kValueNotSpecified;
}
IsValueSpecifiedEnum IObject::ExtensionDataChangeKeyByTypeId(const UTF8String&, SnapshotVersionEnum,
                                                             UTF8String&) const {
  return kValueNotSpecified;
}
// Unlike the neighbouring queries this one is not const. An override that adds const would declare
// a separate method, and calls through IObject would still end here.
IsValueSpecifiedEnum IObject::ChangeKey(SnapshotVersionEnum, UTF8String&) { return kValueNotSpecified; }
IsValueSpecifiedEnum IObject::VersionPersistentId(UTF8String&) const { return kValueNotSpecified; }

IRenderStyle::IRenderStyle() = default;
IRenderStyle::IRenderStyle(const IRenderStyle&) = default;
IRenderStyle& IRenderStyle::operator=(const IRenderStyle&) = default;
IRenderStyle::~IRenderStyle() = default;
// Here this is an IRenderStyle pointer, which is what selects the matching Visit overload. The
// body therefore has to be repeated in each visitable interface and cannot move up to IObject, for
// which no overload exists. A class that inherits this body, as IVelmarRenderStyle does, also
// arrives at the visitor as a plain IRenderStyle. A null visitor is ignored.
void IRenderStyle::AcceptVisitor(ObjectVisitor* visitor) {
  if (visitor) visitor->Visit(this);
}
// From here on each getter leaves its argument alone, so a value set beforehand survives: a caller
// that puts 1.0 in factor and calls DiffuseFactor still has 1.0 afterwards. An override must match
// the argument type and the const exactly, or this default keeps answering.
IsValueSpecifiedEnum IRenderStyle::DiffuseColor(Color&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::DiffuseTexture(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::DiffuseFactor(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::AmbientColor(Color&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::AmbientTexture(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::AmbientFactor(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::EmissionColor(Color&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::EmissionTexture(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::EmissionFactor(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::SpecularColor(Color&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::SpecularTexture(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::SpecularFactor(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::Shininess(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::ShaderType(ShadingModelType&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::Reflection(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::Eccentricity(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::Rolloff(double&) const { return kValueNotSpecified; }
// The two Transparency overloads are told apart by the type of the out argument alone. A derived
// class that overrides one hides the other for calls through its own type.
IsValueSpecifiedEnum IRenderStyle::Transparency(Color&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::Transparency(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::BumpMap(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::CutoutTexture(UTF8String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::PointStyleMarker(PointStyleMarkerTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::PointStyleMarkerSize(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::CurveStyleFont(CurveStyleFontTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::CurveStyleWidth(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IRenderStyle::CurveStyleFillArea(CurveStyleFillTypeEnum&) const { return kValueNotSpecified; }

IMaterialTexture::IMaterialTexture() = default;
IMaterialTexture::IMaterialTexture(const IMaterialTexture&) = default;
IMaterialTexture& IMaterialTexture::operator=(const IMaterialTexture&) = default;
IMaterialTexture::~IMaterialTexture() = default;
// Same text as in IRenderStyle, but this now has another static type, so the texture overload of
// Visit is chosen.
void IMaterialTexture::AcceptVisitor(ObjectVisitor* visitor) {
  if (visitor) visitor->Visit(this);
}
IsValueSpecifiedEnum IMaterialTexture::TextureType(MaterialTextureTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureFileReference(UTF16String&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::EmbeddedTextureImageSize(int&) const { return kValueNotSpecified; }
// Neither argument is looked at, so the buffer keeps its contents whatever size is passed.
IsValueSpecifiedEnum IMaterialTexture::EmbeddedTextureImage(int, char*) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureImageType(ImageTypeEnum&) const { return kValueNotSpecified; }
// One answer covers both numbers: an override has to supply width and height together or neither.
IsValueSpecifiedEnum IMaterialTexture::TextureImageDimensions(int&, int&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureCenter(double&, double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureOffset(double&, double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureScale(double&, double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::TextureSizeForScale(double&, double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::RotateAngle(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::ProjectionType(ProjectionTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::ProcedureU(ProcedureTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::RepeatU(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::ProcedureV(ProcedureTypeEnum&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::RepeatV(double&) const { return kValueNotSpecified; }
IsValueSpecifiedEnum IMaterialTexture::ProceduralName(UTF8String&) const { return kValueNotSpecified; }

// Both members are plain types that would otherwise start with indeterminate values; the null
// pointer lets the destructor run on a record that was never filled.
VelmarSerializedAsset::VelmarSerializedAsset() : byteCount(0), bytes(nullptr) {}
// A deep copy, because sharing the pointer would make two destructors delete the same array. The
// pointer starts null and stays so when there is nothing to copy.
VelmarSerializedAsset::VelmarSerializedAsset(const VelmarSerializedAsset& other)
    : assetId(other.assetId), byteCount(other.byteCount), bytes(nullptr) {
  if (other.bytes && other.byteCount > 0) {
    // A source with byteCount 3 gets a new array of 3 bytes here, independent of the original from
    // then on.
    bytes = new unsigned char[other.byteCount];
    std::memcpy(bytes, other.bytes, other.byteCount);
  }
}
VelmarSerializedAsset& VelmarSerializedAsset::operator=(const VelmarSerializedAsset& other) {
  // Assigning a record to itself needs no work, so the allocation and copy are skipped.
  if (this == &other) return *this;
  // The new array is built before the old one is released: if the allocation throws, this record
  // still has its id, count and bytes.
  unsigned char* copy = nullptr;
  if (other.bytes && other.byteCount > 0) {
    copy = new unsigned char[other.byteCount];
    std::memcpy(copy, other.bytes, other.byteCount);
  }
  // The old array goes only now that its replacement is complete; deleting null is allowed, so a
  // record without bytes needs no special case.
  delete[] bytes;
  assetId = other.assetId;
  byteCount = other.byteCount;
  bytes = copy;
  return *this;
}
// Must stay the array form, to match the array new used in the copy operations.
VelmarSerializedAsset::~VelmarSerializedAsset() { delete[] bytes; }

IVelmarRenderStyle::IVelmarRenderStyle() = default;
// This level adds no data of its own, so there is no serialized asset to copy here; a derived
// class that holds one decides how it is copied.
IVelmarRenderStyle::IVelmarRenderStyle(const IVelmarRenderStyle&) = default;
IVelmarRenderStyle& IVelmarRenderStyle::operator=(const IVelmarRenderStyle&) = default;
IVelmarRenderStyle::~IVelmarRenderStyle() = default;

}  // namespace Norva
