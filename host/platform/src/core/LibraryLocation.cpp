#include "core/LibraryLocation.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace corvane {
namespace platform {
namespace core {
namespace host {

namespace {

// Any object of this library will do to ask for the module that holds it; a
// data address spares the cast of a function pointer.
const char kInThisLibrary = 0;

}  // namespace

std::filesystem::path PlatformLibraryFile() {
#if defined(_WIN32)
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&kInThisLibrary), &module)) {
    return std::filesystem::path();
  }
  // The name is cut to fit without an error; grow until it fits (long paths
  // exceed MAX_PATH).
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(module, &name[0], static_cast<DWORD>(name.size()));
    if (length == 0) return std::filesystem::path();
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name);
    }
    if (name.size() >= 32768) return std::filesystem::path();  // longer than any Windows path
    name.resize(name.size() * 2);
  }
#else
  Dl_info info{};
  if (dladdr(&kInThisLibrary, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return std::filesystem::path();
  }
  return std::filesystem::path(info.dli_fname);
#endif
}

}  // namespace host
}  // namespace core
}  // namespace platform
}  // namespace corvane
