// How extractFile (of libraries and of the deserializer) puts a file into an
// extraction folder without ever writing through something planted there.
//
// The bytes go to a new file of a fresh private name in the folder, made
// exclusively, so that it cannot be a link or any file prepared beforehand.
// Only the finished file takes the target name, by a rename that replaces
// the folder entry itself: a symbolic or hard link of that name is replaced,
// never what it leads to, and a process that keeps re-planting links under
// the name can only lose its link. Until the rename an older file of the
// name stays as it was; whatever fails, the private file is removed.
//
// On Linux the new file has no name at all until it is finished (O_TMPFILE);
// it then takes the target name with one link, which refuses any entry
// there, and only when the name is in use goes the way of a private name
// and a rename. So the usual extraction costs one entry made, not a made
// entry and a rename, and a killed process leaves no private file.
//
// The folder is opened once (ExtractionFolder) and every later step works
// relative to that handle, so that whoever can write the folder's parent
// cannot redirect a step by swapping the folder for a link meanwhile.
// Windows has no such calls; there the steps go by path.
//
// The file system calls sit behind a small seam here (POSIX or Windows).
//
// Names: see ExtractionName below; SafeFileName.h gives the first choice.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// The name under which the file of `uri` goes into `folder` (which exists):
// SafeFileName(uri), unless this process has given that name, or one that
// differs from it only in case, to another URI in the same folder; then a
// numbered form of it that nobody holds ("wood~<hash>-2.png"). So distinct
// URI bytes always get distinct names within a process, whatever their
// hashes; the same URI keeps its name. Any thread.
std::string ExtractionName(const std::filesystem::path& folder, const std::string& uri);

// The key under which the names given in `folder` are recorded: its
// canonical form, or its absolute form when it has none. A caller that puts
// many files into one folder finds it once and asks ExtractionNameForKey.
std::string ExtractionFolderKey(const std::filesystem::path& folder);
// ExtractionName for the folder of `folderKey`.
std::string ExtractionNameForKey(const std::string& folderKey, const std::string& uri);

// An extraction folder, made when missing and opened once. The folder
// itself must not be a symbolic link (its parents may be): a link there is
// what someone who swapped the folder would have left.
class ExtractionFolder {
 public:
  explicit ExtractionFolder(const std::filesystem::path& folder);
  ~ExtractionFolder();
  ExtractionFolder(const ExtractionFolder&) = delete;
  ExtractionFolder& operator=(const ExtractionFolder&) = delete;

  // False when the folder could not be made or opened, or is a link.
  bool isOpen() const;
  const std::filesystem::path& path() const { return path_; }
  // The open folder (POSIX); -1 on Windows.
  int descriptor() const { return descriptor_; }

 private:
  std::filesystem::path path_;
  int descriptor_ = -1;
  bool open_ = false;
};

class ExtractedFile {
 public:
  // The file `name` (a single plain name, UTF-8) inside `folder`, which is
  // open and outlives this object.
  ExtractedFile(const ExtractionFolder& folder, const std::string& name);
  // Removes the private file unless commit() put it in place.
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  const std::filesystem::path& target() const { return target_; }

  // Makes the private file. False when no new file can be made, or (where
  // it has a name from the start) when the name holds a folder or anything
  // else that is neither a file nor a link; commit() refuses those then.
  bool open();
  // False when not every byte was written.
  bool write(const char* bytes, std::size_t length);
  // Copies the whole file `source` in (RegularFileReader); false when it is
  // no regular file or cannot be read whole.
  bool copyFrom(const std::filesystem::path& source);
  // Closes the private file and renames it over the target (or links the
  // unnamed one in); false when the close or the rename failed, or the name
  // holds something that is neither a file nor a link (the target then
  // stays as it was).
  bool commit();

 private:
  void discard();
  bool commitPrivate();
  bool commitUnnamed();

  const ExtractionFolder& folder_;
  std::string name_;
  std::filesystem::path target_;
  std::string private_;
  int descriptor_ = -1;
  bool unnamed_ = false;  // Linux: a file without a name until commit() links it
  bool committed_ = false;
};

// The reading side of the seam: a file that is a regular file at the moment
// it is opened. A name swapped for a pipe or a device after it was checked
// is refused here instead of blocking the reader or feeding it without end.
class RegularFileReader {
 public:
  explicit RegularFileReader(const std::filesystem::path& path);
  ~RegularFileReader();
  RegularFileReader(const RegularFileReader&) = delete;
  RegularFileReader& operator=(const RegularFileReader&) = delete;

  bool isOpen() const { return descriptor_ >= 0; }
  // Up to `length` bytes; 0 at the end of the file or on an error.
  std::size_t read(char* bytes, std::size_t length);
  // Exactly `length` bytes, or false.
  bool readExact(char* bytes, std::size_t length);
  // Whether a read failed (rather than reaching the end).
  bool failed() const { return failed_; }

 private:
  int descriptor_ = -1;
  bool failed_ = false;
};

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
