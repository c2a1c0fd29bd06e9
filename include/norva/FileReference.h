// A file that an exported material document names, and the caller's map from
// common texture ids to the asset instances that stand for them.
//
// Lifetime: FileReference is a plain value: copy it freely; moving copies
// too, so the source keeps its values. A map is the caller's: it is kept
// alive by the caller for the one conversion or export call that receives
// it, and the instances it answers stay the caller's (a material connected
// to one takes a reference of its own).
//
// Threads: neither takes a lock; use each from one thread at a time.
#pragma once

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"
#include "norvacore/Strings.h"

namespace Norva {

// One file named by a material document. A plain value; moving copies.
class NORVA_API FileReference {
 public:
  FileReference(const UTF8String& fullPath, const UTF8String& uri, bool isAbsolute);
  FileReference(const FileReference& other);
  // Copies as well: the source keeps its values.
  FileReference(FileReference&& other);
  FileReference& operator=(const FileReference& other);
  FileReference& operator=(FileReference&& other);
  ~FileReference();

  // Where the file is: uri itself when it was written absolute, otherwise what
  // the asset library manager resolved it to (empty when nothing was found).
  UTF8String fullPath;
  // The path exactly as written in the document.
  UTF8String uri;
  // True when uri is absolute: it holds a ':' anywhere (a drive letter or a
  // scheme) or starts with '/' or '\'.
  bool isAbsolute;
};

// Implemented by the caller. Used only during the call that receives it.
class NORVA_API IMaterialTextureIdToIAssetInstanceMap {
 public:
  IMaterialTextureIdToIAssetInstanceMap() = default;
  IMaterialTextureIdToIAssetInstanceMap(const IMaterialTextureIdToIAssetInstanceMap&) = default;
  IMaterialTextureIdToIAssetInstanceMap& operator=(const IMaterialTextureIdToIAssetInstanceMap&) { return *this; }

  // The instance that stands for the texture id, or null. It stays the
  // map's and must live until the call that received the map returns; the
  // library itself neither keeps nor releases it. Borrowed; do not release.
  virtual corvane::platform::assets::IAssetInstance* Lookup(const UTF8String& textureId) const = 0;
  virtual ~IMaterialTextureIdToIAssetInstanceMap();
};

}  // namespace Norva
