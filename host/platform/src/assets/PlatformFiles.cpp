#include "assets/PlatformFiles.h"

#include <system_error>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace corvane {
namespace platform {
namespace assets {
namespace host {

#if defined(_WIN32)

// Not std::filesystem::copy_file: MinGW's one takes any existing target for
// the source itself (file ids are not compared there) and refuses to
// overwrite it with "file exists".
bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target) {
  return CopyFileW(source.c_str(), target.c_str(), FALSE) != 0;
}

#else

bool CopyFileReplacing(const std::filesystem::path& source, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

#endif

}  // namespace host
}  // namespace assets
}  // namespace platform
}  // namespace corvane
