#include "jsonexport/FileRecordTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "corvane/platform/assets/AssetApi.h"

namespace Norva {

namespace assets = corvane::platform::assets;

namespace {

// Eight bytes of text from `at` as one big-endian number, zeros past its
// end: numbers in the order of the bytes compared unsigned, as the platform
// string orders them.
std::uint64_t EightBytesAt(std::string_view text, std::size_t at) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    key <<= 8;
    if (at + i < text.size()) key |= static_cast<unsigned char>(text[at + i]);
  }
  return key;
}

// The positions of the records in ascending order of their paths, bytewise
// as the platform string orders. The paths of one document are much alike
// (one folder of textures), so each is sorted by the eight bytes after the
// prefix that all share, held beside its position, and the texts are
// compared only where those bytes tie (a zero byte in the text ties with its
// end, which the comparison of the texts then settles).
std::vector<std::size_t> SortedPositions(const std::pmr::deque<FileRecord>& records) {
  std::size_t shared = records.empty() ? 0 : records.front().uri.size();
  for (const FileRecord& record : records) {
    const std::string& uri = record.uri;
    const std::string& first = records.front().uri;
    shared = std::min(shared, uri.size());
    shared = static_cast<std::size_t>(std::mismatch(first.begin(), first.begin() + shared, uri.begin()).first -
                                      first.begin());
  }
  struct Key {
    std::uint64_t bytes;
    std::string_view path;
    std::size_t position;
  };
  std::vector<Key> keys;
  keys.reserve(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    keys.push_back(Key{EightBytesAt(records[i].uri, shared), records[i].uri, i});
  }
  // Paths are distinct, so the order is total.
  std::sort(keys.begin(), keys.end(), [](const Key& left, const Key& right) {
    if (left.bytes != right.bytes) return left.bytes < right.bytes;
    return left.path < right.path;
  });
  std::vector<std::size_t> order;
  order.reserve(keys.size());
  for (const Key& key : keys) order.push_back(key.position);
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
