// The files that a material document names: one record per distinct path as
// written, with the full path where the file really is. Relative paths are
// resolved once, through the process-wide asset library manager's settings,
// when first recorded. Lives inside one export; one thread at a time.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "assetapi/PlatformText.h"

namespace Norva {

struct FileRecord {
  // The path exactly as written in the document.
  PlatformUTF8String uri;
  // uri itself when absolute, otherwise what the manager resolved it to
  // (empty when nothing was resolved).
  PlatformUTF8String fullPath;
  bool isAbsolute = false;
};

class FileRecordTable {
 public:
  // Records path unless a record of the same text exists (the first stays).
  // A path holding a colon anywhere, or starting with "/" or "\", is absolute
  // and is its own full path; any other path is resolved against the asset
  // libraries' folders, leaving the full path empty when that fails.
  void AddFileRecord(PlatformUTF8String path);

  // Every record, in ascending order of the path as written.
  std::vector<FileRecord> SortedRecords() const;

 private:
  // By the path's bytes; ordered only when handed out, which costs less
  // than keeping thousands of long, alike paths in order all along.
  std::unordered_map<std::string, FileRecord> records_;
};

// True when the path is absolute by the rule of AddFileRecord.
bool IsAbsoluteFilePath(const PlatformUTF8String& path);

}  // namespace Norva
