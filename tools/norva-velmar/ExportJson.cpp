#include <memory>
#include <utility>

#include <cjson/cJSON.h>

#include "Output.h"
#include "Progress.h"
#include "SafeName.h"
#include "Sources.h"
#include "Verbs.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace assets = corvane::platform::assets;

namespace {

bool IsMaterial(const assets::IAssetInstance& instance) {
  InstanceOwner appearance(Norva::VelmarUtil::GetGenericInstance(&instance));
  return appearance.get() == &instance;
}

// The file list beside each document: what the library's export reports.
std::string FilesDocument(const std::vector<Norva::FileReference>& files) {
  struct Deleter {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
  };
  std::unique_ptr<cJSON, Deleter> list(cJSON_CreateArray());
  if (!list) throw std::bad_alloc();
  for (const Norva::FileReference& file : files) {
    cJSON* entry = cJSON_CreateObject();
    if (entry == nullptr || !cJSON_AddItemToArray(list.get(), entry)) {
      cJSON_Delete(entry);
      throw std::bad_alloc();
    }
    if (cJSON_AddStringToObject(entry, "uri", file.uri.Value()) == nullptr ||
        cJSON_AddStringToObject(entry, "fullPath", file.fullPath.Value()) == nullptr ||
        cJSON_AddBoolToObject(entry, "isAbsolute", file.isAbsolute ? 1 : 0) == nullptr) {
      throw std::bad_alloc();
    }
  }
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(list.get()), &cJSON_free);
  if (!text) throw std::bad_alloc();
  return std::string(text.get()) + "\n";
}

struct Document {
  std::string name;
  std::string text;
};

}  // namespace

void ExportJson(const Context& context, const fs::path& path, const std::vector<std::string>& wanted,
                const fs::path& libraryFolder, const fs::path& folder, bool force) {
  std::unique_ptr<Source> source = OpenBlobOrLibrary(path, libraryFolder);
  const std::vector<std::string> ids = source->Select(wanted);

  // Every document is made before the first one is written.
  std::vector<Document> documents;
  NameBook names;
  {
    Progress progress(context.err, context.errIsTerminal, "exporting assets", ids.size());
    unsigned long long done = 0;
    for (const std::string& id : ids) {
      progress.Update(done++);
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(path) + ": asset \"" + id + "\" cannot be read");
      // Named assets are exported whatever they are; otherwise materials.
      if (wanted.empty() && !IsMaterial(*instance)) continue;
      Norva::UTF8String json;
      std::vector<Norva::FileReference> files;
      if (!Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) {
        const bool libraryClosed = Norva::LastError().code == Norva::ErrorCode::kLibraryNotOpen;
        throw Failure(WithLibraryReason(Quoted(path) + ": asset \"" + id + "\" cannot be written as a document") +
                      (libraryClosed ? " (give its folder with --library)" : ""));
      }
      const std::string stem = names.Give(id);
      documents.push_back({stem + ".json", std::string(json.Value(), json.Length())});
      documents.push_back({stem + ".files.json", FilesDocument(files)});
    }
  }

  OutputFolder output(folder, force);
  for (const Document& document : documents) output.RequireFree(document.name);
  for (const Document& document : documents) {
    const fs::path target = output.Target(document.name);
    WriteFileAtomically(target, document.text, force);
    context.out << Utf8FromPath(target) << "\n";
  }
}

}  // namespace velmar
