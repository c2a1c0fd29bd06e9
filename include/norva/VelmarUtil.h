// Static helpers over the asset API.
//
// VelmarContentUtil sets where the system library content lies. VelmarUtil
// makes new asset instances from the system library, reads and writes one
// named property of an instance with a type test first, reads and makes
// texture connections, and exports a render style with its whole material as
// a JSON document.
//
// Failure is answered by false or null, never thrown; only allocation failures
// and exceptions of the host libraries pass through.
//
// Lifetime: instances handed out are new references that the caller releases
// with `release()`. The system library is opened on first use and kept until
// the plug-in library is unloaded; it, properties and values are borrowed.
//
// Threads: calls on distinct instances may run on any threads at once,
// first calls included: the system library is looked up once, under a lock,
// by whichever call comes first. An instance must not be changed by one
// thread while another uses it.
#pragma once

#include <vector>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norva/FileReference.h"
#include "norvacore/Color.h"
#include "norvacore/Enums.h"
#include "norvacore/IRenderStyle.h"
#include "norvacore/Strings.h"

namespace Norva {

class NORVA_API VelmarContentUtil {
 public:
  // Hands path, as it stands, to the asset API as its system library
  // directory (empty: the built-in content). The manager's settings learn
  // the directory only once, when the system library is first used; a call
  // after that reaches the asset API but not them.
  static void SetVelmarContentPath(const UTF8String& path);

  VelmarContentUtil& operator=(const VelmarContentUtil&) = default;
  VelmarContentUtil& operator=(VelmarContentUtil&&) = default;
};

class NORVA_API VelmarUtil {
 public:
  using IAssetInstance = corvane::platform::assets::IAssetInstance;
  using IAssetLibrary = corvane::platform::assets::IAssetLibrary;
  using PlatformUTF8String = corvane::platform::core::string::UTF8String;
  using PlatformWideString = corvane::platform::core::string::WideString;

  // A new instance of the system library's asset `assetId` ("Generic",
  // "UnifiedBitmap"); null when there is no system library or it holds no
  // such asset. The caller releases it with `release()`.
  static IAssetInstance* GetAssetInstance(const PlatformUTF8String& assetId);
  // A new reference to the instance's generic (render appearance) instance,
  // which for a material is the instance itself; null for a null instance or
  // one without appearance. The caller releases it with `release()`.
  static IAssetInstance* GetGenericInstance(const IAssetInstance* instance);
  // The system asset library (the manager's last library of type 8, else its
  // last library), opened on first use and the same on every later call;
  // null when none can be opened, and the next call tries again. Borrowed;
  // do not release (nor close it).
  static const IAssetLibrary* LoadSystemAssetLibrary();

  // The property functions below look the name up once and answer false,
  // with their out argument untouched (GetConnectInstance excepted), for a
  // null instance, an empty name, a missing property, a type code they do not
  // accept or a value without the view they need. The setters change the
  // instance's values although they take it as a pointer to const.

  // True when something is connected to the property; out is then the first
  // connected instance, a new reference. out is written as soon as the
  // property exists, to null (answer false) when nothing is connected.
  // The caller releases it with `release()`.
  static bool GetConnectInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out);
  // True when the first instance connected to the property has the schema
  // "UnifiedBitmapSchema": out is then that instance, a new reference. out is
  // written only on success; an instance of another schema is released here.
  // The caller releases it with `release()`.
  static bool GetTextureInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out);
  // Entry 0 of a text, further-text, URI or UUID property whose value can be
  // read as text, converted from UTF-8; false when it has no entry 0.
  static bool GetDiffuseTextureFile(const IAssetInstance* instance, const PlatformUTF8String& name,
                                    UTF16String& text);
  // The framework unit of a scalar property; a unit code without a framework
  // value gives kUnitNone (0) and still answers true.
  static bool GetPropertyUnit(const IAssetInstance* instance, const PlatformUTF8String& name, UnitTypeEnum& unit);
  // Entry 0 of a scalar property; false when it has no entry 0.
  static bool GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double& value);
  // Entry 0 of a URI or text property (UUID and further text are refused);
  // false when it has no entry 0.
  static bool GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, UTF16String& text);
  // Writes the colour's fractions into entry 0 of a colour property; the
  // answer is the value's own (false when it refuses them).
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, const Color& color);
  // Writes text into entry 0 of a text, further-text, URI or UUID property;
  // the answer is the value's own.
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name,
                               const UTF16String& text);
  // Writes the number into entry 0 of a scalar property. Only when the range
  // refuses it is it moved to the limit it lies beyond (a NaN to the
  // minimum, when there is one); the answer is the value's own.
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double value);
  // Connects texture to the property (found in its editable form), marks the
  // property connected and commits the instance; true then. False for a null
  // instance or texture, a missing property or a refused connection, with
  // nothing marked or committed. The property takes its own reference;
  // texture stays the caller's.
  static bool SetConnectedTextureAsset(IAssetInstance* instance, const UTF8String& name, IAssetInstance* texture);

  // Converts the style into a new Generic material (with the textures that
  // the map gives), writes it with every instance connected to it as a JSON
  // document into json and appends to files one FileReference per distinct
  // path the document names, in ascending order of the path. The material is
  // released before the call returns. False, with json and files untouched,
  // when an argument is null or the material cannot be made or written.
  static bool RenderStyleWithMaterialToJSON(const IRenderStyle* renderStyle,
                                            const IMaterialTextureIdToIAssetInstanceMap* textureMap,
                                            UTF8String& json, std::vector<FileReference>& files);

  // Writes the material instance, with every instance connected to it, as
  // the same JSON document that RenderStyleWithMaterialToJSON writes for a
  // converted style, into json, and appends to files one FileReference per
  // distinct path the document names, in ascending order of the path. False,
  // with json and files untouched, when material is null or its own material
  // cannot be written (among others when the asset library manager does not
  // have the instance's library open). The instance stays the caller's.
  static bool MaterialToJSON(const IAssetInstance* material, UTF8String& json, std::vector<FileReference>& files);

  VelmarUtil& operator=(const VelmarUtil&) = default;
  VelmarUtil& operator=(VelmarUtil&&) = default;
};

}  // namespace Norva
