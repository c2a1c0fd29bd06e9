// Exports a material to the JSON document and lists the files it names.
//
// The material comes from the built-in system library: a Generic material
// whose diffuse colour is connected to the library's UnifiedBitmap texture,
// whose image (maps/checker.png) lies in the installed library content.
//
//   export_material_json [OUTPUT_FOLDER]     writes OUTPUT_FOLDER/material.json

#include <cstdio>
#include <fstream>
#include <vector>

#include "Support.h"
#include "norva/FileReference.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarUtil.h"

int main(int argc, char** argv) {
  const std::filesystem::path folder = examples::OutputFolder(argc, argv, "export-material-json");

  // The library's texture asset; the material connects to it.
  examples::Instance checker(Norva::VelmarUtil::GetAssetInstance("UnifiedBitmap"));
  if (!checker) {
    std::fprintf(stderr, "export_material_json: the system library gives no UnifiedBitmap asset\n");
    return 1;
  }
  Norva::RenderStyle style;
  style.SetId("tiles");
  style.SetDiffuseColor(Norva::Color(0.7, 0.6, 0.5, 1.0));
  style.SetShininess(0.4);
  style.SetDiffuseTexture("checker");
  const examples::OneTexture textures("checker", checker.get());

  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  if (!Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, &textures, json, files)) {
    std::fprintf(stderr, "export_material_json: the material could not be exported\n");
    return 1;
  }

  const std::filesystem::path document = folder / "material.json";
  std::ofstream out(document, std::ios::binary);
  out.write(json.Value(), static_cast<std::streamsize>(json.Length()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "export_material_json: cannot write %s\n", document.u8string().c_str());
    return 1;
  }
  std::printf("wrote %s (%zu bytes)\n", document.u8string().c_str(), json.Length());
  // A relative path is looked up in the library content; every one the
  // library itself names must be found there.
  int missing = 0;
  for (const Norva::FileReference& file : files) {
    if (file.fullPath.IsEmpty()) {
      std::fprintf(stderr, "export_material_json: %s names %s, which is not found\n", document.u8string().c_str(),
                   file.uri.Value());
      ++missing;
    } else {
      std::printf("names %s -> %s\n", file.uri.Value(), file.fullPath.Value());
    }
  }
  return missing == 0 ? 0 : 1;
}
