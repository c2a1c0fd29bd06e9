// Fuzz target: library file bytes written as library.json into a fresh
// library folder (beside two small images), opened through the manager;
// every asset it lists is looked up, instantiated, has its URIs extracted
// into a fresh folder and is exported; then a blob that connects to the
// library's first asset is read with the library as the reader's source.
//
// Besides the sanitizers and the checks of InputScope: the manager opens
// exactly the files that the library file parser takes and gives the
// parser's reason for the others, the library answers its identifier and
// every asset it lists, and nothing written leaves the extraction folder.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "assets/LibraryFile.h"
#include "assets/serialization/BlobFormat.h"
#include "corvane/platform/assets/AssetApi.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetReader.h"
#include "norvacore/IdSet.h"
#include "support/Exercise.h"
#include "support/FuzzSupport.h"

namespace {

namespace assets = corvane::platform::assets;
namespace host = corvane::platform::assets::host;
namespace fs = std::filesystem;
using corvane::platform::core::string::UTF8String;
using fuzzsupport::Fail;
using fuzzsupport::Require;
using fuzzsupport::WriteFile;

const char kImage[] = "\x89PNG\r\n\x1a\n-fuzz-image";

// Every URI of the instance's properties, extracted from the library.
void ExtractUris(assets::IAssetLibrary& library, const assets::IAssetInstance& instance, const fs::path& folder) {
  const UTF8String into(folder.u8string());
  assets::IPropertyIterator* iterator = instance.createPropertyIterator(1);
  for (; iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    if (property == nullptr || property->getType() != assets::kPropertyUri) continue;
    const auto* value = dynamic_cast<const assets::IUriValue*>(property->getValue());
    if (value == nullptr) continue;
    for (unsigned int i = 0; i < value->getCount(); ++i) {
      UTF8String uri;
      UTF8String path;
      if (value->getUri(uri, i)) library.extractFile(path, uri, into, 0);
    }
  }
  instance.releasePropertyIterator(iterator);
}

// A blob of one material that reaches the library's asset `assetId` through
// a library connection and names two files that only the library holds.
std::string BlobReaching(const std::string& libraryPath, const std::string& identifier, const std::string& assetId) {
  host::BlobIndex index;
  index.libraries.push_back({libraryPath, identifier});
  host::AssetRecord material;
  material.id = "material";
  material.schemaName = "GenericSchema";
  material.assetType = "materialappearance";
  host::PropertyRecord bump;
  bump.name = "generic_bump_map";
  bump.type = assets::kPropertyTexture;
  bump.connected = true;
  host::ConnectionRecord connection;
  connection.kind = host::ConnectionKind::kLibrary;
  connection.target = 0;
  connection.assetId = assetId;
  bump.connections.push_back(connection);
  material.properties.push_back(bump);
  host::PropertyRecord files;
  files.name = "unifiedbitmap_Bitmap";
  files.type = assets::kPropertyUri;
  files.kind = host::ValueKind::kStrings;
  files.strings = {"zem:?asset=/maps/wood.png", "zem:?asset=/wood.png"};
  material.properties.push_back(files);
  index.assets.push_back(material);
  return host::EncodeIndex(index, true);
}

class ManagerReference {
 public:
  ManagerReference() : manager_(assets::GetIAssetLibraryManager()) {
    if (manager_ == nullptr || !manager_->initialize()) Fail("no asset library manager");
  }
  ~ManagerReference() { manager_->release(); }
  ManagerReference(const ManagerReference&) = delete;
  ManagerReference& operator=(const ManagerReference&) = delete;
  assets::IAssetLibraryManager* operator->() const { return manager_; }

 private:
  assets::IAssetLibraryManager* manager_;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::Initialize();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::InputScope scope;
  {
    const fs::path libraryFolder = scope.workFolder("library");
    // The images stay from one input to the next; only the library file changes.
    static const bool imagesWritten = [&libraryFolder] {
      WriteFile(libraryFolder / "maps" / "wood.png", kImage, sizeof kImage - 1);
      WriteFile(libraryFolder / "wood.png", kImage, sizeof kImage - 1);
      return true;
    }();
    static_cast<void>(imagesWritten);
    WriteFile(libraryFolder / host::kLibraryFileName, reinterpret_cast<const char*>(data), size);

    std::string identifier;
    std::vector<std::string> ids;
    bool parsed = false;
    assets::LibraryError parserError;
    {
      host::LibraryContent content;
      parsed = host::ParseLibraryFile(std::string(reinterpret_cast<const char*>(data), size), content, parserError);
      identifier = content.identifier;
      for (const host::DefinitionReference& asset : content.assets) {
        UTF8String id;
        asset->getId(id);
        ids.push_back(id.string());
      }
    }

    ManagerReference manager;
    const std::string libraryPath = libraryFolder.u8string();
    assets::IAssetLibrary* library = manager->openLibrary(UTF8String(libraryPath));
    if ((library != nullptr) != parsed) {
      Fail(parsed ? "the manager refused a library file the parser takes"
                  : "the manager opened a library file the parser refuses");
    }
    if (library == nullptr) {
      assets::LibraryError reported;
      Require(manager->getLastLibraryError(reported), "a refused library says why");
      Require(reported.line == parserError.line && reported.column == parserError.column &&
                  reported.message == parserError.message,
              "a refused library gives the parser's reason");
    }
    if (library != nullptr) {
      UTF8String answered;
      library->getIdentifier(answered);
      Require(answered.string() == identifier, "the library answers the identifier of its file");

      Norva::VelmarAssetInstanceSet instances;
      for (const std::string& id : ids) {
        assets::AssetLookupResult* result = library->findAsset(UTF8String(id));
        Require(result != nullptr && !result->isEmpty(), "every listed asset is found");
        assets::IAssetDefinition* definition = result->getAsset();
        assets::IAssetInstance* instance = library->instantiate(definition);
        if (definition != nullptr) definition->release();
        library->releaseResult(result);
        Require(instance != nullptr, "every listed asset is instantiated");
        ExtractUris(*library, *instance, scope.folder());
        instances.Add(instance);
      }
      std::string unknown = "no such asset";
      while (std::find(ids.begin(), ids.end(), unknown) != ids.end()) unknown += '~';
      assets::AssetLookupResult* missing = library->findAsset(UTF8String(unknown));
      Require(missing != nullptr && missing->isEmpty(), "an unknown id finds nothing");
      library->releaseResult(missing);

      const Norva::UTF16String folder = fuzzsupport::FrameworkPath(scope.folder());
      {
        // Read while the library is open, then after a second open through
        // the reader itself.
        Norva::VelmarAssetReader reader(fuzzsupport::FrameworkPath(libraryFolder), folder);
        std::string blob = BlobReaching(libraryPath, identifier, ids.empty() ? std::string("Generic") : ids.front());
        Require(reader.Read(static_cast<unsigned int>(blob.size()), reinterpret_cast<unsigned char*>(&blob[0])),
                "a blob reaching the library reads");
        Norva::IdSet material;
        material.AddWithUniquenessCheck("material");
        Norva::VelmarAssetInstanceSet extracted;
        reader.ExtractAssets(material, extracted);
        for (unsigned int i = 0; i < extracted.Size(); ++i) instances.Add(extracted.At(i));
        fuzzsupport::ExerciseInstances(instances, folder);
        for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
      }
      manager->closeLibrary(library);
    }
  }
  scope.Finish();
  return 0;
}
