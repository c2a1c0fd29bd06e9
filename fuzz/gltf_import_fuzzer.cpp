// Fuzz target: glTF bytes (a .gltf text or a .glb) imported as a library,
// the document lying in a folder beside a small image and below a folder
// that holds a file it must never read.
//
// Besides the sanitizers and the checks of InputScope: an import either
// fails with a one-line reason and nothing else, or answers images named
// "maps/image-<n>.png|.jpg" only, each a PNG or JPEG, and a library file
// that the host opens as it stands.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "norva/Gltf.h"
#include "norva/VelmarAssetLibrary.h"
#include "support/FuzzSupport.h"

namespace {

namespace fs = std::filesystem;
using fuzzsupport::Require;

const char kImage[] = "\x89PNG\r\n\x1a\n-fuzz-image";

bool IsImage(const std::string& bytes) {
  return bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 || bytes.compare(0, 3, "\xFF\xD8\xFF") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::InputScope scope;
  const fs::path work = scope.workFolder("gltf");
  const fs::path folder = work / "inside";
  fuzzsupport::WriteFile(work / "outside.png", kImage, sizeof kImage - 1);
  fuzzsupport::WriteFile(folder / "image.png", kImage, sizeof kImage - 1);
  const std::string document(reinterpret_cast<const char*>(data), size);

  const Norva::GltfImportResult result = Norva::GltfImport::ImportMaterials(document, folder.u8string(), "fuzz");
  if (!result.succeeded) {
    Require(!result.error.empty() && result.error.find('\n') == std::string::npos, "a failure has a one-line reason");
    Require(result.library.empty() && result.images.empty(), "a failure answers nothing else");
  } else {
    static const std::regex kName("maps/image-[0-9]+\\.(png|jpg)");
    const fs::path library = scope.workFolder("library");
    for (const Norva::GltfImageFile& image : result.images) {
      Require(std::regex_match(image.name, kName), "images are named by the import");
      Require(IsImage(image.bytes), "images are PNG or JPEG");
      fuzzsupport::WriteFile(library / fs::u8path(image.name), image.bytes.data(), image.bytes.size());
    }
    fuzzsupport::WriteFile(library / "library.json", result.library.data(), result.library.size());
    Norva::VelmarAssetLibrary opened(fuzzsupport::FrameworkPath(library));
    Require(opened.IsOpen(), "the import's library opens");
    std::error_code ignored;
    fs::remove_all(library / "maps", ignored);
  }
  scope.Finish();
  return 0;
}
