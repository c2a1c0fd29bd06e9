// The host's asset library manager: one per process behind
// GetIAssetLibraryManager(), reached by reference counting through
// initialize()/release(); tests may make managers of their own and put one
// in place with testing::ScopedManagerOverride.
//
// Library list. Index 0 is always the system library (type 8) at the
// system library directory; libraries added with addLibrary() follow in the
// order they were added. The list only names libraries: openLibrary() opens
// any folder that holds a library file, listed or not.
//
// Open libraries. Opening the same library file again (by any spelling of
// its path) answers the library already open and counts the open;
// closeLibrary() undoes one open and ends the library with the last.
// findLibrary() answers open libraries only, the earliest opened first when
// two share an identifier. A manager that ends closes what is still open.
//
// Refusals. When openLibrary() answers null, getLastLibraryError() tells
// the calling thread why, until that thread's next openLibrary() here. The
// manager keeps one record per thread id, of the last thread that had it: a
// thread that ends leaves at most one record, which the next thread given
// its id replaces or drops.
//
// Reference count. Operations do not depend on it: it records how many
// initialize() calls wait for their release(), so that a test can see them
// paired. release() without a matching initialize() changes nothing.
//
// Threads: the process has one manager, shared by every thread. Its
// operations may be called from several threads at once: the reference
// count is atomic, a lock guards the directory and the library lists, and
// another the refusals (the settings have their own). A library that
// findLibrary() answers stays valid only while an open of it is held, by
// this thread or another.
#pragma once

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "InternalExport.h"
#include "corvane/platform/assets/AssetApi.h"
#include "assets/Library.h"
#include "assets/Settings.h"

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// Library type codes of the list besides kLibraryTypeSystem.
constexpr int kLibraryTypeUser = 1;

// The built-in system library content, absolute, ending with a separator:
// the installed content beside the platform library when it is there, else
// the content of the source tree the library was built from. Worked out on
// the first call.
CORVANE_PLATFORM_INTERNAL_API std::string DefaultSystemLibraryDirectory();

// The choice behind DefaultSystemLibraryDirectory(): `libraryFolder` joined
// with `installedContent` (relative) when that folder holds a library file,
// answered in its canonical form with a separator at the end; else
// `buildTreeContent` as it stands. An empty `libraryFolder` (the system could
// not tell where the library lies) or `installedContent` goes straight to
// `buildTreeContent`.
CORVANE_PLATFORM_INTERNAL_API std::string ChooseSystemLibraryDirectory(const std::filesystem::path& libraryFolder,
                                                                       const std::string& installedContent,
                                                                       const std::string& buildTreeContent);

// While `active`, GetIAssetLibraryManager() answers `manager` (which may be
// null) instead of the process's manager. Only the test hooks set it, and
// only while no other thread asks for the manager: it has no lock.
struct ManagerOverride {
  IAssetLibraryManager* manager = nullptr;
  bool active = false;
};
ManagerOverride& CurrentManagerOverride();

class CORVANE_PLATFORM_INTERNAL_API Manager : public IAssetLibraryManager {
 public:
  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // The manager of the process. Never destroyed, so that libraries held
  // until the very end of the process can still be closed through it.
  static Manager& Process();

  bool initialize() override;
  void release() override;
  ManagerSettings* getSettings() override;
  // Always true: the directory set last, or the built-in one.
  bool getSystemLibraryDirectory(IString& directory) const override;
  unsigned int getLibraryCount() const override;
  // False, with the out argument untouched, for an index beyond the list.
  bool getLibraryType(unsigned int index, int& type) const override;
  bool getLibraryPath(unsigned int index, IString& path) const override;
  IAssetLibrary* openLibrary(const IString& path) override;
  bool getLastLibraryError(LibraryError& error) const override;
  unsigned int getLastLibraryErrorCount() const override;
  bool getLastLibraryErrorAt(unsigned int index, LibraryError& error) const override;
  // Ignores null and libraries that this manager has not open.
  void closeLibrary(IAssetLibrary* library) override;
  IAssetLibrary* findLibrary(const IString& identifier) override;
  IAssetSerializer* createSerializer(const IAssetSerializer::Options& options) override;
  IAssetDeserializer* createDeserializer() override;

  // Empty: the built-in content. Libraries already open stay as they are.
  void setSystemLibraryDirectory(const std::string& directory);
  // The directory set last, or DefaultSystemLibraryDirectory().
  std::string systemLibraryDirectory() const;
  void addLibrary(const std::string& path, int type);
  long referenceCount() const { return references_.load(); }
  // How many opens of `library` wait for their close; 0 for one not open.
  unsigned int openCount(const IAssetLibrary* library) const;
  std::size_t openLibraryCount() const;
  Settings& settings() { return settings_; }

 private:
  struct OpenLibrary {
    std::unique_ptr<Library> library;
    unsigned int opens = 0;
  };
  struct ListedLibrary {
    std::string path;
    int type = 0;
  };

  IAssetLibrary* open(const std::string& path, std::vector<LibraryError>& faults);
  // The calling thread's refusal, or null; drops one left by an ended
  // thread. REQUIRES: refusalsMutex_ held.
  const std::vector<LibraryError>* currentRefusal() const;

  std::atomic<long> references_{0};
  // Guards the directory and both lists.
  mutable std::mutex mutex_;
  std::string systemDirectory_;
  std::vector<ListedLibrary> listed_;
  std::vector<OpenLibrary> open_;
  Settings settings_;

  struct Refusal {
    unsigned long long thread = 0;  // the serial of the thread it is for
    std::vector<LibraryError> errors;  // never empty
  };
  mutable std::mutex refusalsMutex_;
  mutable std::map<std::thread::id, Refusal> refusals_;
};

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
