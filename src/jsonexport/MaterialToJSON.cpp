// The exported export of a material instance that already exists; the
// render-style route converts its style first and then comes here.

#include <string>
#include <utility>

#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "errors/ErrorRecord.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/VelmarUtil.h"

namespace Norva {

namespace {

// Why the exporter refused the root: it writes only materials whose library
// the manager knows, since the document names that library.
bool FailUnwritable(CallRecord& record, const corvane::platform::assets::IAssetInstance* material) {
  corvane::platform::assets::IAssetLibraryManager* manager = corvane::platform::assets::GetIAssetLibraryManager();
  if (manager == nullptr) return record.Fail(ErrorCode::kLibraryNotOpen, "no asset library manager is available");
  AssetDefinitionPtr definition(material->getAssetDefinition());
  if (!definition) return record.Fail(ErrorCode::kUnsupported, "the material has no asset definition");
  PlatformUTF8String library;
  definition->getLibraryId(library);
  if (manager->findLibrary(library) == nullptr) {
    return record.Fail(ErrorCode::kLibraryNotOpen,
                       "the material's library " + Quoted(library.string()) + " is not open");
  }
  return record.Fail(ErrorCode::kUnsupported, "the material cannot be written as a document");
}

}  // namespace

bool VelmarUtil::MaterialToJSON(const IAssetInstance* material, UTF8String& json, std::vector<FileReference>& files) {
  CallRecord record;
  if (material == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the material is null");
  MaterialJsonExporter exporter;
  // The root is never null here, so an empty id means that its material
  // could not be written: a document without it would describe nothing, and
  // is not reported as success.
  if (exporter.AddUserAsset(material).isEmpty()) return FailUnwritable(record, material);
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
