// The exported export of a material instance that already exists; the
// render-style route converts its style first and then comes here.

#include <string>
#include <utility>

#include "assetapi/PlatformText.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/VelmarUtil.h"

namespace Norva {

bool VelmarUtil::MaterialToJSON(const IAssetInstance* material, UTF8String& json, std::vector<FileReference>& files) {
  if (material == nullptr) return false;
  MaterialJsonExporter exporter;
  // The root is never null here, so an empty id means that its material
  // could not be written: a document without it would describe nothing, and
  // is not reported as success.
  if (exporter.AddUserAsset(material).isEmpty()) return false;
  MaterialJsonExporter::Document document = exporter.BuildDocument();

  // The new entries and the text are made before either output changes.
  std::vector<FileReference> newFiles;
  newFiles.reserve(document.files.size());
  for (const FileRecord& record : document.files) {
    newFiles.emplace_back(UTF8String(record.fullPath), UTF8String(record.uri), record.isAbsolute);
  }
  // The one copy of the text that the caller's string needs; it moves in.
  UTF8String text(document.text.data(), document.text.size());
  std::string().swap(document.text);
  files.reserve(files.size() + newFiles.size());

  json = std::move(text);
  for (FileReference& file : newFiles) files.push_back(std::move(file));
  return true;
}

}  // namespace Norva
