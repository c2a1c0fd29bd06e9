// The version of the plug-in library.
//
// This header is the one place that states the version: the build reads the
// three numbers below for the project, the shared libraries' file versions
// and SONAMEs, the CMake package's version file and the pkg-config file.
// The macros tell the version a caller was compiled against; LibraryVersion
// tells the version of the library actually loaded.
//
// Threads: the functions read constants only and may be called from any
// thread at any time.
#pragma once

#include "norva/Export.h"

#define NORVA_VELMAR_VERSION_MAJOR 0
#define NORVA_VELMAR_VERSION_MINOR 1
#define NORVA_VELMAR_VERSION_PATCH 0

#define NORVA_VELMAR_VERSION_TEXT_(number) #number
#define NORVA_VELMAR_VERSION_TEXT(number) NORVA_VELMAR_VERSION_TEXT_(number)
// "MAJOR.MINOR.PATCH", built from the three numbers above.
#define NORVA_VELMAR_VERSION_STRING                     \
  NORVA_VELMAR_VERSION_TEXT(NORVA_VELMAR_VERSION_MAJOR) \
  "." NORVA_VELMAR_VERSION_TEXT(NORVA_VELMAR_VERSION_MINOR) \
  "." NORVA_VELMAR_VERSION_TEXT(NORVA_VELMAR_VERSION_PATCH)

namespace Norva {

class NORVA_API LibraryVersion {
 public:
  // The loaded library's numbers.
  static int Major();
  static int Minor();
  static int Patch();
  // The loaded library's "MAJOR.MINOR.PATCH". Borrowed; static text that
  // lives as long as the library.
  static const char* String();
};

}  // namespace Norva
