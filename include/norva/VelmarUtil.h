// Static helpers over the asset API.
//
// VelmarContentUtil sets where the system library content lies. VelmarUtil
// makes new asset instances from the system library, reads and writes one
// named property of an instance with a type test first, reads and makes
// texture connections, and exports a render style with its whole material as
// a JSON document.
//
// Failure is answered by false or null, never thrown. Instances handed out new
// belong to the caller, who ends them with release(); properties and values
// are borrowed. No function takes a lock; an instance must not be changed by
// two threads at once, and the first calls must not race (the system library
// is looked up once, on first use).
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
  // Hands the directory to the asset API as its system library directory.
  // The manager's settings received their directory on first use already;
  // this does not reach them.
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
  // "UnifiedBitmap"), or null. The caller releases it with release().
  static IAssetInstance* GetAssetInstance(const PlatformUTF8String& assetId);
  // The instance's generic (appearance) instance, or null. The caller
  // releases it with release().
  static IAssetInstance* GetGenericInstance(const IAssetInstance* instance);
  // The system asset library, or null; the same library on every call once
  // it was opened. Borrowed; do not release (nor close it).
  static const IAssetLibrary* LoadSystemAssetLibrary();

  // The property functions below look the name up once and answer false,
  // with their out argument untouched (GetConnectInstance excepted), for a
  // null instance, an empty name, a missing property, a type code they do not
  // accept or a value without the view they need. The setters change the
  // instance's values although they take it as a pointer to const.

  // The first instance connected to the property. out is set as soon as the
  // property exists (to null when nothing is connected). The caller releases
  // a non-null out with release().
  static bool GetConnectInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out);
  // Like GetConnectInstance, but only for a connected UnifiedBitmap texture;
  // out is written only on success. The caller releases it with release().
  static bool GetTextureInstance(const IAssetInstance* instance, PlatformWideString name, IAssetInstance*& out);
  // Entry 0 of a text, UUID, URI or further-text property whose value can be
  // read as text; false when it has no entry 0.
  static bool GetDiffuseTextureFile(const IAssetInstance* instance, const PlatformUTF8String& name,
                                    UTF16String& text);
  // The unit of a scalar property (0 for a unit without a framework value).
  static bool GetPropertyUnit(const IAssetInstance* instance, const PlatformUTF8String& name, UnitTypeEnum& unit);
  // Entry 0 of a scalar property.
  static bool GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double& value);
  // Entry 0 of a URI or text property; false when it has no entry 0.
  static bool GetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, UTF16String& text);
  // Entry 0 of a colour property; the answer is the value's own.
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, const Color& color);
  // Entry 0 of a text, UUID, URI or further-text property; the value's answer.
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name,
                               const UTF16String& text);
  // Entry 0 of a scalar property, brought into its range when the range
  // refuses the number; the value's answer.
  static bool SetPropertyValue(const IAssetInstance* instance, const PlatformUTF8String& name, double value);
  // Connects texture to the property, marks it connected and commits.
  static bool SetConnectedTextureAsset(IAssetInstance* instance, const UTF8String& name, IAssetInstance* texture);

  // Converts the style into a new Generic material (with the textures that
  // the map gives) and writes it, with every instance connected to it, as a
  // JSON document into json; appends one FileReference per file that the
  // document names to files. False, with json and files untouched, when an
  // argument is null or the material cannot be made or written.
  static bool RenderStyleWithMaterialToJSON(const IRenderStyle* renderStyle,
                                            const IMaterialTextureIdToIAssetInstanceMap* textureMap,
                                            UTF8String& json, std::vector<FileReference>& files);

  VelmarUtil& operator=(const VelmarUtil&) = default;
  VelmarUtil& operator=(VelmarUtil&&) = default;
};

}  // namespace Norva
