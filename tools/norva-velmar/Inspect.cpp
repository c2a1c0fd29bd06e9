/*
 * Describes every asset of a blob or library and prints the descriptions as JSON or as text. All
 * are gathered before any is printed, so an asset that cannot be read ends the run with a Failure
 * and leaves no partial listing on context.out.
 */
#include "Describe.h"
#include "Progress.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"

namespace velmar {

void Inspect(const Context& context, const fs::path& path, bool json) {
  std::unique_ptr<Source> source = OpenBlobOrLibrary(path, fs::path(), context.in);
  const std::vector<std::string> ids = source->Ids();
  std::vector<AssetDescription> assets;
  assets.reserve(ids.size());
  {
    Progress progress(context.err, context.errIsTerminal, "reading assets", ids.size());
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(path) + ": asset " + Escaped(id) + " cannot be read");
      assets.push_back(Describe(id, *instance, *source));
      progress.Update(assets.size());
    }
  }
  if (json) {
    PrintJson(assets, context.out);
  } else {
    PrintText(assets, context.out);
  }
}

}  // namespace velmar
