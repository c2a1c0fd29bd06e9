// The exported entry of the material JSON export.

#include <utility>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/CommonToVelmar.h"
#include "norva/VelmarUtil.h"

namespace Norva {

bool VelmarUtil::RenderStyleWithMaterialToJSON(const IRenderStyle* renderStyle,
                                               const IMaterialTextureIdToIAssetInstanceMap* textureMap,
                                               UTF8String& json, std::vector<FileReference>& files) {
  if (renderStyle == nullptr || textureMap == nullptr) return false;
  InstancePtr material(CommonToVelmar::ConvertRenderStyleToAssetInstance(renderStyle, textureMap));
  if (!material) return false;

  MaterialJsonExporter exporter;
  // The root is never null here, so an empty id means that its material
  // could not be written: a document without it would describe nothing, and
  // is not reported as success.
  if (exporter.AddUserAsset(material.get()).isEmpty()) return false;
  MaterialJsonExporter::Document document = exporter.BuildDocument();
  material.reset();

  // The new entries and the text are made before either output changes.
  std::vector<FileReference> newFiles;
  newFiles.reserve(document.files.size());
  for (const FileRecord& record : document.files) {
    newFiles.emplace_back(FromPlatformText(record.fullPath), FromPlatformText(record.uri), record.isAbsolute);
  }
  UTF8String text(document.text);
  files.reserve(files.size() + newFiles.size());

  json = text;
  for (FileReference& file : newFiles) files.push_back(std::move(file));
  return true;
}

}  // namespace Norva
