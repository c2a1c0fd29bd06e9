#include "jsonexport/FileRecordTable.h"

#include <utility>

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

namespace assets = corvane::platform::assets;

bool IsAbsoluteFilePath(const PlatformUTF8String& path) {
  // A colon anywhere marks a drive letter or a scheme; a leading slash or
  // backslash a rooted or network path.
  const std::string& text = path.string();
  if (text.find(':') != std::string::npos) return true;
  return !text.empty() && (text[0] == '/' || text[0] == '\\');
}

void FileRecordTable::AddFileRecord(PlatformUTF8String path) {
  if (records_.find(path) != records_.end()) return;

  FileRecord record;
  record.isAbsolute = IsAbsoluteFilePath(path);
  if (record.isAbsolute) {
    record.fullPath = path;
  } else if (assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager()) {
    if (const assets::ManagerSettings* settings = manager->getSettings()) {
      // The answer is not needed: a failed resolution leaves fullPath empty,
      // which is what the caller is told.
      settings->resolveFilePath(path, record.fullPath);
    }
  }
  record.uri = path;
  records_.emplace(std::move(path), std::move(record));
}

std::vector<FileRecord> FileRecordTable::SortedRecords() const {
  std::vector<FileRecord> sorted;
  sorted.reserve(records_.size());
  for (const auto& entry : records_) sorted.push_back(entry.second);
  return sorted;
}

}  // namespace Norva
