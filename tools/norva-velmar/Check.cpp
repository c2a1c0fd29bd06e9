// check: every fault of a library in one run, in file order. A file the
// host refuses gives the host's faults, errors all; a file that reads is then
// looked at for what will not work as meant, warnings that fail the run only
// with --strict. Each kind of finding is one function below that appends to
// the findings; a new kind is one more of them.
#include <cjson/cJSON.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Describe.h"
#include "FilePaths.h"
#include "LibraryPlaces.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace {

namespace assets = corvane::platform::assets;

struct Finding {
  enum class Severity { kError, kWarning };
  Severity severity = Severity::kError;
  std::string file;
  TextPlace place;  // 0, 0: the cause has no place in the file
  std::string message;
};

// What the findings of a library that reads are told about.
struct CheckedLibrary {
  std::string file;  // the library file, as findings name it
  const LibraryPlaces& places;
  const std::vector<AssetDescription>& assets;
};

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string Joined(const std::set<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

// The name of `names` that differs from `name` in case alone, the usual
// slip in a schema name; empty when none does.
std::string SameIgnoringCase(const std::string& name, const std::set<std::string>& names) {
  const auto lower = [](std::string text) {
    for (char& c : text) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
  };
  for (const std::string& candidate : names) {
    if (lower(candidate) == lower(name)) return candidate;
  }
  return std::string();
}

void Warn(std::vector<Finding>& findings, const CheckedLibrary& library, TextPlace place, std::string message) {
  findings.push_back(Finding{Finding::Severity::kWarning, library.file, place, std::move(message)});
}

// The schemas and asset types that the system library defines.
struct SystemDefinitions {
  std::set<std::string> schemas;
  std::set<std::string> types;
};

SystemDefinitions SystemLibraryDefinitions() {
  SystemDefinitions defined;
  const assets::IAssetLibrary* system = Norva::VelmarUtil::LoadSystemAssetLibrary();
  if (system == nullptr) return defined;
  for (unsigned int i = 0; i < system->getAssetCount(); ++i) {
    corvane::platform::core::string::UTF8String id;
    if (!system->getAssetId(i, id)) continue;
    InstanceOwner instance(Norva::VelmarUtil::GetAssetInstance(id));
    const assets::ISchemaDefinition* schema = instance ? instance->getDefinition() : nullptr;
    if (schema == nullptr) continue;
    corvane::platform::core::string::UTF8String text;
    if (schema->getSchemaName(text)) defined.schemas.insert(text.string());
    if (schema->getAssetType(text)) defined.types.insert(text.string());
  }
  return defined;
}

// A schema or asset type that the system library does not define: the
// asset is no material or texture that the exports know (export-json passes
// over an asset of another type).
void CheckDefinitions(const CheckedLibrary& library, std::vector<Finding>& findings) {
  const SystemDefinitions defined = SystemLibraryDefinitions();
  if (defined.schemas.empty()) return;  // no system library to compare with
  for (const AssetDescription& asset : library.assets) {
    if (defined.schemas.count(asset.schema) == 0) {
      const std::string near = SameIgnoringCase(asset.schema, defined.schemas);
      Warn(findings, library, library.places.AssetMember(asset.id, "schema"),
           "asset " + Quote(asset.id) + " has the schema " + Quote(asset.schema) +
               ", which the system library does not define; " +
               (near.empty() ? "the schemas are " + Joined(defined.schemas) : "did you mean " + Quote(near) + "?"));
    }
    if (defined.types.count(asset.assetType) == 0) {
      Warn(findings, library, library.places.AssetMember(asset.id, "type"),
           "asset " + Quote(asset.id) + " has the asset type " + Quote(asset.assetType) +
               ", which the system library does not define; the types are " + Joined(defined.types));
    }
  }
}

// A texture property connected to an asset that is no texture, a material
// most often: the material's channel then shows nothing.
void CheckTextureConnections(const CheckedLibrary& library, std::vector<Finding>& findings) {
  std::map<std::string, std::string> typeOf;
  for (const AssetDescription& asset : library.assets) typeOf.emplace(asset.definition, asset.assetType);
  for (const AssetDescription& asset : library.assets) {
    for (const PropertyDescription& property : asset.properties) {
      if (property.type != "texture") continue;
      for (std::size_t i = 0; i < property.connections.size(); ++i) {
        const auto connected = typeOf.find(property.connections[i]);
        if (connected == typeOf.end() || connected->second == "texture") continue;
        Warn(findings, library, library.places.PropertyElement(asset.id, property.name, "connections", i),
             "asset " + Quote(asset.id) + " texture " + Quote(property.name) + " connects to " +
                 Quote(property.connections[i]) + ", " +
                 (connected->second == "materialappearance" ? std::string("a material")
                                                            : "an asset of type " + Quote(connected->second)) +
                 ", not a texture");
      }
    }
  }
}

// A file path that is absolute or climbs out of the library's folders: an
// error, since pack refuses it (absolute ones not with allowOutside). One
// that leads to no file through the folders: pack refuses the asset, and an
// export names a file that is not there.
void CheckFiles(const CheckedLibrary& library, bool allowOutside, std::vector<Finding>& findings) {
  for (const AssetDescription& asset : library.assets) {
    std::set<std::string> missing;
    std::set<std::string> outside;
    for (const FileDescription& file : asset.files) {
      if (!OutsideFilePathFault(file.uri, allowOutside).empty()) {
        outside.insert(file.uri);
      } else if (!file.size) {
        missing.insert(file.uri);
      }
    }
    if (missing.empty() && outside.empty()) continue;
    for (const PropertyDescription& property : asset.properties) {
      if (property.type != "uri") continue;
      for (std::size_t i = 0; i < property.values.size(); ++i) {
        const std::string& value = property.values[i].text;
        if (outside.count(value) != 0) {
          findings.push_back(Finding{Finding::Severity::kError, library.file,
                                     library.places.PropertyElement(asset.id, property.name, "values", i),
                                     "asset " + Quote(asset.id) + " uri " + Quote(property.name) + " names the file " +
                                         Quote(value) + ", " + OutsideFilePathFault(value, allowOutside) +
                                         "; a library's files are found through its folders (give "
                                         "--allow-outside-files for a library you trust)"});
          continue;
        }
        if (missing.count(property.values[i].text) == 0) continue;
        Warn(findings, library, library.places.PropertyElement(asset.id, property.name, "values", i),
             "asset " + Quote(asset.id) + " uri " + Quote(property.name) + " names the file " +
                 Quote(property.values[i].text) + ", which is not in the library's folders");
      }
    }
  }
}

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrintText(const std::vector<Finding>& findings, std::ostream& out) {
  for (const Finding& finding : findings) {
    // Texts of the library reach the terminal escaped.
    out << Printable(finding.file);
    if (finding.place.line > 0) out << ":" << finding.place.line << ":" << finding.place.column;
    out << ": " << (finding.severity == Finding::Severity::kWarning ? "warning: " : "") << Printable(finding.message)
        << "\n";
  }
}

void PrintJson(const std::vector<Finding>& findings, std::ostream& out) {
  std::unique_ptr<cJSON, decltype(&cJSON_Delete)> array(cJSON_CreateArray(), &cJSON_Delete);
  if (!array) throw std::bad_alloc();
  for (const Finding& finding : findings) {
    cJSON* item = cJSON_CreateObject();
    if (item == nullptr) throw std::bad_alloc();
    cJSON_AddItemToArray(array.get(), item);
    const bool placed = finding.place.line > 0;
    const bool added =
        cJSON_AddStringToObject(item, "file", finding.file.c_str()) != nullptr &&
        (placed ? cJSON_AddNumberToObject(item, "line", finding.place.line)
                : cJSON_AddNullToObject(item, "line")) != nullptr &&
        (placed ? cJSON_AddNumberToObject(item, "column", finding.place.column)
                : cJSON_AddNullToObject(item, "column")) != nullptr &&
        cJSON_AddStringToObject(item, "severity",
                                finding.severity == Finding::Severity::kWarning ? "warning" : "error") != nullptr &&
        cJSON_AddStringToObject(item, "message", finding.message.c_str()) != nullptr;
    if (!added) throw std::bad_alloc();
  }
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_Print(array.get()), &cJSON_free);
  if (!text) throw std::bad_alloc();
  out << JsonPrintable(text.get()) << "\n";
}

}  // namespace

int Check(const Context& context, const fs::path& library, bool json, bool strict, bool allowOutside) {
  // A path that names no library at all is a failed run, not a finding.
  const fs::path file = LibraryFileOf(library);
  RequireReadableFile(file, "a library file");

  std::vector<Finding> findings;
  {
    Norva::VelmarAssetLibrary opened(LibraryText(library));
    for (const Norva::VelmarAssetLibraryError& error : opened.Errors()) {
      findings.push_back(Finding{Finding::Severity::kError, error.file.Value(), TextPlace{error.line, error.column},
                                 error.message.Value()});
    }
  }

  std::size_t assetCount = 0;
  if (findings.empty()) {
    // The file reads: what is left to find is what its assets mean.
    std::unique_ptr<Source> source = OpenLibrary(library);
    const std::string where = Utf8FromPath(file);
    std::vector<AssetDescription> assets;
    const std::vector<std::string> ids = source->Ids();
    assetCount = ids.size();
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) {
        findings.push_back(Finding{Finding::Severity::kError, where, TextPlace(),
                                   "asset " + Quote(id) + " cannot be instantiated"});
        continue;
      }
      assets.push_back(Describe(id, *instance, *source));
    }
    const std::string text = ReadText(file);
    const LibraryPlaces places(text);
    const CheckedLibrary checked{where, places, assets};
    CheckDefinitions(checked, findings);
    CheckTextureConnections(checked, findings);
    CheckFiles(checked, allowOutside, findings);
    // In file order; those without a place last, as found.
    std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
      const auto key = [](const Finding& f) {
        return std::make_tuple(f.place.line == 0, f.place.line, f.place.column);
      };
      return key(a) < key(b);
    });
  }

  const auto errors = static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(), [](const Finding& f) {
    return f.severity == Finding::Severity::kError;
  }));
  const std::size_t warnings = findings.size() - errors;
  if (json) {
    PrintJson(findings, context.out);
  } else {
    PrintText(findings, context.out);
    if (errors == 0) {
      context.out << Utf8FromPath(file) << ": no errors in " << assetCount
                  << (assetCount == 1 ? " asset" : " assets");
      if (warnings > 0) context.out << ", " << warnings << (warnings == 1 ? " warning" : " warnings");
      context.out << "\n";
    }
  }
  return errors > 0 || (strict && warnings > 0) ? 1 : 0;
}

}  // namespace velmar
