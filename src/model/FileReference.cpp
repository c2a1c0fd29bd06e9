/*
 * Record of a full path, a URI and an absolute flag, for which moving is the same as copying.
 */
#include "norva/FileReference.h"

namespace Norva {

FileReference::FileReference(const UTF8String& fullPathIn, const UTF8String& uriIn, bool isAbsoluteIn)
    : fullPath(fullPathIn), uri(uriIn), isAbsolute(isAbsoluteIn) {}
FileReference::FileReference(const FileReference& other) = default;
// A move copies: callers may rely on the source keeping its values.
FileReference::FileReference(FileReference&& other)
    : fullPath(other.fullPath), uri(other.uri), isAbsolute(other.isAbsolute) {}
FileReference& FileReference::operator=(const FileReference& other) = default;
// Like the move constructor, it copies each member, so the right-hand side still holds its path
// and URI afterwards.
FileReference& FileReference::operator=(FileReference&& other) {
  fullPath = other.fullPath;
  uri = other.uri;
  isAbsolute = other.isAbsolute;
  return *this;
}
FileReference::~FileReference() = default;

IMaterialTextureIdToIAssetInstanceMap::~IMaterialTextureIdToIAssetInstanceMap() = default;

}  // namespace Norva
