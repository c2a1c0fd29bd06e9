// The export context of one material JSON export.
//
// AddUserAsset writes an asset instance as a numbered material object, and
// every instance connected to it, directly or further down, as materials of
// their own; BuildDocument then links them into the document and prints it.
// Ids are the decimal text of a counter, given in depth-first pre-order of the
// connection graph, so the root is "0". An instance reached again (shared by
// two properties, or through a cycle back to itself) keeps its first id.
//
// The instances given to AddUserAsset must outlive the context. The context
// holds the references that the asset API hands out for connected instances
// until it ends, so that no instance it numbered can go away (and its address
// be reused by another) during the export. Made and used by one thread within
// one export call.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "corvane/platform/assets/AssetApi.h"
#include "jsonexport/FileRecordTable.h"
#include "jsonexport/JsonTree.h"

namespace Norva {

class MaterialJsonExporter {
 public:
  using IAssetInstance = corvane::platform::assets::IAssetInstance;
  using IProperty = corvane::platform::assets::IProperty;

  struct Document {
    // The document in its fixed text form, UTF-8.
    std::string text;
    // The files it names, in ascending order of the path as written.
    std::vector<FileRecord> files;
  };

  MaterialJsonExporter();
  ~MaterialJsonExporter();
  MaterialJsonExporter(const MaterialJsonExporter&) = delete;
  MaterialJsonExporter& operator=(const MaterialJsonExporter&) = delete;

  // WriteAsset, then lists the id (even an empty one) under "userassets".
  PlatformUTF8String AddUserAsset(const IAssetInstance* instance);

  // The material id of instance, writing its material (and those connected
  // to it) when first met. Empty for null or for a material that cannot be
  // written; the latter still uses up its number.
  PlatformUTF8String WriteAsset(const IAssetInstance* instance);

  // Fills the empty object with the material of instance (non-null). False,
  // leaving the object without members, when there is no manager, no asset
  // definition, or the manager does not know the asset's library.
  bool WriteMaterial(const IAssetInstance* instance, cJSON* object);

  // Adds "connections" to entry when the property reports connected
  // instances, writing each through WriteAsset.
  void WriteConnections(const IProperty& property, cJSON* entry);

  // The whole tree: "version", "userassets" and "materials" in ascending
  // order of the ids as strings. The material objects move into it and the
  // context forgets its materials. The caller owns the tree.
  JsonPtr BuildDocumentTree();

  // BuildDocumentTree printed in the document's text form, with the file
  // records in ascending order of the path as written.
  Document BuildDocument();

  // The transparency rule. False for null, for an instance without schema
  // definition and for one that is not a material appearance.
  static bool IsMaterialAppearance(const IAssetInstance* instance);
  static bool IsTransparentMaterial(const IAssetInstance* instance);
  // -1.0 for null or a property that is not a scalar, 0.0 when the property
  // is missing, otherwise the scalar at index 0.
  static double FirstScalarValue(const IAssetInstance* instance, const PlatformUTF8String& name);
  // True when the selected entry (for value index 0) of the choice list is
  // named entryName; false when anything on the way is missing.
  static bool IsChoiceSelected(const IAssetInstance* instance, const PlatformUTF8String& name,
                               const PlatformUTF8String& entryName);
  // True when the property has an instance at connection index 0.
  static bool HasConnectedAsset(const IAssetInstance* instance, const PlatformUTF8String& name);

 private:
  void WriteProperties(const IAssetInstance* instance, cJSON* properties);
  void WriteValues(IProperty& property, int typeCode, cJSON* entry);

  // Holds an instance from the moment its number is taken, so that a cycle
  // back to it names that number instead of writing it again; a material
  // that then fails is taken out again.
  std::map<const IAssetInstance*, PlatformUTF8String> materialIds;
  std::map<PlatformUTF8String, JsonPtr> materialObjects;
  std::int32_t nextMaterialId = 0;
  FileRecordTable fileRecords;
  std::vector<PlatformUTF8String> userAssets;
  // The references handed out by getConnectedInstance, released at the end.
  std::vector<ConstInstancePtr> connectedInstances;
};

}  // namespace Norva
