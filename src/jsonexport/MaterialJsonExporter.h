// The export context of one material JSON export.
//
// AddUserAsset writes an asset instance as a numbered material object, and
// every instance connected to it, directly or further down, as materials of
// their own; BuildDocument then puts them into the document in the order of
// their ids. Ids are the decimal text of a counter, given in depth-first
// pre-order of the connection graph, so the root is "0". An instance reached
// again (shared by two properties, or through a cycle back to itself) keeps
// its first id.
//
// Each material is written as text as soon as it is met (JsonTextWriter.h),
// straight into the texts of the export (MaterialTexts.h), where a connected
// material's text interrupts the one that connects to it; BuildDocument
// copies each piece once into the document. An export so makes about one
// allocation per 32 KiB of text instead of one per value.
//
// The instances given to AddUserAsset must outlive the context. The context
// holds the references that the asset API hands out for connected instances
// until it ends, so that no instance it numbered can go away (and its address
// be reused by another) during the export. Made and used by one thread within
// one export call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <string>
#include <unordered_map>
#include <vector>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "corvane/platform/assets/AssetApi.h"
#include "jsonexport/FileRecordTable.h"
#include "assetapi/PropertyTypes.h"
#include "jsonexport/JsonTextWriter.h"
#include "jsonexport/MaterialTexts.h"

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

  // Writes the material object of instance (non-null) as the next value of
  // material. False, writing nothing, when there is no manager, no asset
  // definition, or the manager does not know the asset's library.
  bool WriteMaterial(const IAssetInstance* instance, MaterialTextWriter& material);

  // Writes "connections" as the next member when the property reports
  // connected instances, writing each through WriteAsset.
  void WriteConnections(const IProperty& property, MaterialTextWriter& entry);

  // The document: "version", "userassets" and "materials" in ascending order
  // of the ids as strings, in the document's text form, with the file
  // records in ascending order of the path as written. The context forgets
  // its materials.
  Document BuildDocument();

  // The transparency rule. False for null, for an instance without schema
  // definition and for one that is not a material appearance.
  static bool IsMaterialAppearance(const IAssetInstance* instance);
  static bool IsTransparentMaterial(const IAssetInstance* instance);
  // The verdict for a material appearance (non-null) of the schema named.
  static bool IsTransparentOfSchema(const IAssetInstance* instance, const std::string& schemaName);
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
  // An exported property and the row of its type in kPropertyTypes.
  struct SectionEntry {
    std::size_t row;
    IProperty* property;
  };
  using SectionLists = std::vector<SectionEntry>;
  void WriteProperties(const IAssetInstance* instance, MaterialTextWriter& properties);
  void WriteValues(IProperty& property, int typeCode, MaterialTextWriter& entry);

  // Holds an instance from the moment its number is taken, so that a cycle
  // back to it names that number instead of writing it again; a material
  // that then fails is taken out again. Its nodes come from one arena that
  // ends with the context, not an allocation each.
  std::pmr::monotonic_buffer_resource materialIdNodes;
  std::pmr::unordered_map<const IAssetInstance*, std::int32_t> materialIds{&materialIdNodes};
  // The text of every material, by number (none for a number whose material
  // failed). BuildDocument puts them in id order.
  MaterialTexts texts;
  std::int32_t nextMaterialId = 0;
  FileRecordTable fileRecords;
  std::vector<PlatformUTF8String> userAssets;
  // The references handed out by getConnectedInstance, released at the end.
  std::vector<ConstInstancePtr> connectedInstances;
  // The buffers of the walk, one per depth: the exported properties of each
  // material being written in the iterator's order, each with its section.
  // A deque, so that going deeper leaves the buffers of the materials still
  // open where they are.
  std::deque<SectionLists> openSections;
  std::size_t sectionDepth = 0;
  // Reused for each text read from the asset API and written at once, and
  // for the schema name of the material being written.
  PlatformUTF8String scratch;
  PlatformUTF8String schemaScratch;
};

}  // namespace Norva
