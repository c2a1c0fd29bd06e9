// The process-wide holder of the asset library manager and the system asset
// library, the library from which new "Generic" and "UnifiedBitmap" instances
// are made.
//
// Lifetime: Instance() creates the holder on first use; from the first
// successful use it keeps one initialized reference to the manager and, once
// chosen, the open system library, until the plug-in library is unloaded or
// the process ends. Callers never close or release what it hands out.
//
// Threads: any thread may use the holder at any time, its first use
// included. Initialization and the library choice run under the holder's
// lock, so a manager is initialized and a library opened once however many
// threads come first; once ready, the holder answers without locking.
#pragma once

#include <atomic>
#include <mutex>

#include "assetapi/AssetPtr.h"
#include "corvane/platform/assets/AssetApi.h"
#include "norvacore/Strings.h"

namespace Norva {

class SystemLibraryHolder {
 public:
  // Where the holder obtains its manager; the process-wide one by default.
  using ManagerSource = corvane::platform::assets::IAssetLibraryManager* (*)();

  // An empty holder. Tests make their own with a source of their own; the
  // library itself only uses Instance().
  explicit SystemLibraryHolder(ManagerSource source = &corvane::platform::assets::GetIAssetLibraryManager);
  // Closes the system library, then releases the manager.
  ~SystemLibraryHolder();
  SystemLibraryHolder(const SystemLibraryHolder&) = delete;
  SystemLibraryHolder& operator=(const SystemLibraryHolder&) = delete;

  // The process-wide holder, created on first use. Every call runs
  // CheckInitialized(); the holder is answered in every case.
  static SystemLibraryHolder& Instance();

  // True when the holder holds an initialized manager; obtains and
  // initializes one on first use and hands the manager's settings the
  // manager's own system library directory, once. A manager that refuses to
  // initialize is released at once and not kept: a later call obtains one
  // and asks again.
  bool EnsureInitialized();
  // EnsureInitialized(), passing the assertion point when it answers false.
  bool CheckInitialized();

  // The system library: the last library of type 8 in the manager's list,
  // opened once and cached; when none can be opened, the last library of the
  // list (after the assertion point). Null when there is no manager, the
  // list is empty or nothing opened; the next call then tries again.
  // Borrowed; do not close.
  corvane::platform::assets::IAssetLibrary* SystemLibrary();

  // The manager's system library directory as it reports it, or an empty
  // string when there is no manager or it reports none.
  UTF16String SystemLibraryDirectory();

 private:
  // Keeps a library opened through the held manager.
  void Hold(corvane::platform::assets::IAssetLibrary* library);
  // EnsureInitialized with the lock held.
  bool InitializeLocked();

  ManagerSource source_;
  // Guards the first initialization and the library choice; the two flags
  // below let every later call answer without it.
  std::mutex mutex_;
  std::atomic<bool> initialized_{false};
  std::atomic<corvane::platform::assets::IAssetLibrary*> ready_{nullptr};
  // Declared before the library: members end in reverse order, so the
  // library is closed through a manager that is still held.
  ManagerPtr manager_;
  LibraryPtr library_;
};

}  // namespace Norva
