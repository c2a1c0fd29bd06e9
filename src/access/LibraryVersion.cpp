#include "norva/Version.h"

namespace Norva {

// Compiled into the library, so these answer the version that was built,
// whatever header the caller was compiled against.
int LibraryVersion::Major() { return NORVA_VELMAR_VERSION_MAJOR; }
int LibraryVersion::Minor() { return NORVA_VELMAR_VERSION_MINOR; }
int LibraryVersion::Patch() { return NORVA_VELMAR_VERSION_PATCH; }
const char* LibraryVersion::String() { return NORVA_VELMAR_VERSION_STRING; }

}  // namespace Norva
