/*
 * Initializes the asset library manager and opens the system library through it, both on demand.
 * Each has a quick path that reads an atomic and a slow path that takes the mutex and looks again,
 * so threads that arrive together do the work once. A failed attempt leaves the atomics false or
 * null, and the next caller starts over.
 */
#include "access/SystemLibraryHolder.h"

#include "assetapi/PlatformText.h"
#include "norvacore/Utilities.h"

namespace Norva {

namespace assets = corvane::platform::assets;

SystemLibraryHolder::SystemLibraryHolder(ManagerSource source)
    : source_(source), manager_(nullptr), library_(nullptr, LibraryCloser{nullptr}) {}

SystemLibraryHolder::~SystemLibraryHolder() = default;

SystemLibraryHolder& SystemLibraryHolder::Instance() {
  static SystemLibraryHolder holder;
  holder.CheckInitialized();
  return holder;
}

bool SystemLibraryHolder::EnsureInitialized() {
  if (initialized_.load(std::memory_order_acquire)) return true;
  std::lock_guard<std::mutex> lock(mutex_);
  return InitializeLocked();
}

bool SystemLibraryHolder::InitializeLocked() {
  if (manager_) return true;
  // A manager that refuses is not kept: a later call asks again.
  manager_ = InitializeManager(source_ != nullptr ? source_() : nullptr);
  if (!manager_) return false;

  // The settings learn the directory here only, once; a later content path
  // reaches the asset API but not these settings.
  assets::ManagerSettings* settings = manager_->getSettings();
  platform_string::UTF8String directory;
  if (manager_->getSystemLibraryDirectory(directory) && settings != nullptr) {
    settings->setLibraryDirectory(directory);
  }
  // Set last: a thread that sees true skips the lock and must find manager_ and the settings
  // complete.
  initialized_.store(true, std::memory_order_release);
  return true;
}

bool SystemLibraryHolder::CheckInitialized() {
  if (EnsureInitialized()) return true;
  AssertOption::IsAssertEnabled();
  return false;
}

assets::IAssetLibrary* SystemLibraryHolder::SystemLibrary() {
  if (assets::IAssetLibrary* ready = ready_.load(std::memory_order_acquire)) return ready;
  std::lock_guard<std::mutex> lock(mutex_);
  if (library_) return library_.get();
  // The lock is already held and the mutex is not recursive, so EnsureInitialized() could not be
  // called here.
  if (!InitializeLocked()) return nullptr;

  const unsigned int count = manager_->getLibraryCount();
  bool chosen = false;
  unsigned int chosenIndex = 0;
  // No early exit, so the last match wins: types 8, 3, 8 choose index 2.
  for (unsigned int i = 0; i < count; ++i) {
    int type = 0;  // reset each time: a failed query must never count as a system library
    if (manager_->getLibraryType(i, type) && type == assets::kLibraryTypeSystem) {
      chosen = true;
      chosenIndex = i;
    }
  }
  if (chosen) {
    platform_string::UTF8String path;
    if (manager_->getLibraryPath(chosenIndex, path)) Hold(manager_->openLibrary(path));
  }

  // Reached when no library has type 8 and also when the chosen one did not open; count != 0 keeps
  // count - 1 from wrapping.
  if (!library_ && count != 0) {
    AssertOption::IsAssertEnabled();
    platform_string::UTF8String path;
    if (!manager_->getLibraryPath(count - 1, path)) return nullptr;
    Hold(manager_->openLibrary(path));
  }
  ready_.store(library_.get(), std::memory_order_release);
  return library_.get();
}

UTF16String SystemLibraryHolder::SystemLibraryDirectory() {
  if (!EnsureInitialized()) return UTF16String();
  platform_string::UTF8String directory;
  if (!manager_->getSystemLibraryDirectory(directory)) return UTF16String();
  return UTF16String(FromPlatformText(directory));
}

void SystemLibraryHolder::Hold(assets::IAssetLibrary* library) {
  // The closer set at construction has a null manager, so the library arrives with one that names
  // the held manager.
  library_ = LibraryPtr(library, LibraryCloser{manager_.get()});
}

}  // namespace Norva
