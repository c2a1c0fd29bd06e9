#include "assets/Library.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "assets/ExtractedFile.h"
#include "assets/LibraryPaths.h"
#include "assets/SafeFileName.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

namespace fs = std::filesystem;

class LookupResult : public AssetLookupResult, private LiveCounted {
 public:
  explicit LookupResult(const AssetDefinition* asset) {
    if (asset != nullptr) {
      asset->addReference();
      asset_.reset(const_cast<AssetDefinition*>(asset));
    }
  }
  ~LookupResult() override = default;

  bool isEmpty() const override { return !asset_; }
  IAssetDefinition* getAsset() const override {
    if (!asset_) return nullptr;
    asset_->addReference();
    return asset_.get();
  }

 private:
  DefinitionReference asset_;
};

namespace {

bool Fail(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
  return false;
}

bool ReadWholeFile(const fs::path& file, std::string& text, std::string* error) {
  std::error_code code;
  const std::uintmax_t size = fs::file_size(file, code);
  if (code) return Fail(error, "the library file cannot be read");
  if (size > kMaximumLibraryFileSize) return Fail(error, "the library file is too large");
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return Fail(error, "the library file cannot be opened");
  text.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  if (stream.bad()) return Fail(error, "the library file cannot be read");
  return true;
}

}  // namespace

namespace {

// The library file that `path` names (the file itself or the one inside
// the folder) and the folder that holds it; false when there is none.
bool LocateLibraryFile(const std::string& path, fs::path& file, std::string& directory) {
  if (path.empty()) return false;
  std::error_code code;
  const fs::path given = PathFromUtf8(path);
  if (fs::is_directory(given, code)) {
    file = given / kLibraryFileName;
    directory = path;
    return fs::is_regular_file(file, code);
  }
  if (fs::is_regular_file(given, code)) {
    file = given;
    directory = Utf8FromPath(given.parent_path());
    if (directory.empty()) directory = ".";
    return true;
  }
  return false;
}

}  // namespace

std::string Library::FilePathOf(const std::string& path) {
  // Text that the platform cannot make a path of names no library.
  try {
    fs::path file;
    std::string directory;
    if (!LocateLibraryFile(path, file, directory)) return std::string();
    std::error_code code;
    const fs::path canonical = fs::canonical(file, code);
    return code ? std::string() : Utf8FromPath(canonical);
  } catch (const std::system_error&) {
    return std::string();
  }
}

std::unique_ptr<Library> Library::Open(const std::string& path, std::string* error) {
  try {
    fs::path file;
    std::string directory;
    if (!LocateLibraryFile(path, file, directory)) {
      Fail(error, "no library file at \"" + path + "\"");
      return nullptr;
    }
    std::string text;
    if (!ReadWholeFile(file, text, error)) return nullptr;
    LibraryContent content;
    std::string parseError;
    if (!ParseLibraryFile(text, content, parseError)) {
      Fail(error, parseError);
      return nullptr;
    }
    std::error_code code;
    const fs::path canonical = fs::canonical(file, code);
    if (code) {
      Fail(error, "the library file cannot be located");
      return nullptr;
    }
    return std::unique_ptr<Library>(
        new Library(path, std::move(directory), Utf8FromPath(canonical), std::move(content)));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

Library::Library(std::string path, std::string directory, std::string filePath, LibraryContent content)
    : path_(std::move(path)),
      directory_(std::move(directory)),
      filePath_(std::move(filePath)),
      content_(std::move(content)) {}

Library::~Library() = default;

const AssetDefinition* Library::asset(const std::string& id) const {
  for (const DefinitionReference& asset : content_.assets) {
    if (asset->id() == id) return asset.get();
  }
  return nullptr;
}

AssetLookupResult* Library::findAsset(const IString& assetId) {
  results_.push_back(std::make_unique<LookupResult>(asset(assetId.toUtf8())));
  return results_.back().get();
}

void Library::releaseResult(AssetLookupResult* result) {
  auto found = std::find_if(results_.begin(), results_.end(),
                            [result](const std::unique_ptr<LookupResult>& held) { return held.get() == result; });
  if (found != results_.end()) results_.erase(found);
}

IAssetInstance* Library::instantiate(const IAssetDefinition* asset) {
  for (const DefinitionReference& own : content_.assets) {
    if (own.get() == asset) return own->instantiate();
  }
  return nullptr;
}

bool Library::extractFile(IString& path, const IString& uri, const IString& folder, int /*flags*/) {
  try {
    const std::string uriText = uri.toUtf8();
    std::string relative = AssetUriName(uriText);
    if (relative.empty()) relative = uriText;
    const std::string source = ResolveInFolder(directory_, relative);
    if (source.empty()) return false;

    std::string target = folder.toUtf8();
    if (target.empty()) target = PrivateExtractionFolder();
    if (target.empty()) return false;
    std::error_code code;
    const fs::path targetFolder = PathFromUtf8(target);
    fs::create_directories(targetFolder, code);
    if (code) return false;

    ExtractedFile destination(targetFolder, ExtractionName(targetFolder, uriText));
    const fs::path sourcePath = PathFromUtf8(source);
    // Extracting into the library's own folder may name the source itself,
    // or a link of the library's to it: replacing either would take the file
    // from the library. Anything else of that name is replaced, never written
    // through.
    if (!fs::equivalent(sourcePath, destination.target(), code)) {
      if (!destination.open() || !destination.copyFrom(sourcePath) || !destination.commit()) return false;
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

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
