// Path work of the two conversions: copying a texture image into a folder and
// placing a relative texture path under the system library directory.
// Stateless; safe to call from any thread on distinct files.
#pragma once

#include "norvacore/Strings.h"

namespace Norva {

// Copies the file `source` into `folder` under its own file name, replacing a
// file of that name there, and sets copyPath to the path of the copy. copyPath
// is set before copying, so it names the target even when the copy fails.
// When the target already is the source file (the same file reached through
// another spelling or a link), nothing is copied and the file stays as it is.
// Throws GeneralException carrying the file system's error text when the copy
// fails (source missing, folder missing, access denied).
void CopyTextureFile(const UTF16String& source, const UTF16String& folder, UTF16String& copyPath);

// directory followed by relativePath, with one separator between them when
// directory is not empty and ends with neither "/" nor "\". An empty directory
// answers relativePath unchanged.
UTF16String PrefixLibraryDirectory(const UTF16String& directory, const UTF16String& relativePath);

// relativePath with every "\" read as a separator, as the host reads paths of
// asset data: data written on Windows names "maps\wood.png". Unchanged on
// Windows, where "\" is the separator already.
UTF16String WithNativeSeparators(const UTF16String& relativePath);

}  // namespace Norva
