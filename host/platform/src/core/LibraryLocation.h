// Where the platform library itself lies, so that content installed beside it
// can be found wherever the installed tree was moved or copied to. The one
// place that asks the operating system; everything else works on the path.
#pragma once

#include <filesystem>

#include "InternalExport.h"

namespace corvane {
namespace platform {
namespace core {
namespace host {

// The file of the loaded platform library (the shared object or DLL holding
// this code), as the system loader names it; empty when the system cannot
// tell.
CORVANE_PLATFORM_INTERNAL_API std::filesystem::path PlatformLibraryFile();

}  // namespace host
}  // namespace core
}  // namespace platform
}  // namespace corvane
