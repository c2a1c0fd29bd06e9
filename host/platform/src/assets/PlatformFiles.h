// A file copy that replaces its target. The portable spelling does not do the
// job on every system the host builds for, so each has its own form here.
#pragma once

#include <filesystem>

namespace corvane {
namespace platform {
namespace assets {
namespace host {

// Copies the regular file `source` to `target`, replacing a file already
// there. False when the copy fails.
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
