#include "assets/Manager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>
#include <utility>

#include "assets/LibraryFile.h"
#include "assets/LibraryPaths.h"
#include "assets/Model.h"
#include "assets/serialization/Serialization.h"
#include "core/LibraryLocation.h"

// The build gives both: the content of the source tree, absolute, and the
// place of the installed content relative to the installed library's folder.
#ifndef CORVANE_SYSTEM_LIBRARY_DIRECTORY
#define CORVANE_SYSTEM_LIBRARY_DIRECTORY ""
#endif
#ifndef CORVANE_INSTALLED_SYSTEM_LIBRARY_DIRECTORY
#define CORVANE_INSTALLED_SYSTEM_LIBRARY_DIRECTORY ""
#endif
// Windows builds give the source tree's content relative to the DLL's folder.
#ifndef CORVANE_SYSTEM_LIBRARY_FROM_DLL
#define CORVANE_SYSTEM_LIBRARY_FROM_DLL ""
#endif

namespace corvane {
namespace platform {
namespace assets {
namespace host {

ManagerOverride& CurrentManagerOverride() {
  static ManagerOverride current;
  return current;
}

std::string ChooseSystemLibraryDirectory(const std::filesystem::path& libraryFolder,
                                         const std::string& installedContent, const std::string& buildTreeContent) {
  namespace fs = std::filesystem;
  if (libraryFolder.empty() || installedContent.empty()) return buildTreeContent;
  try {
    const fs::path content = libraryFolder / PathFromUtf8(installedContent);
    std::error_code error;
    if (!fs::is_regular_file(content / kLibraryFileName, error)) return buildTreeContent;
    // Canonical, not merely lexically normal: with the library folder behind
    // a link, "lib/../share" is where the link leads, which is where the file
    // was just found.
    const fs::path canonical = fs::canonical(content, error);
    std::string directory = Utf8FromPath(error ? content : canonical);
    if (directory.back() != '/' && directory.back() != '\\') {
      directory += static_cast<char>(fs::path::preferred_separator);
    }
    return directory;
  } catch (const std::exception&) {
    // A path the platform cannot spell (invalid UTF-8 on Windows): as if
    // the content were not there.
    return buildTreeContent;
  }
}

namespace {

// The content of the source tree the library was built from. On Windows it
// is computed at run time from the DLL's folder: the absolute path the build
// knows is the build machine's, which means nothing where the DLL is loaded.
std::string BuildTreeSystemLibraryDirectory(const std::filesystem::path& libraryFolder) {
#if defined(_WIN32)
  if (libraryFolder.empty()) return std::string();
  try {
    std::string directory =
        Utf8FromPath((libraryFolder / PathFromUtf8(CORVANE_SYSTEM_LIBRARY_FROM_DLL)).lexically_normal());
    if (directory.back() != '\\') directory += '\\';
    return directory;
  } catch (const std::exception&) {
    return std::string();
  }
#else
  (void)libraryFolder;
  return CORVANE_SYSTEM_LIBRARY_DIRECTORY;
#endif
}

}  // namespace

std::string DefaultSystemLibraryDirectory() {
  // The library does not move while it is loaded, so the answer is kept.
  static const std::string directory = [] {
    const std::filesystem::path libraryFolder = core::host::PlatformLibraryFile().parent_path();
    return ChooseSystemLibraryDirectory(libraryFolder, CORVANE_INSTALLED_SYSTEM_LIBRARY_DIRECTORY,
                                        BuildTreeSystemLibraryDirectory(libraryFolder));
  }();
  return directory;
}

namespace {

// A serial of the calling thread that no other thread is ever given: the
// system reuses the ids of threads that have ended.
unsigned long long ThreadSerial() {
  static std::atomic<unsigned long long> next{1};
  // Of a type without a destructor on purpose: MinGW runs the destructors of
  // a DLL's thread_local objects after it has freed their storage.
  thread_local const unsigned long long serial = next.fetch_add(1, std::memory_order_relaxed);
  return serial;
}

}  // namespace

Manager::Manager() = default;

Manager::~Manager() = default;

Manager& Manager::Process() {
  // Deliberately never destroyed: the plug-in's system-library holder ends
  // at unload, possibly after this library's own statics, and still closes
  // its library through the manager.
  static Manager* const process = new Manager;
  return *process;
}

bool Manager::initialize() {
  references_.fetch_add(1);
  return true;
}

void Manager::release() {
  long references = references_.load();
  while (references > 0 && !references_.compare_exchange_weak(references, references - 1)) {
  }
}

ManagerSettings* Manager::getSettings() { return &settings_; }

bool Manager::getSystemLibraryDirectory(IString& directory) const {
  AssignUtf8(directory, systemLibraryDirectory());
  return true;
}

unsigned int Manager::getLibraryCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<unsigned int>(1 + listed_.size());
}

bool Manager::getLibraryType(unsigned int index, int& type) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (index == 0) {
    type = kLibraryTypeSystem;
    return true;
  }
  if (index > listed_.size()) return false;
  type = listed_[index - 1].type;
  return true;
}

bool Manager::getLibraryPath(unsigned int index, IString& path) const {
  if (index == 0) {
    AssignUtf8(path, systemLibraryDirectory());
    return true;
  }
  std::string listed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index > listed_.size()) return false;
    listed = listed_[index - 1].path;
  }
  AssignUtf8(path, listed);
  return true;
}

IAssetLibrary* Manager::openLibrary(const IString& path) {
  std::vector<LibraryError> errors;
  IAssetLibrary* library = open(path.toUtf8(), errors);
  // A refusal always has a reason to tell.
  if (library == nullptr && errors.empty()) errors.emplace_back();
  std::lock_guard<std::mutex> lock(refusalsMutex_);
  if (library != nullptr) {
    refusals_.erase(std::this_thread::get_id());
  } else {
    refusals_[std::this_thread::get_id()] = Refusal{ThreadSerial(), std::move(errors)};
  }
  return library;
}

const std::vector<LibraryError>* Manager::currentRefusal() const {
  auto found = refusals_.find(std::this_thread::get_id());
  if (found == refusals_.end()) return nullptr;
  if (found->second.thread != ThreadSerial()) {
    // Left by an ended thread whose id this one was given again.
    refusals_.erase(found);
    return nullptr;
  }
  return &found->second.errors;
}

bool Manager::getLastLibraryError(LibraryError& error) const {
  return getLastLibraryErrorAt(0, error);
}

unsigned int Manager::getLastLibraryErrorCount() const {
  std::lock_guard<std::mutex> lock(refusalsMutex_);
  const std::vector<LibraryError>* errors = currentRefusal();
  return errors == nullptr ? 0 : static_cast<unsigned int>(errors->size());
}

bool Manager::getLastLibraryErrorAt(unsigned int index, LibraryError& error) const {
  std::lock_guard<std::mutex> lock(refusalsMutex_);
  const std::vector<LibraryError>* errors = currentRefusal();
  if (errors == nullptr || index >= errors->size()) return false;
  error = (*errors)[index];
  return true;
}

IAssetLibrary* Manager::open(const std::string& path, std::vector<LibraryError>& faults) {
  LibraryError error;
  const std::string filePath = Library::FilePathOf(path, &error);
  if (filePath.empty()) {
    faults.assign(1, error);
    return nullptr;
  }
  // Held while the library is read, so that two threads opening the same
  // file at once share one library.
  std::lock_guard<std::mutex> lock(mutex_);
  for (OpenLibrary& open : open_) {
    if (open.library->filePath() == filePath) {
      ++open.opens;
      return open.library.get();
    }
  }
  std::unique_ptr<Library> library = Library::Open(path, &error, &faults);
  if (!library) {
    if (faults.empty()) faults.assign(1, error);
    return nullptr;
  }
  open_.push_back(OpenLibrary{std::move(library), 1});
  return open_.back().library.get();
}

void Manager::closeLibrary(IAssetLibrary* library) {
  std::unique_ptr<Library> closed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find_if(open_.begin(), open_.end(),
                              [library](const OpenLibrary& open) { return open.library.get() == library; });
    if (found == open_.end()) return;
    if (--found->opens != 0) return;
    closed = std::move(found->library);
    open_.erase(found);
  }
  // Ended outside the lock: it releases its assets.
}

IAssetLibrary* Manager::findLibrary(const IString& identifier) {
  const std::string wanted = identifier.toUtf8();
  if (wanted.empty()) return nullptr;
  std::lock_guard<std::mutex> lock(mutex_);
  for (OpenLibrary& open : open_) {
    if (open.library->identifier() == wanted) return open.library.get();
  }
  return nullptr;
}

IAssetSerializer* Manager::createSerializer(const IAssetSerializer::Options& options) {
  return CreateSerializer(options);
}

IAssetDeserializer* Manager::createDeserializer() { return CreateDeserializer(); }

void Manager::setSystemLibraryDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> lock(mutex_);
  systemDirectory_ = directory;
}

std::string Manager::systemLibraryDirectory() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return systemDirectory_.empty() ? DefaultSystemLibraryDirectory() : systemDirectory_;
}

void Manager::addLibrary(const std::string& path, int type) {
  std::lock_guard<std::mutex> lock(mutex_);
  listed_.push_back(ListedLibrary{path, type});
}

unsigned int Manager::openCount(const IAssetLibrary* library) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const OpenLibrary& open : open_) {
    if (open.library.get() == library) return open.opens;
  }
  return 0;
}

std::size_t Manager::openLibraryCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_.size();
}

}  // namespace host

IAssetLibraryManager* GetIAssetLibraryManager() {
  const host::ManagerOverride& current = host::CurrentManagerOverride();
  if (current.active) return current.manager;
  return &host::Manager::Process();
}

void SetSystemLibraryDirectory(const IString& directory) {
  host::Manager::Process().setSystemLibraryDirectory(directory.toUtf8());
}

}  // namespace assets
}  // namespace platform
}  // namespace corvane
