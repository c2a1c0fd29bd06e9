// An asset library opened from its folder for the life of one object.
//
// A VelmarAssetLibrary opens a library folder (or the library file in it)
// through the process-wide asset library manager, lists the ids of the
// assets it holds and makes new instances of them. While it is open the
// manager knows the library, so its materials can be written as documents
// (VelmarUtil::MaterialToJSON). Opening also adds the library's folder to
// the manager's texture folders, so that the relative file paths of its
// assets resolve when they are packed or exported; the folder leaves them
// when the last open library of that folder ends (a folder that was among
// them before stays). It is searched after the system library directory and
// the folders added before it, so a relative path that one of those holds
// too resolves there.
//
// Lifetime: the object holds one open of the library and closes it in its
// destructor. Instances handed out are new and belong to the caller; they
// stay usable after the library is closed.
//
// Threads: one thread at a time; no locks.
#pragma once

#include <vector>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norvacore/IdSet.h"
#include "norvacore/Strings.h"

namespace Norva {

// Why a library could not be opened.
struct VelmarAssetLibraryError {
  // The library file, or the path as given when no library file was found.
  UTF8String file;
  // 1-based place in the file; both 0 when the cause has no place there.
  unsigned int line = 0;
  unsigned int column = 0;
  // What was wrong, in a sentence without the place.
  UTF8String message;
};

class VelmarAssetLibraryState;

class NORVA_API VelmarAssetLibrary {
 public:
  // Opens the library at path. Never fails visibly: IsOpen() and Error()
  // tell how it went.
  explicit VelmarAssetLibrary(const UTF16String& path);
  // Closes the library's open.
  ~VelmarAssetLibrary();
  VelmarAssetLibrary(const VelmarAssetLibrary&) = delete;
  VelmarAssetLibrary& operator=(const VelmarAssetLibrary&) = delete;

  // True when the library is open.
  bool IsOpen() const;
  // Why it is not open, as the asset library manager tells it (with a
  // message of its own when the manager keeps no reasons); a default error
  // (empty texts, line and column 0) while it is.
  VelmarAssetLibraryError Error() const;
  // Every reason it is not open: all the faults of a malformed library file,
  // in file order, the first of them Error(); one entry for any other cause;
  // empty while it is open.
  std::vector<VelmarAssetLibraryError> Errors() const;
  // The library's identifier; empty when it is not open.
  UTF8String Identifier() const;
  // Appends the id of every asset of the library, in the library's order;
  // ids already in the set stay. False, with ids untouched, when it is not
  // open.
  bool AssetIds(IdSet& ids) const;
  // A new instance of the asset of that id; null when the library is not
  // open or holds no such asset. The caller releases it with `release()`.
  corvane::platform::assets::IAssetInstance* Instantiate(const UTF8String& id) const;

 private:
  VelmarAssetLibraryState* const state_;
};

}  // namespace Norva
