// Writes a material with its texture into a blob file, then reads the blob
// back and unpacks the texture files it carries into a folder.
//
// The material is the system library's Generic, connected to the library's
// UnifiedBitmap, whose image lies in the installed library content; the
// writer packs the image into the blob, so the blob alone is enough to
// read it back.
//
//   unpack_blob_textures [WORK_FOLDER]     WORK_FOLDER/material.blob, images in WORK_FOLDER/unpacked

#include <cstdio>
#include <memory>
#include <vector>

#include "Support.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarUtil.h"
#include "norvacore/IdSet.h"

namespace {

// Where the platform found its built-in content; the asset API answers it.
std::string SystemLibraryDirectory() {
  corvane::platform::assets::IAssetLibraryManager* manager = corvane::platform::assets::GetIAssetLibraryManager();
  corvane::platform::core::string::UTF8String directory;
  if (manager == nullptr || !manager->getSystemLibraryDirectory(directory)) return std::string();
  return directory.string();
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = examples::OutputFolder(argc, argv, "unpack-blob-textures");
  const std::filesystem::path blob = work / "material.blob";

  examples::Instance material(Norva::VelmarUtil::GetAssetInstance("Generic"));
  examples::Instance checker(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  if (!material || !checker ||
      !Norva::VelmarUtil::SetConnectedTextureAsset(material.get(), "generic_diffuse", checker.get())) {
    std::fprintf(stderr, "unpack_blob_textures: the system library gives no textured Generic material\n");
    return 1;
  }
  std::printf("system library: %s\n", SystemLibraryDirectory().c_str());

  // Writing: the connected bitmap goes in with the material, its image packed.
  Norva::IdSet ids;
  {
    Norva::VelmarAssetInstanceSet toWrite;
    toWrite.Add(material.get());
    Norva::VelmarAssetWriter writer(toWrite, /*packReferencedFiles=*/true);
    if (!writer.Write(examples::WideText(blob), ids) || ids.Size() == 0) {
      std::fprintf(stderr, "unpack_blob_textures: cannot write %s\n", blob.u8string().c_str());
      return 1;
    }
  }
  std::printf("wrote %s\n", blob.u8string().c_str());

  // Reading: the images come out of the blob into the reader's folder.
  Norva::VelmarAssetReader reader(Norva::UTF16String(), examples::WideText(work / "unpacked"));
  if (!reader.Read(examples::WideText(blob))) {
    std::fprintf(stderr, "unpack_blob_textures: cannot read %s\n", blob.u8string().c_str());
    return 1;
  }
  Norva::VelmarAssetInstanceSet read;
  reader.ExtractAssets(ids, read);
  // Extracted instances are ours to release, while the reader still lives.
  std::vector<examples::Instance> owned;
  for (unsigned int i = 0; i < read.Size(); ++i) owned.emplace_back(read.At(i));
  if (owned.empty()) {
    std::fprintf(stderr, "unpack_blob_textures: %s holds none of the written assets\n", blob.u8string().c_str());
    return 1;
  }

  Norva::UTF16String* files = nullptr;
  const unsigned int count = reader.ExtractedTextureFileCount();
  reader.ExtractedTextureFiles(0, files);
  // The array is ours to free with delete[].
  const std::unique_ptr<Norva::UTF16String[]> fileArray(files);
  if (count == 0) {
    std::fprintf(stderr, "unpack_blob_textures: the blob carried no texture file\n");
    return 1;
  }
  for (unsigned int i = 0; i < count; ++i) {
    std::printf("unpacked %s\n", Norva::UTF8String(fileArray[i]).Value());
  }
  return 0;
}
