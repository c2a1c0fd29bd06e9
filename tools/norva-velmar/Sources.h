// What the verbs read: a blob file (the asset writer's serialized form) or
// a library folder holding a library.json. Both answer the ids they hold,
// new instances of them as stored, and the size of the files an instance's
// URIs name. Opening checks the path first, so that a missing file, a
// folder given for a file and a file that is no blob each get their own
// message.
#pragma once

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Failure.h"
#include "Paths.h"
#include "corvane/platform/assets/AssetApi.h"

namespace velmar {

struct InstanceReleaser {
  void operator()(const corvane::platform::assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using InstanceOwner = std::unique_ptr<corvane::platform::assets::IAssetInstance, InstanceReleaser>;

class Source {
 public:
  virtual ~Source();

  // "blob" or "library", for messages.
  virtual const char* kind() const = 0;
  const fs::path& path() const { return path_; }
  // Every id, in the source's own order.
  virtual std::vector<std::string> Ids() const = 0;
  // A new instance of the id as stored; empty when the source lacks it.
  virtual InstanceOwner Get(const std::string& id) = 0;
  // A new instance of the id whose URIs name files that can be read: a
  // blob's packed files are first unpacked into a temporary folder of the
  // source's own, removed when the source ends (and on SIGINT and SIGTERM);
  // a library's instance is the stored one. For the verbs that read the
  // files' bytes. Empty when the source lacks the id or cannot hand it out.
  virtual InstanceOwner GetWithFiles(const std::string& id) { return Get(id); }
  // The size of each file that uris (values of the instance's file
  // properties) name: packed in a blob, found through the library's folders
  // for a library; nothing for one that is not there. One entry per uri, in
  // the same order.
  virtual std::vector<std::optional<unsigned long long>> FileSizes(
      const corvane::platform::assets::IAssetInstance& instance, const std::vector<std::string>& uris) = 0;

  // The ids named on the command line, in that order, each checked against
  // the source; every id when none is named. Failure names the first id the
  // source lacks.
  std::vector<std::string> Select(const std::vector<std::string>& wanted) const;

 protected:
  explicit Source(fs::path path) : path_(std::move(path)) {}

 private:
  fs::path path_;
};

// Failure unless path names a regular file that can be opened for
// reading; the message says which of these it is not.
void RequireReadableFile(const fs::path& path, const char* expected);
// The message for a file that the reader refuses.
Failure NotABlob(const fs::path& path);

// The blob file at path. libraryFolder (may be empty) is a library to keep
// open beside it, as the one its assets come from. Failure when the path is
// missing, a folder, unreadable or not a blob. The path "-" is the blob
// that `in` holds (none when null).
std::unique_ptr<Source> OpenBlob(const fs::path& path, const fs::path& libraryFolder = fs::path(),
                                 std::istream* in = nullptr);
// The bytes of a blob given as "-": everything `in` holds (nothing when
// null). Failure when it cannot be read or is larger than a blob may be.
std::string ReadStandardInput(std::istream* in);
// The library at path: a folder holding library.json, or that file itself.
// Failure when it is missing, not a library, or refused (with the place and
// cause the library gives).
std::unique_ptr<Source> OpenLibrary(const fs::path& path);
// A library for a folder or a file named library.json, a blob otherwise
// ("-" included, as for OpenBlob).
std::unique_ptr<Source> OpenBlobOrLibrary(const fs::path& path, const fs::path& libraryFolder = fs::path(),
                                          std::istream* in = nullptr);

// The library file that a library path names: path itself when it names a
// file, else path/library.json.
fs::path LibraryFileOf(const fs::path& path);

}  // namespace velmar
