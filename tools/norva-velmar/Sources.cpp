/*
 * Opens a blob (from a file or the standard input) or a library and puts both behind the one
 * Source interface, so that verbs can list, select and fetch assets without knowing which they
 * have. The openers check the path first, then construct the source, then run its second step,
 * Read or RequireOpen, which throws a Failure if the content is refused; a source that reaches the
 * caller has passed it. A blob source keeps one reader for looking and makes a second, which
 * unpacks into a temporary folder, when files are first asked for.
 */
#include "Sources.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

#include "Failure.h"
#include "Output.h"
#include "TerminalText.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarAssetReader.h"

namespace velmar {

namespace assets = corvane::platform::assets;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;

namespace {

constexpr const char kLibraryFileName[] = "library.json";

// Each id is copied by its stored length rather than up to a terminator, in the order of the set.
std::vector<std::string> IdList(const Norva::IdSet& ids) {
  std::vector<std::string> list;
  list.reserve(ids.Size());
  for (unsigned int i = 0; i < ids.Size(); ++i) list.emplace_back(ids.At(i).Value(), ids.At(i).Length());
  return list;
}

// The reader takes sets of ids, so a request for a single asset is wrapped in a set of one; Get
// and GetWithFiles then look at the first instance alone.
Norva::IdSet OneId(const std::string& id) {
  Norva::IdSet ids;
  ids.AddWithUniquenessCheck(Norva::UTF8String(id));
  return ids;
}

fs::path TemporaryFolder() {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error) throw Failure("the temporary folder cannot be used (" + error.message() + "); set TMPDIR to one that can");
  return folder;
}

// Absence is tested before the error code, since a missing path may set the code as well and would
// otherwise be reported as unreadable. Symbolic links are followed, so a dangling link counts as
// missing.
fs::file_status StatusOf(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (status.type() == fs::file_type::not_found) throw Failure(Quoted(path) + ": no such file or folder");
  if (error) throw Failure(Quoted(path) + ": cannot be read (" + error.message() + ")");
  return status;
}

class BlobSource : public Source {
 public:
  BlobSource(const fs::path& path, const fs::path& libraryFolder)
      : Source(path), libraryFolder_(libraryFolder), reader_(LibraryOf(libraryFolder), Norva::UTF16String()) {}

  // Read separately from the constructor so that a refusal can say why.
  void Read() {
    if (!reader_.Read(LibraryText(path()))) throw NotABlob(path());
  }
  // The blob in bytes (the reader keeps a copy; these are kept for
  // GetWithFiles, which cannot read the standard input again).
  void Read(std::string bytes) {
    // The bytes are moved into the member after the reader has accepted them, so a refused blob
    // leaves bytes_ as it was.
    if (!ReadBytes(reader_, bytes)) throw NotABlob(path());
    bytes_ = std::move(bytes);
  }

  const char* kind() const override { return "blob"; }

  std::vector<std::string> Ids() const override {
    Norva::IdSet ids;
    reader_.AssetIds(ids);
    return IdList(ids);
  }

  // An id for which the reader returns nothing gives an empty owner, not an exception; callers
  // must test it.
  InstanceOwner Get(const std::string& id) override {
    Norva::VelmarAssetInstanceSet instances;
    reader_.GetAssets(OneId(id), instances);
    return InstanceOwner(instances.IsEmpty() ? nullptr : instances.At(0));
  }

  // A second reader over the same blob unpacks into a private folder of the
  // temporary folder, made at the first call: the verbs that only look at
  // a blob make none.
  InstanceOwner GetWithFiles(const std::string& id) override {
    // If the Unpacking constructor throws, the pointer stays empty and a later call starts afresh.
    // Once made, it is kept for the life of the source, so the unpacked files last until the
    // source is destroyed; keep the source while they are in use.
    if (!unpacking_) unpacking_ = std::make_unique<Unpacking>(*this);
    Norva::VelmarAssetInstanceSet instances;
    unpacking_->reader.ExtractAssets(OneId(id), instances);
    return InstanceOwner(instances.IsEmpty() ? nullptr : instances.At(0));
  }

  // The answer has one entry per uri, in the same order. An empty entry means the blob does not
  // pack that file, which differs from a packed file of size 0.
  std::vector<std::optional<unsigned long long>> FileSizes(const assets::IAssetInstance&,
                                                           const std::vector<std::string>& uris) override {
    std::vector<std::optional<unsigned long long>> sizes;
    for (const std::string& uri : uris) {
      unsigned long long size = 0;
      if (reader_.PackedFileSize(Norva::UTF8String(uri), size)) {
        sizes.emplace_back(size);
      } else {
        sizes.emplace_back();
      }
    }
    return sizes;
  }

 private:
  static Norva::UTF16String LibraryOf(const fs::path& folder) {
    return folder.empty() ? Norva::UTF16String() : LibraryText(folder);
  }
  // The length is narrowed to 32 bits here; ReadStandardInput refuses anything longer, so the cast
  // loses nothing.
  static bool ReadBytes(Norva::VelmarAssetReader& reader, std::string& bytes) {
    return reader.Read(static_cast<unsigned int>(bytes.size()), reinterpret_cast<unsigned char*>(&bytes[0]));
  }

  // The members are built in the order they are declared, each from the one before: the staging
  // folder lies within the temporary one, and the reader is given the staging folder's path.
  // Reordering them would use a folder before it exists.
  struct Unpacking {
    explicit Unpacking(BlobSource& blob)
        : temporary(TemporaryFolder(), false),
          folder(temporary),
          reader(LibraryOf(blob.libraryFolder_), LibraryText(folder.path())) {
      // The standard input was used up by the first reader, so its kept bytes are read again; a
      // file is simply reopened by its path.
      const bool read = IsStandardStream(blob.path()) ? ReadBytes(reader, blob.bytes_) : reader.Read(LibraryText(blob.path()));
      if (!read) throw NotABlob(blob.path());
    }
    OutputFolder temporary;
    StagingFolder folder;        // owner-only, removed with everything in it
    Norva::VelmarAssetReader reader;  // ends before its folder
  };

  fs::path libraryFolder_;
  std::string bytes_;  // the standard input's blob
  Norva::VelmarAssetReader reader_;
  std::unique_ptr<Unpacking> unpacking_;
};

// The export's rule: a colon anywhere marks a drive letter or a scheme, a
// leading slash or backslash a rooted or network path.
bool IsAbsoluteFilePath(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

class LibrarySource : public Source {
 public:
  explicit LibrarySource(const fs::path& path) : Source(path), library_(LibraryText(path)) {}

  // Constructing the library does not throw when it fails to open, so OpenLibrary calls this
  // before it hands the source out. An error with a line reads as file:12:5: message; one without
  // a line has the file in quotes.
  void RequireOpen() const {
    if (library_.IsOpen()) return;
    const Norva::VelmarAssetLibraryError error = library_.Error();
    // Unquoted with a place, as editors and problem matchers read it.
    const std::string file = Printable(error.file.Value());
    std::string place = error.line > 0 ? file + ":" + std::to_string(error.line) + ":" + std::to_string(error.column)
                                       : "\"" + file + "\"";
    throw Failure(place + ": " + Printable(error.message.Value()));
  }

  const char* kind() const override { return "library"; }

  std::vector<std::string> Ids() const override {
    Norva::IdSet ids;
    library_.AssetIds(ids);
    return IdList(ids);
  }

  InstanceOwner Get(const std::string& id) override { return InstanceOwner(library_.Instantiate(Norva::UTF8String(id))); }

  // Each path is resolved as the library's export resolves the files it
  // lists: a relative one through the manager's settings. Each file is
  // then looked at once.
  std::vector<std::optional<unsigned long long>> FileSizes(const assets::IAssetInstance&,
                                                           const std::vector<std::string>& uris) override {
    const assets::ManagerSettings* settings = nullptr;
    if (assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager()) settings = manager->getSettings();
    std::vector<std::optional<unsigned long long>> sizes;
    for (const std::string& uri : uris) {
      // The empty entry goes in first and is filled only on success, so a path that cannot be
      // resolved or sized still holds its place and the answers stay in step with uris.
      sizes.emplace_back();
      std::string fullPath;
      if (IsAbsoluteFilePath(uri)) {
        fullPath = uri;
      } else if (settings != nullptr) {
        PlatformUTF8String resolved;
        settings->resolveFilePath(PlatformUTF8String(uri), resolved);
        fullPath = resolved.string();
      }
      if (fullPath.empty()) continue;
      // One status call: the size of a regular file, an error for anything else.
      std::error_code error;
      const std::uintmax_t size = fs::file_size(PathFromUtf8(fullPath), error);
      if (!error) sizes.back() = static_cast<unsigned long long>(size);
    }
    return sizes;
  }

 private:
  Norva::VelmarAssetLibrary library_;
};

// Compares the last component of the path alone and does not touch the disk.
bool NamesLibraryFile(const fs::path& path) { return path.filename() == kLibraryFileName; }

}  // namespace

Source::~Source() = default;

// No wanted ids means all of them. Otherwise the caller's order is kept and repeats are dropped:
// b, a, b gives b, a. One unknown id refuses the whole selection.
std::vector<std::string> Source::Select(const std::vector<std::string>& wanted) const {
  std::vector<std::string> all = Ids();
  if (wanted.empty()) return all;
  std::vector<std::string> chosen;
  for (const std::string& id : wanted) {
    if (std::find(all.begin(), all.end(), id) == all.end()) {
      throw Failure(Quoted(path()) + ": the " + kind() + " holds no asset " + Escaped(id));
    }
    if (std::find(chosen.begin(), chosen.end(), id) == chosen.end()) chosen.push_back(id);
  }
  return chosen;
}

// A path that is not a folder, or cannot be examined, comes back unchanged; any complaint is left
// to whoever opens it.
fs::path LibraryFileOf(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return path / kLibraryFileName;
  return path;
}

void RequireReadableFile(const fs::path& path, const char* expected) {
  const fs::file_status status = StatusOf(path);
  if (fs::is_directory(status)) throw Failure(Quoted(path) + ": is a folder, not " + expected);
  if (!fs::is_regular_file(status)) throw Failure(Quoted(path) + ": is not a regular file");
  // The status says nothing about permission to read, so the file is opened as a trial. A stream
  // need not set errno on failure; clearing it first keeps an older, unrelated cause out of the
  // message.
  errno = 0;
  std::ifstream probe(path, std::ios::binary);
  if (!probe) {
    throw Failure(Quoted(path) + ": cannot be read" +
                  (errno != 0 ? " (" + std::error_code(errno, std::generic_category()).message() + ")" : ""));
  }
}

Failure NotABlob(const fs::path& path) {
  const std::string cause = "is not a blob that can be read (truncated, corrupt or of another kind)";
  if (IsStandardStream(path)) return Failure("the standard input " + cause);
  return Failure(Quoted(path) + ": " + cause);
}

std::string ReadStandardInput(std::istream* in) {
  std::string bytes;
  if (in == nullptr) return bytes;
  char piece[65536];
  // The last piece is usually short, which makes read fail although it delivered bytes; gcount
  // keeps them. With 70000 bytes the first pass takes 65536, the second fails with 4464, and the
  // third gets 0 and ends the loop.
  while (in->read(piece, sizeof piece) || in->gcount() > 0) {
    bytes.append(piece, static_cast<std::size_t>(in->gcount()));
    // The reader takes a blob's length in 32 bits.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
      throw Failure("the standard input holds more than a blob may (4 GiB)");
    }
  }
  // The end of the input also sets the fail state, so only bad tells a real read error from a
  // normal finish.
  if (in->bad()) throw Failure("the standard input cannot be read");
  return bytes;
}

// The path is checked before the library folder, and both before any of the standard input is
// consumed. The library opened for the check is closed again at once; the reader gets the folder's
// path and not that source.
std::unique_ptr<Source> OpenBlob(const fs::path& path, const fs::path& libraryFolder, std::istream* in) {
  const bool standardInput = IsStandardStream(path);
  if (!standardInput) RequireReadableFile(path, "a blob file");
  if (!libraryFolder.empty()) OpenLibrary(libraryFolder);  // refusals of --library are told first
  auto blob = std::make_unique<BlobSource>(path, libraryFolder);
  if (standardInput) {
    blob->Read(ReadStandardInput(in));
  } else {
    blob->Read();
  }
  return blob;
}

// Accepts either the folder or the library.json file itself, and passes on the path as given.
std::unique_ptr<Source> OpenLibrary(const fs::path& path) {
  const fs::file_status status = StatusOf(path);
  if (fs::is_directory(status)) {
    std::error_code error;
    if (!fs::exists(path / kLibraryFileName, error)) {
      throw Failure(Quoted(path) + ": is a folder without a library.json, not a library");
    }
  } else if (!NamesLibraryFile(path)) {
    throw Failure(Quoted(path) + ": is a file, not a library folder");
  }
  auto library = std::make_unique<LibrarySource>(path);
  library->RequireOpen();
  return library;
}

// A dash is tested first, as it names no file to examine, and is taken as a blob. A folder or a
// file named library.json is a library, for which libraryFolder is ignored; every other existing
// path is tried as a blob.
std::unique_ptr<Source> OpenBlobOrLibrary(const fs::path& path, const fs::path& libraryFolder, std::istream* in) {
  if (IsStandardStream(path)) return OpenBlob(path, libraryFolder, in);
  const fs::file_status status = StatusOf(path);
  if (fs::is_directory(status) || NamesLibraryFile(path)) return OpenLibrary(path);
  return OpenBlob(path, libraryFolder);
}

}  // namespace velmar
