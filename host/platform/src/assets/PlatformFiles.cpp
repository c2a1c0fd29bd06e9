#include "assets/PlatformFiles.h"

#include <string>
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

std::filesystem::path ThisLibraryFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&ThisLibraryFolder), &self)) {
    return std::filesystem::path();
  }
  // The name may be longer than MAX_PATH; a full buffer means it was cut.
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(self, &name[0], static_cast<DWORD>(name.size()));
    if (length == 0) return std::filesystem::path();
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    if (name.size() >= 32768) return std::filesystem::path();
    name.resize(name.size() * 2);
  }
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
