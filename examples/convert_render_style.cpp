// Converts a common render style with a diffuse texture into assets, and
// back.
//
// Forward, the texture becomes a UnifiedBitmap asset whose image is copied
// into an asset folder, and the style a Generic material connected to it.
// Backward, the material gives its texture again as a common texture record
// and the texture id of a fresh style. The example makes its own image.
//
//   convert_render_style [WORK_FOLDER]     images in WORK_FOLDER/in, copies in WORK_FOLDER/assets

#include <cstdio>
#include <fstream>
#include <memory>

#include "Support.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarRenderStyle.h"
#include "norva/VelmarToCommonUtil.h"
#include "norvacore/Utilities.h"

namespace {

// A 1x1 PNG of one brown pixel: what the library copies need not be large.
const unsigned char kWoodImage[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
    0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xe8, 0x8e, 0xd2, 0x06,
    0x00, 0x02, 0x84, 0x01, 0x11, 0xad, 0x1e, 0x31, 0x47, 0x00, 0x00, 0x00,
    0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82,
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path work = examples::OutputFolder(argc, argv, "convert-render-style");
  std::filesystem::create_directories(work / "in");
  std::filesystem::create_directories(work / "assets");
  const std::filesystem::path image = work / "in" / "wood.png";
  {
    std::ofstream out(image, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kWoodImage), sizeof kWoodImage);
    if (!out) {
      std::fprintf(stderr, "convert_render_style: cannot write %s\n", image.u8string().c_str());
      return 1;
    }
  }

  // The common side: a style whose diffuse channel is the texture "wood".
  Norva::RenderStyle style;
  style.SetId("oak");
  style.SetDiffuseColor(Norva::Color(0.55, 0.35, 0.2, 1.0));
  style.SetShininess(0.3);
  style.SetDiffuseTexture("wood");
  Norva::MaterialTexture texture("wood", L"Wood");
  texture.SetTextureFileReference(examples::WideText(image));
  texture.SetTextureScale(2.0, 2.0);

  // Forward: the bitmap first, then the material that connects to it.
  examples::Instance bitmap;
  try {
    bitmap.reset(Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture,
                                                                              examples::WideText(work / "assets")));
  } catch (const Norva::GeneralException& error) {
    std::fprintf(stderr, "convert_render_style: the image could not be copied: %s\n", error.what());
    return 1;
  }
  if (!bitmap) {
    std::fprintf(stderr, "convert_render_style: the system library gives no UnifiedBitmap asset\n");
    return 1;
  }
  const examples::OneTexture textures("wood", bitmap.get());
  examples::Instance material(Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, &textures));
  if (!material) {
    std::fprintf(stderr, "convert_render_style: the system library gives no Generic asset\n");
    return 1;
  }
  // The material answers render-style questions itself.
  const Norva::VelmarRenderStyle answered(material.get(), "oak", L"Oak", L"");
  double glossiness = 0.0;
  answered.Shininess(glossiness);
  std::printf("material: Generic, glossiness %.2f, diffuse connected to a UnifiedBitmap\n", glossiness);

  // Backward: the connected bitmap becomes a texture record again.
  Norva::RenderStyle back;
  Norva::RenderStyle* backPointer = &back;
  Norva::TextureList found;
  if (!Norva::VelmarToCommonUtil::ToCommonTexture(material.get(), backPointer, found) || found.Size() != 1) {
    std::fprintf(stderr, "convert_render_style: the material gave no texture back\n");
    return 1;
  }
  // The records are ours to delete; the list only points at them.
  std::unique_ptr<Norva::IMaterialTexture> record(found.Query(0));
  Norva::UTF8String diffuseId;
  Norva::UTF16String path;
  back.DiffuseTexture(diffuseId);
  record->TextureFileReference(path);
  std::printf("back: diffuse texture %s, image %s\n", diffuseId.Value(), Norva::UTF8String(path).Value());
  return 0;
}
