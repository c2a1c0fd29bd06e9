#include "assets/Library.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <system_error>
#include <utility>

#include "PositionIndex.h"
#include "assets/ExtractedFile.h"
#include "assets/LibraryPaths.h"
#include "assets/SafeFileName.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace fs = std::filesystem;

// Keeps a reference of its own to the asset it found, so the definition outlives the lookup for as
// long as this result does.
class LookupResult : public AssetLookupResult, private LiveCounted {
 public:
  explicit LookupResult(const AssetDefinition* asset) {
    if (asset != nullptr) {
      // The holder gives back one reference when it ends, so that one is taken here first; without
      // it the library's own reference would be released in its place.
      asset->addReference();
      asset_.reset(const_cast<AssetDefinition*>(asset));
    }
  }
  ~LookupResult() override = default;

  bool isEmpty() const override { return !asset_; }
  IAssetDefinition* getAsset() const override {
    if (!asset_) return nullptr;
    // Each call takes a further reference for the caller, separate from the one that this result
    // holds.
    asset_->addReference();
    return asset_.get();
  }

 private:
  DefinitionReference asset_;
};

namespace {

// Records why `file` was refused, a fault with no place in its text.
bool Refuse(LibraryError* error, const std::string& file, const std::string& message) {
  // Answers false in every case, so that a caller can refuse and return in one statement, whether
  // or not it was given an error to fill.
  if (error != nullptr) {
    error->file = core::string::UTF8String(file);
    error->line = 0;
    error->column = 0;
    error->message = core::string::UTF8String(message);
  }
  return false;
}

bool ReadWholeFile(const fs::path& file, std::string& text, LibraryError* error) {
  const std::string name = Utf8FromPath(file);
  std::error_code code;
  const std::uintmax_t size = fs::file_size(file, code);
  if (code) return Refuse(error, name, "the file cannot be read");
  if (size > kMaximumLibraryFileSize) {
    return Refuse(error, name, std::string("the file is larger than ") + kMaximumLibraryFileSizeText);
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return Refuse(error, name, "the file cannot be opened");
  // Read at the size the file has: text grown as it came would hold up to
  // twice the file at once. A file that grew since is read to its end, as
  // one that shrank is read to its own; past the limit it is refused.
  text.resize(static_cast<std::size_t>(size));
  stream.read(&text[0], static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(stream.gcount()));
  if (!stream.eof() && !stream.bad()) {
    text.append(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  }
  if (stream.bad()) return Refuse(error, name, "the file cannot be read");
  if (text.size() > kMaximumLibraryFileSize) {
    return Refuse(error, name, std::string("the file is larger than ") + kMaximumLibraryFileSizeText);
  }
  return true;
}

// The library file that `path` names (the file itself or the one inside
// the folder) and the folder that holds it; false, saying why, when there
// is none.
bool LocateLibraryFile(const std::string& path, fs::path& file, std::string& directory, LibraryError* error) {
  if (path.empty()) return Refuse(error, path, "no library path was given");
  std::error_code code;
  const fs::path given = PathFromUtf8(path);
  if (fs::is_directory(given, code)) {
    file = given / kLibraryFileName;
    directory = path;
    if (fs::is_regular_file(file, code)) return true;
    return Refuse(error, path, std::string("the folder holds no ") + kLibraryFileName);
  }
  if (fs::is_regular_file(given, code)) {
    file = given;
    directory = Utf8FromPath(given.parent_path());
    // A bare file name has an empty parent path; "." names the current folder, so that
    // extractFile() has a folder to resolve names against.
    if (directory.empty()) directory = ".";
    return true;
  }
  return Refuse(error, path, fs::exists(given, code) ? "neither a library folder nor a library file"
                                                     : "there is no file or folder of this name");
}

// The canonical path of `file`, or empty, saying why.
std::string CanonicalFilePath(const fs::path& file, LibraryError* error) {
  std::error_code code;
  const fs::path canonical = fs::canonical(file, code);
  if (!code) return Utf8FromPath(canonical);
  Refuse(error, Utf8FromPath(file), "the file cannot be located");
  return std::string();
}

}  // namespace

std::string Library::FilePathOf(const std::string& path, LibraryError* error) {
  // Text that the platform cannot make a path of names no library.
  try {
    // Both the conversion from UTF-8 and the file system calls may throw; filesystem_error derives
    // from system_error, so the one handler takes either.
    fs::path file;
    std::string directory;
    if (!LocateLibraryFile(path, file, directory, error)) return std::string();
    return CanonicalFilePath(file, error);
  } catch (const std::system_error&) {
    Refuse(error, path, "the path is not valid on this platform");
    return std::string();
  }
}

// Reads, parses and indexes the library file; null, saying why in `error`
// and `faults`, when it is refused.
std::unique_ptr<Library> Library::OpenFile(const std::string& path, const fs::path& file, std::string directory,
                                           LibraryError* error, std::vector<LibraryError>* faults) {
  std::string text;
  if (!ReadWholeFile(file, text, error)) return nullptr;
  LibraryContent content;
  std::vector<LibraryError> parseErrors;
  if (!ParseLibraryFile(text, content, parseErrors)) {
    const core::string::UTF8String fileText(Utf8FromPath(file));
    for (LibraryError& parseError : parseErrors) parseError.file = fileText;
    if (error != nullptr && !parseErrors.empty()) *error = parseErrors.front();
    if (faults != nullptr) *faults = std::move(parseErrors);
    return nullptr;
  }
  const std::string canonical = CanonicalFilePath(file, error);
  if (canonical.empty()) return nullptr;
  // An instance fresh from the library is of the version the library file
  // gives its asset: the same on every machine and in every run, so that
  // writing it gives the same blob. Editing the instance renews it.
  const std::string fileVersion = NameGuid(text);
  text = std::string();  // no longer needed: its room goes to the index
  for (const DefinitionReference& asset : content.assets) {
    asset->setInstanceVersion(NameGuid("version\n" + content.identifier + "\n" + asset->id() + "\n" + fileVersion));
  }
  return std::unique_ptr<Library>(new Library(path, std::move(directory), canonical, std::move(content)));
}

std::unique_ptr<Library> Library::Open(const std::string& path, LibraryError* error,
                                       std::vector<LibraryError>* faults) {
  try {
    fs::path file;
    std::string directory;
    if (!LocateLibraryFile(path, file, directory, error)) return nullptr;
    // A large file may not fit the memory at hand (a 32-bit process above
    // all): whatever was read is let go as the failure unwinds, and the
    // file is refused saying so.
    try {
      return OpenFile(path, file, std::move(directory), error, faults);
    } catch (const std::bad_alloc&) {
      LibraryError refusal;
      Refuse(&refusal, Utf8FromPath(file), "the file is too large for the memory at hand");
      if (faults != nullptr) faults->assign(1, refusal);
      if (error != nullptr) *error = std::move(refusal);
      return nullptr;
    }
  } catch (const std::system_error&) {
    Refuse(error, path, "the path is not valid on this platform");
    return nullptr;
  }
}

Library::Library(std::string path, std::string directory, std::string filePath, LibraryContent content)
    : path_(std::move(path)),
      directory_(std::move(directory)),
      filePath_(std::move(filePath)),
      content_(std::move(content)),
      assetsById_(std::make_unique<hostindex::PositionIndex>()) {
  assetsById_->Reserve(content_.assets.size());
  for (std::size_t i = 0; i < content_.assets.size(); ++i) {
    assetsById_->Add(std::hash<std::string>()(content_.assets[i]->id()), i);
  }
}

// Defaulted here rather than in the header, where LookupResult is incomplete and the list of
// unique_ptr could not be destroyed.
Library::~Library() = default;

const AssetDefinition* Library::asset(const std::string& id) const {
  const std::size_t found = assetsById_->Find(std::hash<std::string>()(id), [this, &id](std::size_t position) {
    return content_.assets[position]->id() == id;
  });
  return found == hostindex::PositionIndex::kNone ? nullptr : content_.assets[found].get();
}

AssetLookupResult* Library::findAsset(const IString& assetId) {
  // Built before the lock is taken, so the lock covers just the insertion. The list owns the
  // result; the caller's pointer is good until releaseResult() or the end of the library.
  auto result = std::make_unique<LookupResult>(asset(assetId.toUtf8()));
  LookupResult* handedOut = result.get();
  std::lock_guard<std::mutex> lock(resultsMutex_);
  results_.push_back(std::move(result));
  return handedOut;
}

void Library::releaseResult(AssetLookupResult* result) {
  std::unique_ptr<LookupResult> ended;
  {
    std::lock_guard<std::mutex> lock(resultsMutex_);
    // The pointer is compared and not dereferenced, so null or a foreign pointer simply matches
    // nothing.
    auto found = std::find_if(results_.begin(), results_.end(),
                              [result](const std::unique_ptr<LookupResult>& held) { return held.get() == result; });
    if (found == results_.end()) return;
    ended = std::move(*found);
    results_.erase(found);
  }
  // Ended outside the lock: it releases its asset definition.
}

std::size_t Library::outstandingResults() const {
  std::lock_guard<std::mutex> lock(resultsMutex_);
  return results_.size();
}

IAssetInstance* Library::instantiate(const IAssetDefinition* asset) {
  // The library file holds each id once, so the asset of that id is the
  // only one of ours that can be this one.
  const auto* definition = dynamic_cast<const AssetDefinition*>(asset);
  // The cast gives null for null and for other implementations of the interface. An asset of
  // another library may share an id with one of ours, but its address differs, so it is refused
  // too.
  if (definition == nullptr || this->asset(definition->id()) != definition) return nullptr;
  return definition->instantiate();
}

bool Library::extractFile(IString& path, const IString& uri, const IString& folder, int /*flags*/) {
  try {
    const std::string uriText = uri.toUtf8();
    std::string relative = AssetUriName(uriText);
    if (relative.empty()) relative = uriText;
    const std::string source = ResolveInFolder(directory_, relative);
    if (source.empty()) return false;

    std::string target = folder.toUtf8();
    const bool intoPrivateFolder = target.empty();
    if (intoPrivateFolder) target = PrivateExtractionFolder();
    if (target.empty()) return false;
    std::error_code code;
    const ExtractionFolder targetFolder(PathFromUtf8(target));
    if (!targetFolder.isOpen()) return false;

    ExtractedFile destination(targetFolder, ExtractionName(targetFolder.path(), uriText));
    const fs::path sourcePath = PathFromUtf8(source);
    // Extracting into the library's own folder may name the source itself,
    // or a link of the library's to it: replacing either would take the file
    // from the library. Anything else of that name is replaced, never written
    // through.
    if (!fs::equivalent(sourcePath, destination.target(), code)) {
      if (!destination.open() || !destination.copyFrom(sourcePath) || !destination.commit()) return false;
      if (intoPrivateFolder) RecordPrivateExtraction(destination.target());
    }
    AssignUtf8(path, Utf8FromPath(destination.target()));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool Library::getIdentifier(IString& identifier) const {
  AssignUtf8(identifier, content_.identifier);
  return true;
}

bool Library::getPath(IString& path) const {
  AssignUtf8(path, path_);
  return true;
}

unsigned int Library::getAssetCount() const { return static_cast<unsigned int>(content_.assets.size()); }

bool Library::getAssetId(unsigned int index, IString& id) const {
  // Indices run from 0: with 3 assets, 2 is the last one accepted, and 3 answers false with id
  // untouched.
  if (index >= content_.assets.size()) return false;
  AssignUtf8(id, content_.assets[index]->id());
  return true;
}

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
