#include <memory>
#include <set>
#include <string_view>

#include "Describe.h"
#include "Output.h"
#include "Progress.h"
#include "Sources.h"
#include "Verbs.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace {

// A blob that silently keeps a path instead of the file would look whole
// and break on the next machine: every file the assets (and what they
// connect to) name must be found before anything is written.
void RequireFilesFound(const fs::path& library, const std::string& id, const corvane::platform::assets::IAssetInstance& instance) {
  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  if (!Norva::VelmarUtil::MaterialToJSON(&instance, json, files)) return;
  for (const Norva::FileReference& file : files) {
    std::error_code error;
    const std::string fullPath = file.fullPath.Value();
    if (!fullPath.empty() && fs::is_regular_file(PathFromUtf8(fullPath), error)) continue;
    throw Failure(Quoted(LibraryFileOf(library)) + ": asset \"" + id + "\" names the file \"" + file.uri.Value() +
                  "\", which is not in the library's folders");
  }
}

std::string DefinitionText(const corvane::platform::assets::IAssetInstance& instance, bool library) {
  std::string text;
  if (corvane::platform::assets::IAssetDefinition* definition = instance.getAssetDefinition()) {
    corvane::platform::core::string::UTF8String value;
    if (library ? definition->getLibraryId(value) : definition->getId(value)) text = value.string();
    definition->release();
  }
  return text;
}

// The ids of the library assets that instance connects to, directly or
// further down. Each instance is walked once, and held until the walk ends
// so that its address cannot be taken by another meanwhile.
void AddConnectedIds(const corvane::platform::assets::IAssetInstance& instance, const std::string& libraryId,
                     std::set<const corvane::platform::assets::IAssetInstance*>& walked,
                     std::vector<InstanceOwner>& held, std::set<std::string>& ids) {
  corvane::platform::assets::IPropertyIterator* iterator = instance.createPropertyIterator(0);
  for (; iterator != nullptr && iterator->isValid(); iterator->next()) {
    const corvane::platform::assets::IProperty* property = iterator->current();
    for (unsigned int i = 0, count = property != nullptr ? property->getConnectedInstanceCount() : 0; i < count; ++i) {
      InstanceOwner connected(property->getConnectedInstance(i));
      if (!connected || !walked.insert(connected.get()).second) continue;
      if (DefinitionText(*connected, true) == libraryId) ids.insert(DefinitionText(*connected, false));
      held.push_back(std::move(connected));
      AddConnectedIds(*held.back(), libraryId, walked, held, ids);
    }
  }
  if (iterator != nullptr) instance.releasePropertyIterator(iterator);
}

}  // namespace

void Pack(const Context& context, const fs::path& library, const std::vector<std::string>& wanted, const fs::path& file,
          bool force) {
  std::unique_ptr<Source> source = OpenLibrary(library);
  const std::vector<std::string> ids = source->Select(wanted);
  RequireFree(file, force);

  // The instances must outlive the writer, which only borrows them.
  std::vector<InstanceOwner> instances;
  std::set<std::string> connected;
  {
    Progress progress(context.err, context.errIsTerminal, "reading assets", ids.size());
    std::set<const corvane::platform::assets::IAssetInstance*> walked;
    std::vector<InstanceOwner> held;
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(library) + ": asset \"" + id + "\" cannot be instantiated");
      RequireFilesFound(library, id, *instance);
      AddConnectedIds(*instance, DefinitionText(*instance, true), walked, held, connected);
      instances.push_back(std::move(instance));
      progress.Update(instances.size());
    }
  }
  // An asset that another one connects to is written with it: written on
  // its own too, the blob would hold it twice.
  Norva::VelmarAssetInstanceSet set;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (connected.count(ids[i]) == 0) set.Add(instances[i].get());
  }

  Norva::VelmarAssetWriter writer(set, true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  Norva::IdSet written;
  const bool serialized = writer.Write(size, bytes, written);
  std::unique_ptr<unsigned char[]> blob(bytes);
  if (!serialized) throw Failure(WithLibraryReason(Quoted(library) + ": its assets cannot be serialized"));
  WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(blob.get()), size), force);
  context.out << Utf8FromPath(file) << "\n";
}

}  // namespace velmar
