// Extracts one file of a library into the process's private folder, prints
// its path and ends the process; with "remove" it deletes the file first.
// CheckPrivateFolder.cmake runs it with a temporary folder of its own and
// looks at what the process left there.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "corvane/platform/assets/AssetApi.h"

namespace assets = corvane::platform::assets;
using corvane::platform::core::string::UTF8String;

int main(int argc, char** argv) {
  if (argc != 2 || (std::strcmp(argv[1], "remove") != 0 && std::strcmp(argv[1], "keep") != 0)) {
    std::fprintf(stderr, "usage: %s remove|keep\n", argv[0]);
    return 2;
  }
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
  if (std::strcmp(argv[1], "remove") == 0) std::filesystem::remove(std::filesystem::u8path(path.string()));
  std::printf("%s\n", path.value());
  return 0;
}
