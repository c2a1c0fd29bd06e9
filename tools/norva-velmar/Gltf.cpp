// export-gltf and import-gltf: the library's glTF export and import, with
// the tool's rules for files (nothing written before all is made, every
// file whole or not at all) and a library that appears whole or not at all.
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Output.h"
#include "Progress.h"
#include "SafeName.h"
#include "Sources.h"
#include "Verbs.h"
#include "norva/Gltf.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace {

// A glTF file larger than this is refused unread.
constexpr std::uintmax_t kMaxGltfFileBytes = 256u * 1024u * 1024u;

bool IsMaterial(const corvane::platform::assets::IAssetInstance& instance) {
  InstanceOwner appearance(Norva::VelmarUtil::GetGenericInstance(&instance));
  return appearance.get() == &instance;
}

std::string Told(const fs::path& path, const Norva::GltfNote& note, const char* what) {
  return Utf8FromPath(path) + ": asset \"" + note.assetId + "\" " + note.property + ": " + what + note.message;
}

// The stem of the document: the library folder's name or the blob's stem.
std::string DocumentStem(const fs::path& path) {
  fs::path stem = path;
  if (stem.filename() == "library.json") stem = stem.parent_path();
  while (!stem.empty() && (stem.filename().empty() || stem.filename() == ".")) stem = stem.parent_path();
  std::error_code error;
  if (stem.empty() || stem.filename() == "..") stem = fs::weakly_canonical(fs::absolute(path, error), error);
  const std::string name = fs::is_directory(stem, error) ? Utf8FromPath(stem.filename()) : Utf8FromPath(stem.stem());
  return SafeName(name.empty() ? std::string("materials") : name);
}

std::string ReadWholeFile(const fs::path& path) {
  RequireReadableFile(path, "a glTF file");
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) throw Failure(Quoted(path) + ": cannot be read (" + error.message() + ")");
  if (size > kMaxGltfFileBytes) throw Failure(Quoted(path) + ": is larger than 256 MiB");
  std::ifstream stream(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (stream.bad()) throw Failure(Quoted(path) + ": cannot be read");
  return bytes;
}

}  // namespace

void ExportGltf(const Context& context, const fs::path& path, const std::vector<std::string>& wanted,
                const fs::path& libraryFolder, const fs::path& folder, const GltfOptions& options) {
  std::unique_ptr<Source> source = OpenBlobOrLibrary(path, libraryFolder);
  const std::vector<std::string> ids = source->Select(wanted);
  std::vector<InstanceOwner> owners;
  std::vector<const corvane::platform::assets::IAssetInstance*> materials;
  for (const std::string& id : ids) {
    // A blob's packed images are read from their unpacked files; an asset
    // that cannot be unpacked (a library it connects to is not open) goes
    // as stored, and its textures are noted as left out.
    InstanceOwner instance = source->GetWithFiles(id);
    if (!instance) instance = source->Get(id);
    if (!instance) throw Failure(Quoted(path) + ": asset \"" + id + "\" cannot be read");
    // Named assets are exported whatever they are; otherwise materials.
    if (wanted.empty() && !IsMaterial(*instance)) continue;
    materials.push_back(instance.get());
    owners.push_back(std::move(instance));
  }
  if (materials.empty()) throw Failure(Quoted(path) + ": holds no material to export");

  const std::string stem = DocumentStem(path);
  Norva::GltfExportOptions exportOptions;
  exportOptions.binary = options.binary;
  exportOptions.embedImages = options.embed;
  exportOptions.imageStem = stem;
  const Norva::GltfExportResult result = Norva::GltfExport::ExportMaterials(materials, exportOptions);
  if (!result.succeeded) throw Failure(Quoted(path) + ": " + result.error);
  for (const Norva::GltfNote& note : result.dropped) Note(context, Told(path, note, "left out: "));
  for (const Norva::GltfNote& note : result.kept) Detail(context, Told(path, note, ""));

  OutputFolder output(folder, options.force);
  const std::string name = stem + (options.binary ? ".glb" : ".gltf");
  output.RequireFree(name);
  for (const Norva::GltfImageFile& image : result.images) output.RequireFree(image.name);
  // All staged first, so that a run that fails leaves none of them. The
  // images move first: a document that names files appears after them.
  StagingFolder staging(output);
  std::vector<std::string> names;
  for (const Norva::GltfImageFile& image : result.images) {
    staging.Write(image.name, image.bytes);
    names.push_back(image.name);
  }
  staging.Write(name, result.document);
  names.push_back(name);
  staging.MoveAllInto(names);
  for (const std::string& written : names) context.out << Utf8FromPath(output.Target(written)) << "\n";
}

void ImportGltf(const Context& context, const fs::path& file, const fs::path& libraryFolder, bool force) {
  const std::string document = ReadWholeFile(file);
  std::error_code error;
  const fs::path absolute = fs::absolute(file, error);
  if (error) throw Failure(Quoted(file) + ": cannot be read (" + error.message() + ")");
  const std::string stem = Utf8FromPath(file.stem());
  const Norva::GltfImportResult result =
      Norva::GltfImport::ImportMaterials(document, Utf8FromPath(absolute.parent_path()), stem.empty() ? "imported" : stem);
  if (!result.succeeded) throw Failure(Quoted(file) + ": " + result.error);
  for (const Norva::GltfNote& note : result.dropped) Note(context, Told(file, note, "left out: "));

  fs::path target = libraryFolder;
  while (!target.empty() && target.filename().empty()) target = target.parent_path();
  if (target.empty()) throw Failure(Quoted(libraryFolder) + ": is not a folder that can be written");
  const fs::file_status status = fs::symlink_status(target, error);
  const bool exists = fs::exists(status);
  if (exists && !fs::is_directory(status)) throw Failure(Quoted(target) + ": is not a folder");
  if (exists && !force && !fs::is_empty(target, error)) {
    throw Failure(Quoted(target) + ": already holds files (use --force to replace the library)");
  }

  // The library is made whole in a folder of its own beside the target,
  // checked by opening it, and only then put in the target's place. Whoever
  // can write beside the target can swap that folder for a link: its files
  // are written and moved through the folders' handles, never by path.
  const fs::path parent = target.has_parent_path() ? target.parent_path() : fs::path(".");
  OutputFolder beside(parent, true);  // the target was looked at above
  StagingFolder staging(beside);
  staging.WriteNested("library/library.json", result.library);
  // "maps/image-<n>.png": the import's own names, one folder deep.
  for (const Norva::GltfImageFile& image : result.images) staging.WriteNested("library/" + image.name, image.bytes);
  {
    // Read by path: a folder swapped in meanwhile only changes what is
    // checked, never what is moved into place.
    Norva::VelmarAssetLibrary check(LibraryText(staging.path() / "library"));
    if (!check.IsOpen()) {
      throw Failure(Quoted(file) + ": its materials do not make a library that opens (" +
                    std::string(check.Error().message.Value()) + ")");
    }
  }
  staging.MoveFolderInto("library", Utf8FromPath(target.filename()));
  context.out << Utf8FromPath(target / "library.json") << "\n";
  for (const Norva::GltfImageFile& image : result.images) {
    context.out << Utf8FromPath(target / PathFromUtf8(image.name).make_preferred()) << "\n";
  }
}

}  // namespace velmar
