#include "jsonexport/FileRecordTable.h"

#include <algorithm>
#include <utility>

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

// The positions of the records in ascending order of their paths, bytewise
// as the platform string orders. The paths are sorted as views held beside
// their positions, so that each comparison reads the two texts alone rather
// than finding each record first.
std::vector<std::size_t> SortedPositions(const std::deque<FileRecord>& records) {
  std::vector<std::pair<std::string_view, std::size_t>> paths;
  paths.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) paths.emplace_back(records[i].uri, i);
  // Paths are distinct, so the order is total.
  std::sort(paths.begin(), paths.end(),
            [](const auto& left, const auto& right) { return left.first < right.first; });
  std::vector<std::size_t> order;
  order.reserve(paths.size());
  for (const auto& path : paths) order.push_back(path.second);
  return order;
}

}  // namespace

bool IsAbsoluteFilePath(const PlatformUTF8String& path) {
  // A colon anywhere marks a drive letter or a scheme; a leading slash or
  // backslash a rooted or network path.
  const std::string& text = path.string();
  if (text.find(':') != std::string::npos) return true;
  return !text.empty() && (text[0] == '/' || text[0] == '\\');
}

void FileRecordTable::AddFileRecord(const PlatformUTF8String& path) {
  const std::string& text = path.string();
  if (positions_.find(text) != positions_.end()) return;

  FileRecord record;
  record.isAbsolute = IsAbsoluteFilePath(path);
  if (record.isAbsolute) {
    record.fullPath = text;
  } else if (assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager()) {
    if (const assets::ManagerSettings* settings = manager->getSettings()) {
      // The answer is not needed: a failed resolution leaves the full path
      // empty, which is what the caller is told.
      PlatformUTF8String fullPath;
      settings->resolveFilePath(path, fullPath);
      record.fullPath = fullPath.string();
    }
  }
  record.uri = text;
  records_.push_back(std::move(record));
  positions_.emplace(records_.back().uri, records_.size() - 1);
}

std::vector<FileRecord> FileRecordTable::SortedRecords() const {
  std::vector<FileRecord> sorted;
  sorted.reserve(records_.size());
  for (std::size_t position : SortedPositions(records_)) sorted.push_back(records_[position]);
  return sorted;
}

std::vector<FileRecord> FileRecordTable::TakeSortedRecords() {
  std::vector<FileRecord> sorted;
  sorted.reserve(records_.size());
  for (std::size_t position : SortedPositions(records_)) sorted.push_back(std::move(records_[position]));
  positions_.clear();
  records_.clear();
  return sorted;
}

}  // namespace Norva
