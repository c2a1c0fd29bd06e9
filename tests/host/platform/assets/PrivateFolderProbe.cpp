// Extracts one file of a library into the process's private folder, prints
// its path and ends the process; with "remove" it deletes the file first,
// with "foreign" it puts a file of its own beside it. CheckPrivateFolder.cmake
// runs it with a temporary folder of its own and looks at what the process
// left there.
//
//   private_folder_probe remove|keep|foreign <temporary folder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "corvane/platform/assets/AssetApi.h"

namespace assets = corvane::platform::assets;
using corvane::platform::core::string::UTF8String;

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "remove") != 0 && std::strcmp(argv[1], "keep") != 0 &&
                    std::strcmp(argv[1], "foreign") != 0)) {
    std::fprintf(stderr, "usage: %s remove|keep|foreign <temporary folder>\n", argv[0]);
    return 2;
  }
  // Set here rather than by the caller: wine hands a Windows program no
  // TMP or TEMP of the environment it was started from.
#if defined(_WIN32)
  const std::wstring temp = std::filesystem::u8path(argv[2]).make_preferred().wstring();
  _wputenv_s(L"TMP", temp.c_str());
  _wputenv_s(L"TEMP", temp.c_str());
#else
  setenv("TMPDIR", argv[2], 1);
#endif
  assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager();
  if (manager == nullptr || !manager->initialize()) return 1;
  assets::IAssetLibrary* library = manager->openLibrary(UTF8String(NORVA_TEST_DATA_DIR "/convert/library"));
  UTF8String path;
  const bool extracted =
      library != nullptr && library->extractFile(path, UTF8String("zem:?asset=/maps/wood.png"), UTF8String(), 0);
  if (library != nullptr) manager->closeLibrary(library);
  manager->release();
  if (!extracted) {
    std::fprintf(stderr, "nothing extracted\n");
    return 1;
  }
  const std::filesystem::path file = std::filesystem::u8path(path.string());
  if (std::strcmp(argv[1], "remove") == 0) std::filesystem::remove(file);
  if (std::strcmp(argv[1], "foreign") == 0) {
    std::FILE* foreign = std::fopen((file.parent_path() / "foreign.txt").string().c_str(), "wb");
    if (foreign == nullptr) return 1;
    std::fclose(foreign);
  }
  std::printf("%s\n", path.value());
  return 0;
}
