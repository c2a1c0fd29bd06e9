// What the Python module holds of the library: assets, blobs and open
// libraries as plain C++ objects, each owning its asset API objects through
// RAII owners, and the plain records that property reads give. The binding
// layer (Module.cpp) only turns these into Python objects and errors.
//
// Lifetime: an Asset owns one reference to its instance. An asset extracted
// from a blob also shares the blob's readers, since its instance is read
// through their streams: the readers end with the last of the blob and its
// assets, whatever order a script drops them in.
//
// Threads: BlobState and LibraryState take a lock of their own around their
// reader or library, which are for one thread at a time; callers release
// the GIL before taking it. Assets are never changed once made, so any
// number of threads may read or export one at once.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane/platform/assets/AssetApi.h"
#include "norva/FileReference.h"
#include "norva/Gltf.h"
#include "norva/LastError.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarAssetReader.h"

namespace norvapython {

namespace assets = corvane::platform::assets;

// A failure the module reports as norva_velmar.Error, or the subclass of
// its code.
class Failure : public std::runtime_error {
 public:
  Failure(Norva::ErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  Norva::ErrorCode code() const { return code_; }

 private:
  Norva::ErrorCode code_;
};

// Throws why the calling thread's last call of the library failed, as the
// library tells it; a Failure of `code` and `otherwise` when it left no
// record. Call it on the thread of the failed call, before any other call.
[[noreturn]] void ThrowLastError(Norva::ErrorCode code, const std::string& otherwise);

// Use of a library or blob after close(): ValueError, as for closed files.
class ClosedFailure : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Why a library was refused, with its place.
class LibraryFailure : public Failure {
 public:
  explicit LibraryFailure(const Norva::VelmarAssetLibraryError& error);
  std::string file;
  unsigned int line = 0;
  unsigned int column = 0;
  std::string reason;
};

struct InstanceReleaser {
  void operator()(const assets::IAssetInstance* instance) const {
    if (instance != nullptr) instance->release();
  }
};
using InstanceOwner = std::unique_ptr<assets::IAssetInstance, InstanceReleaser>;

// UTF-8 from the module's text to the framework's wide text.
Norva::UTF16String Wide(const std::string& text);
std::string Narrow(const Norva::UTF16String& text);

class Asset {
 public:
  // keeper: what must outlive the instance (a blob's readers), or null.
  Asset(InstanceOwner instance, std::string id, std::shared_ptr<void> keeper);
  Asset(const Asset&) = delete;
  Asset& operator=(const Asset&) = delete;

  const assets::IAssetInstance& instance() const { return *instance_; }
  assets::IAssetInstance* get() const { return instance_.get(); }
  const std::shared_ptr<void>& keeper() const { return keeper_; }
  // The id it was asked for under (library or blob id); the instance's own
  // id for a connected or converted asset.
  const std::string& id() const { return id_; }

 private:
  std::shared_ptr<void> keeper_;  // declared first: ends after the instance
  InstanceOwner instance_;
  std::string id_;
};
using AssetHandle = std::shared_ptr<Asset>;

// The texts of an asset's definition and schema; empty where it has none.
struct AssetSummary {
  std::string schema;
  std::string type;
  std::string definition;
  std::string library;
  std::string name;  // the UIName text
  std::vector<std::string> keywords;
  std::vector<std::string> categories;
};
AssetSummary Summarize(const Asset& asset);

// One entry of a property's value.
struct Entry {
  enum class Kind { kNone, kText, kBoolean, kInteger, kScalar, kColor, kChoice };
  Kind kind = Kind::kNone;
  std::string text;  // kText; kChoice: the selected entry's name (empty: none)
  bool boolean = false;
  long long integer = 0;  // kInteger; kChoice: the selected index
  double numbers[4] = {0, 0, 0, 0};  // kScalar: [0]; kColor: red, green, blue, alpha
};

struct PropertyRecord {
  std::string name;
  std::string type;  // the library file's names: "text", "scalar", ...
  bool hasUnit = false;  // scalars only
  std::string unit;      // "" for a scalar without unit
  unsigned int flags = 0;
  std::vector<Entry> entries;
  std::vector<AssetHandle> connections;  // null for an empty connection
  std::vector<std::string> choices;      // choice lists: every entry name
};
// Every property in the definition's order; connections become assets that
// share the asset's keeper.
std::vector<PropertyRecord> ReadProperties(const Asset& asset);

// The document and its files; Failure when the library cannot write it.
struct Document {
  std::string json;
  std::vector<Norva::FileReference> files;
};
Document ExportMaterial(const Asset& asset);

// An open library, closed on Close() or at the end.
class LibraryState {
 public:
  explicit LibraryState(const std::string& path);  // throws LibraryFailure
  void Close();
  bool IsOpen();
  std::string Identifier();
  std::vector<std::string> AssetIds();
  // Null when the library holds no such asset. Failure when it is closed.
  AssetHandle Instantiate(const std::string& id);

 private:
  void RequireOpen() const;
  std::mutex mutex_;
  std::string path_;
  std::unique_ptr<Norva::VelmarAssetLibrary> library_;
};

// Serialized assets read from bytes or a file. Each extraction folder gets
// a reader of its own, which the folder is handed to when it is made.
class BlobState : public std::enable_shared_from_this<BlobState> {
 public:
  // Reads once to check the data. Failure when the reader refuses it.
  static std::shared_ptr<BlobState> FromBytes(std::string bytes, const std::string& library);
  static std::shared_ptr<BlobState> FromFile(const std::string& path, const std::string& library);

  std::vector<std::string> AssetIds();
  // The assets of the ids found, in the order of ids, extracted into folder.
  // faults receives the library's reason for each id left out, or whose
  // files were not all extracted.
  std::vector<AssetHandle> Extract(const std::vector<std::string>& ids, const std::string& folder,
                                   std::vector<std::string>& faults);
  // The files extracted so far, folder by folder in the order first used.
  std::vector<std::string> ExtractedFiles();

 private:
  BlobState() = default;
  Norva::VelmarAssetReader& ReaderFor(const std::string& folder);  // REQUIRES: mutex_ held
  std::unique_ptr<Norva::VelmarAssetReader> NewReader(const std::string& folder);

  std::mutex mutex_;
  bool fromFile_ = false;
  std::string bytes_;
  std::string path_;
  std::string library_;
  std::vector<std::string> folders_;  // in the order first used
  std::map<std::string, std::unique_ptr<Norva::VelmarAssetReader>> readers_;
};

// write_blob: the serialized assets, or Failure.
std::string WriteBlob(const std::vector<AssetHandle>& assets, bool packFiles);
void WriteBlobFile(const std::vector<AssetHandle>& assets, bool packFiles, const std::string& path);

// A new instance of the system library's asset, or Failure.
AssetHandle NewSystemAsset(const std::string& assetId);
// CommonToVelmar and VelmarToCommonUtil over the module's objects.
AssetHandle RenderStyleToAsset(const Norva::RenderStyle& style, const std::map<std::string, AssetHandle>& textures);
AssetHandle TextureToAsset(const Norva::MaterialTexture& texture, const std::string& folder);
struct CommonTextures {
  Norva::RenderStyle style;
  std::vector<Norva::MaterialTexture> textures;
};
CommonTextures AssetToRenderStyle(const Asset& asset, const Norva::RenderStyle& start);
Document RenderStyleToJson(const Norva::RenderStyle& style, const std::map<std::string, AssetHandle>& textures);

// GltfExport and GltfImport over the module's objects; Failure when the
// library writes or reads nothing.
Norva::GltfExportResult ExportGltf(const std::vector<AssetHandle>& materials, const Norva::GltfExportOptions& options);
Norva::GltfImportResult ImportGltf(const std::string& document, const std::string& folder, const std::string& identifier);

}  // namespace norvapython
