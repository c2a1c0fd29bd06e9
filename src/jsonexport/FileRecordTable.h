// The files that a material document names: one record per distinct path as
// written, with the full path where the file really is. Relative paths are
// resolved once, through the process-wide asset library manager's settings,
// when first recorded. Lives inside one export; one thread at a time.
#pragma once

#include <cstddef>
#include <deque>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assetapi/PlatformText.h"

namespace Norva {

// The texts are the platform strings' bytes (UTF-8), held as std::string so
// that records move without copying when they are handed out.
struct FileRecord {
  // The path exactly as written in the document.
  std::string uri;
  // uri itself when absolute, otherwise what the manager resolved it to
  // (empty when nothing was resolved).
  std::string fullPath;
  bool isAbsolute = false;
};

class FileRecordTable {
 public:
  FileRecordTable() = default;
  FileRecordTable(const FileRecordTable&) = delete;
  FileRecordTable& operator=(const FileRecordTable&) = delete;

  // Records path unless a record of the same text exists (the first stays).
  // A path holding a colon anywhere, or starting with "/" or "\", is absolute
  // and is its own full path; any other path is resolved against the asset
  // libraries' folders, leaving the full path empty when that fails.
  void AddFileRecord(const PlatformUTF8String& path);

  // Every record, in ascending order of the path as written.
  std::vector<FileRecord> SortedRecords() const;
  // The same, moved out: the table is empty afterwards.
  std::vector<FileRecord> TakeSortedRecords();

 private:
  // The records in the order in which they were met, and where each path
  // is among them. A deque, so that adding a record never moves the others,
  // whose paths the index views. Ordered only when handed out, which costs
  // less than keeping thousands of long, alike paths in order all along.
  // The deque's blocks and the index's nodes come from one arena that ends
  // with the table, not an allocation each.
  std::pmr::monotonic_buffer_resource arena_;
  std::pmr::deque<FileRecord> records_{&arena_};
  std::pmr::unordered_map<std::string_view, std::size_t> positions_{&arena_};
};

// True when the path is absolute by the rule of AddFileRecord.
bool IsAbsoluteFilePath(const PlatformUTF8String& path);

}  // namespace Norva
