// Writes the glTF files that the validator test checks into the folder
// named by its argument (emptied first): the sample library in each form,
// each system-library material alone, the feature library and the library
// of textures that cannot be carried.
#include <fstream>
#include <iostream>
#include <string>

#include <boost/filesystem.hpp>

#include "GltfTestSupport.h"
#include "norva/VelmarUtil.h"

namespace {

namespace bfs = boost::filesystem;
using gltftest::Instance;

// A failed export writes nothing and only reports its error. Otherwise the document gets the
// extension of its form, and the images go beside it under the names the result gives them.
bool Write(const bfs::path& folder, const std::string& stem, const Norva::GltfExportResult& result, bool binary) {
  if (!result.succeeded) {
    std::cerr << stem << ": " << result.error << "\n";
    return false;
  }
  bfs::create_directories(folder);
  std::ofstream((folder / (stem + (binary ? ".glb" : ".gltf"))).string(), std::ios::binary) << result.document;
  for (const Norva::GltfImageFile& image : result.images) {
    std::ofstream((folder / image.name).string(), std::ios::binary) << image.bytes;
  }
  return true;
}

bool WriteLibrary(const bfs::path& out, const std::string& source, const std::string& stem) {
  Norva::VelmarAssetLibrary library(Norva::UTF16String(Norva::UTF8String(source.c_str())));
  if (!library.IsOpen()) {
    std::cerr << source << ": " << library.Error().message.Value() << "\n";
    return false;
  }
  const std::vector<Instance> materials = gltftest::MaterialsOf(library);
  bool written = true;
  // Form 0 sets neither flag and goes to "files", form 1 embeds the images and goes to "embedded",
  // form 2 is binary and goes to "binary". The order of kForms has to match these numbers.
  for (int form = 0; form < 3; ++form) {
    Norva::GltfExportOptions options;
    options.binary = form == 2;
    options.embedImages = form == 1;
    options.imageStem = stem;
    const char* const kForms[] = {"files", "embedded", "binary"};
    // Write stands to the left of &&, so one failed form does not keep the later ones from being
    // written.
    written = Write(out / kForms[form], stem, Norva::GltfExport::ExportMaterials(gltftest::Borrowed(materials), options),
                    options.binary) && written;
  }
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: write-validator-samples OUTPUT SAMPLES DATA\n";
    return 2;
  }
  const bfs::path out(argv[1]);
  // Deletes everything under the first argument, so that must be a folder kept for this output
  // alone.
  bfs::remove_all(out);
  bool written = WriteLibrary(out, argv[2], "samples");
  written = WriteLibrary(out, std::string(argv[3]) + "/features", "features") && written;
  written = WriteLibrary(out, std::string(argv[3]) + "/bad-textures", "bad-textures") && written;
  for (const char* id : {"Generic", "Ceramic", "Concrete", "Glazing", "Hardwood", "MasonryCMU", "Metal", "MetallicPaint",
                         "Mirror", "PlasticVinyl", "SolidGlass", "Stone", "WallPaint", "Water", "DecalAppearance",
                         "Decal"}) {
    Instance material(Norva::VelmarUtil::GetAssetInstance(corvane::platform::core::string::UTF8String(id)));
    // A null material skips Write and makes the result false, yet the loop goes on to the next id.
    // The default options apply here.
    written = material && Write(out / "system", id, Norva::GltfExport::ExportMaterials({material.get()}, {}), false) && written;
  }
  // The exit code is 1 if any library, form or material failed, and 2 is kept for wrong arguments.
  return written ? 0 : 1;
}
