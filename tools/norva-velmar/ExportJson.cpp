#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <cjson/cJSON.h>

#include "Output.h"
#include "Progress.h"
#include "SafeName.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace assets = corvane::platform::assets;

namespace {

// An asset counts as a material when the library gives back the very same instance as its generic
// form. Another instance, or none, means that it is something else.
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
      // The list does not own an entry that could not be added, so it is freed here. cJSON_Delete
      // accepts null, which covers a failed creation. Once added, the entry is freed with the
      // list.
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

// Why the document leaves a property out, or null when it carries it: the
// document has a section for each type it knows but the further text kind,
// and shows no hidden property.
const char* LeftOutBecause(const assets::IProperty& property) {
  if ((property.getFlags() & assets::kFlagHidden) != 0) return "it is hidden";
  switch (property.getType()) {
    case assets::kPropertyText:
    case assets::kPropertyUri:
    case assets::kPropertyBoolean:
    case assets::kPropertyInteger:
    case assets::kPropertyScalar:
    case assets::kPropertyColor:
    case assets::kPropertyTexture:
    case assets::kPropertyChoiceList:
    case assets::kPropertyUuid:
    case assets::kPropertyReference:
      return nullptr;
    case assets::kPropertyTextFurther:
      return "the document has no section for the further text kind";
    default:
      return "its type is not one the document knows";
  }
}

std::string DefinitionIdOf(const assets::IAssetInstance& instance) {
  std::string id;
  if (assets::IAssetDefinition* definition = instance.getAssetDefinition()) {
    corvane::platform::core::string::UTF8String text;
    definition->getId(text);
    id = text.string();
    definition->release();
  }
  return id;
}

// Tells, when verbose, each property of instance and of what it connects to
// (each instance once, as the document holds it once) that the document
// leaves out. The connected instances are held until the walk ends, so that
// no address is taken twice.
void TellLeftOut(const Context& context, const std::string& id, const assets::IAssetInstance& instance,
                 std::set<const assets::IAssetInstance*>& walked, std::vector<InstanceOwner>& held) {
  const std::string owner = walked.empty() ? "asset " + Escaped(id)
                                           : "asset " + Escaped(id) + " (its connected " +
                                                 Escaped(DefinitionIdOf(instance)) + ")";
  walked.insert(&instance);
  // The instance's own first, then what it connects to.
  const std::size_t firstConnected = held.size();
  assets::IPropertyIterator* iterator = instance.createPropertyIterator(0);
  for (; iterator != nullptr && iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    if (property == nullptr) continue;
    if (const char* reason = LeftOutBecause(*property)) {
      corvane::platform::core::string::UTF8String name;
      property->getName(name);
      Detail(context, owner + ": property \"" + name.string() + "\" is left out of the document: " + reason);
    }
    for (unsigned int i = 0, count = property->getConnectedInstanceCount(); i < count; ++i) {
      InstanceOwner connected(property->getConnectedInstance(i));
      if (!connected || !walked.insert(connected.get()).second) continue;
      held.push_back(std::move(connected));
    }
  }
  if (iterator != nullptr) instance.releasePropertyIterator(iterator);
  const std::size_t lastConnected = held.size();
  for (std::size_t i = firstConnected; i < lastConnected; ++i) TellLeftOut(context, id, *held[i], walked, held);
}

}  // namespace

void ExportJson(const Context& context, const fs::path& path, const std::vector<std::string>& wanted,
                const fs::path& libraryFolder, const fs::path& folder, bool force) {
  const bool toStandardOutput = IsStandardStream(folder);
  if (toStandardOutput && wanted.size() != 1) {
    throw UsageError("-o - takes exactly one --asset: the standard output holds one document");
  }
  std::unique_ptr<Source> source = OpenBlobOrLibrary(path, libraryFolder, context.in);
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
      if (!instance) throw Failure(Quoted(path) + ": asset " + Escaped(id) + " cannot be read");
      // Named assets are exported whatever they are; otherwise materials.
      if (wanted.empty() && !IsMaterial(*instance)) continue;
      Norva::UTF8String json;
      std::vector<Norva::FileReference> files;
      if (!Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) {
        const bool libraryClosed = Norva::LastError().code == Norva::ErrorCode::kLibraryNotOpen;
        throw Failure(WithLibraryReason(Quoted(path) + ": asset " + Escaped(id) + " cannot be written as a document") +
                      (libraryClosed ? " (give its folder with --library)" : ""));
      }
      if (context.verbosity == Verbosity::kVerbose) {
        std::set<const assets::IAssetInstance*> walked;
        std::vector<InstanceOwner> held;
        TellLeftOut(context, id, *instance, walked, held);
      }
      // A blob's ids are the writer's; the asset it was made from names the
      // document where the blob records one.
      const std::string definition = DefinitionIdOf(*instance);
      const std::string stem = names.Give(definition.empty() ? id : definition);
      documents.push_back({stem + ".json", std::string(json.Value(), json.Length())});
      documents.push_back({stem + ".files.json", FilesDocument(files)});
    }
  }

  if (toStandardOutput) {
    // The document alone: its file list has no place beside it there.
    context.out << documents.front().text;
    return;
  }
  OutputFolder output(folder, force);
  for (const Document& document : documents) output.RequireFree(document.name);
  // Every document is staged before any takes its place, so that a run
  // that fails (a full disk) leaves none of them, nor replaces any.
  StagingFolder staging(output);
  std::vector<std::string> staged;
  for (const Document& document : documents) {
    staging.Write(document.name, document.text);
    staged.push_back(document.name);
  }
  staging.MoveAllInto(staged);
  for (const std::string& name : staged) context.out << Utf8FromPath(output.Target(name)) << "\n";
}

}  // namespace velmar
