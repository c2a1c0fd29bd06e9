// Materials to glTF 2.0 and back.
//
// GltfExport writes material asset instances as one glTF asset: each
// material on its own node, a UV sphere whose texture coordinates count
// metres, laid out in a row along x, so that any viewer shows the materials
// as swatches. Textures go beside the document as files, or into it (data
// URIs in a .gltf, the binary chunk of a .glb). Each material carries the
// asset id as its glTF name and, under its extras, the id, the display name,
// the schema and every property that glTF has no place for, so that nothing
// is dropped silently and a reader can match a glTF material to its asset.
// What could not be carried (a texture that is missing, unreadable, not an
// image or too large) is left out of a document that stays valid, and the
// result says why. The mapping is in docs/gltf.md.
//
// GltfImport reads a glTF's materials into the text of a library file and
// its images, the inverse of the export. It never reads a file outside the
// folder the caller names, and the image paths it answers are its own
// ("maps/image-<n>.png"), never names taken from the glTF.
//
// Failure is answered in the result, never thrown; only allocation failures
// pass through.
//
// Lifetime: the results are plain values. The instances handed to the
// export are borrowed for the call.
//
// Threads: calls hold no state between them; calls on distinct instances
// may run on any threads at once.
#pragma once

#include <string>
#include <vector>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/Export.h"

namespace Norva {

struct GltfExportOptions {
  // A .glb (binary) instead of a .gltf text.
  bool binary = false;
  // Images inside the document (data URIs in a .gltf) instead of files
  // beside it. A .glb always holds its images.
  bool embedImages = false;
  // The stem of the files beside the document: "<stem>-<n>.png". Any
  // character but letters, digits, '-' and '_' becomes '_'.
  std::string imageStem = "texture";
};

// An image file that goes beside the document.
struct GltfImageFile {
  // The file name, relative to the document's folder (export), or the path
  // relative to the library folder (import).
  std::string name;
  std::string bytes;
};

// A note on one property of one asset: why a texture was left out, or a
// property kept under extras.
struct GltfNote {
  std::string assetId;
  std::string property;
  std::string message;
};

struct GltfExportResult {
  // False only when nothing could be written (no material given, or a
  // material that cannot be read); the other members are then empty.
  bool succeeded = false;
  // The .gltf text (UTF-8) or the .glb bytes.
  std::string document;
  // The files to write beside the document; none when they are embedded.
  std::vector<GltfImageFile> images;
  // Textures that could not be carried, and why.
  std::vector<GltfNote> dropped;
  // Properties kept under a material's extras, having no glTF counterpart.
  std::vector<GltfNote> kept;
  // Why succeeded is false.
  std::string error;
};

struct GltfImportResult {
  bool succeeded = false;
  // The library file: library.json's text.
  std::string library;
  // The images the library names, by their paths relative to its folder.
  std::vector<GltfImageFile> images;
  // What was read but could not be carried (an image that is missing or not
  // a PNG or JPEG, a material without a usable texture).
  std::vector<GltfNote> dropped;
  // Why succeeded is false: one line naming the fault.
  std::string error;
};

class NORVA_API GltfExport {
 public:
  using IAssetInstance = corvane::platform::assets::IAssetInstance;

  // The materials, in order, as one glTF asset. Relative texture paths are
  // resolved through the asset library manager's settings, as the JSON
  // export does. Materials are borrowed; none is changed.
  static GltfExportResult ExportMaterials(const std::vector<const IAssetInstance*>& materials,
                                          const GltfExportOptions& options);
};

class NORVA_API GltfImport {
 public:
  // The materials of the .gltf text or .glb bytes as a library named
  // identifier. folder (UTF-8, may be empty) is where the document lies:
  // buffers and images it names as relative paths are read from there and
  // from below it only; with an empty folder, none is read.
  static GltfImportResult ImportMaterials(const std::string& document, const std::string& folder,
                                          const std::string& identifier);
};

}  // namespace Norva
