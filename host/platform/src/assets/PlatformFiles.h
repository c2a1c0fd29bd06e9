// The few file operations whose portable spelling does not do the job on
// every system the host builds for; each system's form lives in
// PlatformFiles.cpp.
#pragma once

#include <filesystem>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// Copies the regular file `source` to `target`, replacing a file already
// there. False when the copy fails.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

#if defined(_WIN32)
// The folder of the DLL that holds this code; empty when Windows cannot say.
std::filesystem::path ThisLibraryFolder();
#endif

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
