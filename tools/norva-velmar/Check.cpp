#include <memory>

#include "Describe.h"
#include "FilePaths.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "norva/VelmarAssetLibrary.h"

namespace velmar {

namespace {

std::string Place(const Norva::VelmarAssetLibraryError& error) {
  std::string place = Printable(error.file.Value());
  if (error.line > 0) place += ":" + std::to_string(error.line) + ":" + std::to_string(error.column);
  return place;
}

}  // namespace

int Check(const Context& context, const fs::path& library, bool allowOutside) {
  // A path that names no library at all is a failed run, not a finding.
  const fs::path file = LibraryFileOf(library);
  RequireReadableFile(file, "a library file");

  {
    Norva::VelmarAssetLibrary opened(LibraryText(library));
    if (!opened.IsOpen()) {
      const Norva::VelmarAssetLibraryError error = opened.Error();
      context.out << Place(error) << ": " << Printable(error.message.Value()) << "\n";
      return 1;
    }
  }

  // The file reads: what is left to find is what its assets name.
  std::unique_ptr<Source> source = OpenLibrary(library);
  const std::string where = Printable(Utf8FromPath(file));
  const ValuePlaces places(file);
  unsigned int errors = 0;
  const std::vector<std::string> ids = source->Ids();
  for (const std::string& id : ids) {
    InstanceOwner instance = source->Get(id);
    if (!instance) {
      context.out << where << ": asset " << Escaped(id) << " cannot be instantiated\n";
      ++errors;
      continue;
    }
    for (const FileDescription& found : Describe(id, *instance, *source).files) {
      const std::string fault = OutsideFilePathFault(found.uri, allowOutside);
      if (!fault.empty()) {
        context.out << where << places.Of(id, found.uri) << ": " << OutsideFilePathMessage(id, found.uri, fault) << "\n";
        ++errors;
        continue;
      }
      if (found.size) continue;
      context.out << where << ": asset " << Escaped(id) << " names the file " << Escaped(found.uri)
                  << ", which is not in the library's folders\n";
      ++errors;
    }
  }
  if (errors > 0) return 1;
  context.out << where << ": no errors in " << ids.size() << (ids.size() == 1 ? " asset" : " assets") << "\n";
  return 0;
}

}  // namespace velmar
