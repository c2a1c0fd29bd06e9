#include <memory>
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

}  // namespace

void Pack(const Context& context, const fs::path& library, const std::vector<std::string>& wanted, const fs::path& file,
          bool force) {
  std::unique_ptr<Source> source = OpenLibrary(library);
  const std::vector<std::string> ids = source->Select(wanted);
  RequireFree(file, force);

  // The instances must outlive the writer, which only borrows them.
  std::vector<InstanceOwner> instances;
  Norva::VelmarAssetInstanceSet set;
  {
    Progress progress(context.err, context.errIsTerminal, "reading assets", ids.size());
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(library) + ": asset \"" + id + "\" cannot be instantiated");
      RequireFilesFound(library, id, *instance);
      set.Add(instance.get());
      instances.push_back(std::move(instance));
      progress.Update(instances.size());
    }
  }

  Norva::VelmarAssetWriter writer(set, true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  Norva::IdSet written;
  const bool serialized = writer.Write(size, bytes, written);
  std::unique_ptr<unsigned char[]> blob(bytes);
  if (!serialized) throw Failure(Quoted(library) + ": its assets cannot be serialized");
  WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(blob.get()), size), force);
  context.out << Utf8FromPath(file) << "\n";
}

}  // namespace velmar
