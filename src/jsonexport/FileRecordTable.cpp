#include "jsonexport/FileRecordTable.h"

#include <algorithm>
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
  if (records_.find(path.string()) != records_.end()) return;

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
  records_.emplace(path.string(), std::move(record));
}

std::vector<FileRecord> FileRecordTable::SortedRecords() const {
  std::vector<const FileRecord*> order;
  order.reserve(records_.size());
  for (const auto& entry : records_) order.push_back(&entry.second);
  // Bytewise, as the platform string orders.
  std::sort(order.begin(), order.end(),
            [](const FileRecord* left, const FileRecord* right) { return left->uri.string() < right->uri.string(); });
  std::vector<FileRecord> sorted;
  sorted.reserve(order.size());
  for (const FileRecord* record : order) sorted.push_back(*record);
  return sorted;
}

}  // namespace Norva
