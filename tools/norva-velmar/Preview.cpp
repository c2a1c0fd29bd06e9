// preview: a gallery page of materials, DIR/index.html, that opens from disk
// with no server. The page template (our scene code and three.js, bundled
// at build time) is installed beside the tool; this verb fills in its data:
// the glTF of the materials with their images embedded, and one entry per
// material with its name, schema, JSON document and files. Everything goes
// inline, since a page opened from file:// may neither fetch nor load
// module scripts.
#include <fstream>
#include <iterator>
#include <memory>
#include <string_view>
#include <system_error>

#include <cjson/cJSON.h>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

#include "Describe.h"
#include "Failure.h"
#include "Output.h"
#include "Progress.h"
#include "Sources.h"
#include "Verbs.h"
#include "norva/Gltf.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace assets = corvane::platform::assets;

namespace {

constexpr const char kPageFileName[] = "page.html";
constexpr std::string_view kDataMarker = "@NORVA_PREVIEW_DATA@";

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

cJSON* Checked(cJSON* item) {
  if (item == nullptr) throw std::bad_alloc();
  return item;
}

void AddString(cJSON* object, const char* name, const std::string& value) {
  Checked(cJSON_AddStringToObject(object, name, value.c_str()));
}

void Append(cJSON* array, cJSON* item) {
  if (item == nullptr || !cJSON_AddItemToArray(array, item)) {
    cJSON_Delete(item);
    throw std::bad_alloc();
  }
}

void AddStrings(cJSON* object, const char* name, const std::vector<std::string>& values) {
  cJSON* array = Checked(cJSON_AddArrayToObject(object, name));
  for (const std::string& value : values) Append(array, cJSON_CreateString(value.c_str()));
}

bool IsMaterial(const assets::IAssetInstance& instance) {
  InstanceOwner appearance(Norva::VelmarUtil::GetGenericInstance(&instance));
  return appearance.get() == &instance;
}

// The strings of a member of the document's own material ("keywords",
// "categories"), and the tags of every material the document holds.
struct DocumentFacts {
  std::vector<std::string> keywords;
  std::vector<std::string> categories;
  std::vector<std::string> tags;
};

DocumentFacts FactsOf(const std::string& document) {
  DocumentFacts facts;
  Json root(cJSON_Parse(document.c_str()));
  if (!root) return facts;
  const cJSON* materials = cJSON_GetObjectItemCaseSensitive(root.get(), "materials");
  const cJSON* users = cJSON_GetObjectItemCaseSensitive(root.get(), "userassets");
  const cJSON* first = cJSON_IsArray(users) ? cJSON_GetArrayItem(users, 0) : nullptr;
  const char* ownId = cJSON_IsString(first) ? first->valuestring : "0";
  const cJSON* material = nullptr;
  cJSON_ArrayForEach(material, materials) {
    const cJSON* tag = cJSON_GetObjectItemCaseSensitive(material, "tag");
    if (cJSON_IsString(tag)) facts.tags.emplace_back(tag->valuestring);
    if (material->string == nullptr || std::string_view(material->string) != ownId) continue;
    for (auto [name, target] : {std::pair{"keywords", &facts.keywords}, std::pair{"categories", &facts.categories}}) {
      const cJSON* value = nullptr;
      cJSON_ArrayForEach(value, cJSON_GetObjectItemCaseSensitive(material, name)) {
        if (cJSON_IsString(value)) target->emplace_back(value->valuestring);
      }
    }
  }
  return facts;
}

std::string ReadTemplate(const fs::path& page) {
  std::error_code error;
  if (page.empty() || !fs::is_regular_file(page, error)) {
    throw Failure(Quoted(page) + ": the preview page is not installed with the tool (it is built where Node.js and "
                                 "the project's npm packages are, after npm ci)");
  }
  std::ifstream stream(page, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  if (!stream.good() && !stream.eof()) throw Failure(Quoted(page) + ": cannot be read");
  const std::size_t marker = text.find(kDataMarker);
  if (marker == std::string::npos || text.find(kDataMarker, marker + 1) != std::string::npos) {
    throw Failure(Quoted(page) + ": is not a preview page template");
  }
  return text;
}

// JSON text made safe inside a script element: "<" only ever stands inside
// a JSON string, where \u003c means the same, so no library text can end
// the element ("</script>") or open a comment.
void AppendScriptSafe(std::string& out, std::string_view json) {
  out.reserve(out.size() + json.size());
  for (const char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else {
      out += c;
    }
  }
}

std::string Printed(const cJSON* item) {
  std::unique_ptr<char, decltype(&cJSON_free)> text(cJSON_PrintUnformatted(item), &cJSON_free);
  if (!text) throw std::bad_alloc();
  return text.get();
}

}  // namespace

fs::path PreviewPageBesideTool() {
  fs::path tool;
#if defined(_WIN32)
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, &name[0], static_cast<DWORD>(name.size()));
    if (length == 0) return fs::path();
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    if (name.size() >= 32768) return fs::path();  // longer than any Windows path
    name.resize(name.size() * 2);
  }
  tool = fs::path(name);
#else
  std::error_code error;
  tool = fs::read_symlink("/proc/self/exe", error);
  if (error) return fs::path();
#endif
  // The same place below the tool's folder in the build tree and in an
  // installed tree.
  return (tool.parent_path() / PathFromUtf8(NORVA_PREVIEW_FROM_TOOL) / kPageFileName).lexically_normal();
}

void Preview(const Context& context, const fs::path& path, const std::vector<std::string>& wanted,
             const fs::path& libraryFolder, const fs::path& folder, bool force, const fs::path& page) {
  if (IsStandardStream(folder)) throw UsageError("preview writes its page into a folder; -o - is not one");
  const std::string pageTemplate = ReadTemplate(page);
  std::unique_ptr<Source> source = OpenBlobOrLibrary(path, libraryFolder);
  const std::vector<std::string> ids = source->Select(wanted);

  Json data(Checked(cJSON_CreateObject()));
  AddString(data.get(), "title", Utf8FromPath(path));
  cJSON* entries = Checked(cJSON_AddArrayToObject(data.get(), "materials"));
  std::vector<InstanceOwner> owners;
  std::vector<const assets::IAssetInstance*> materials;
  struct Card {
    std::string id;
    std::vector<std::string> tags;
    cJSON* notes;
  };
  std::vector<Card> cards;
  {
    Progress progress(context.err, context.errIsTerminal, "describing materials", ids.size());
    unsigned long long done = 0;
    for (const std::string& id : ids) {
      progress.Update(done++);
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(path) + ": asset \"" + id + "\" cannot be read");
      // Named assets are shown whatever they are; otherwise materials.
      if (wanted.empty() && !IsMaterial(*instance)) continue;
      Norva::UTF8String json;
      std::vector<Norva::FileReference> files;
      if (!Norva::VelmarUtil::MaterialToJSON(instance.get(), json, files)) {
        throw Failure(Quoted(path) + ": asset \"" + id +
                      "\" cannot be written as a document; its library must be open (give its folder with --library)");
      }
      const std::string document(json.Value(), json.Length());
      const AssetDescription description = Describe(id, *instance, *source);
      DocumentFacts facts = FactsOf(document);

      cJSON* entry = cJSON_CreateObject();
      Append(entries, entry);
      AddString(entry, "id", id);
      AddString(entry, "name", description.name);
      AddString(entry, "schema", description.schema);
      AddString(entry, "type", description.assetType);
      AddStrings(entry, "keywords", facts.keywords);
      AddStrings(entry, "categories", facts.categories);
      AddString(entry, "document", document);
      // The glTF holds the materials in the order they are handed to it.
      Checked(cJSON_AddNumberToObject(entry, "gltfMaterial", static_cast<double>(materials.size())));

      std::vector<std::string> uris;
      for (const Norva::FileReference& file : files) uris.emplace_back(file.uri.Value(), file.uri.Length());
      const std::vector<std::optional<unsigned long long>> sizes = source->FileSizes(*instance, uris);
      cJSON* fileList = Checked(cJSON_AddArrayToObject(entry, "files"));
      cJSON* notes = Checked(cJSON_AddArrayToObject(entry, "notes"));
      for (std::size_t i = 0; i < files.size(); ++i) {
        cJSON* file = cJSON_CreateObject();
        Append(fileList, file);
        const bool found = i < sizes.size() && sizes[i].has_value();
        AddString(file, "uri", uris[i]);
        AddString(file, "fullPath", files[i].fullPath.Value());
        Checked(cJSON_AddBoolToObject(file, "found", found ? 1 : 0));
        if (!found) Append(notes, cJSON_CreateString(("The file \"" + uris[i] + "\" is missing.").c_str()));
      }
      cards.push_back({id, std::move(facts.tags), notes});
      // The card shows the asset as stored; the sphere needs its files'
      // bytes, which a blob holds packed (see export-gltf).
      InstanceOwner drawn = source->GetWithFiles(id);
      if (drawn) instance = std::move(drawn);
      materials.push_back(instance.get());
      owners.push_back(std::move(instance));
    }
  }
  if (materials.empty()) throw Failure(Quoted(path) + ": holds no material to preview");

  Norva::GltfExportOptions options;
  options.embedImages = true;
  const Norva::GltfExportResult gltf = Norva::GltfExport::ExportMaterials(materials, options);
  if (!gltf.succeeded) throw Failure(Quoted(path) + ": " + gltf.error);
  // A texture left out of the glTF is noted on each card whose document
  // holds its asset.
  for (const Norva::GltfNote& note : gltf.dropped) {
    const std::string text = "Left out of the sphere: \"" + note.assetId + "\" " + note.property + ": " + note.message;
    Note(context, Utf8FromPath(path) + ": asset \"" + note.assetId + "\" " + note.property + ": left out of the sphere: " +
                      note.message);
    for (const Card& card : cards) {
      bool holds = card.id == note.assetId;
      for (const std::string& tag : card.tags) holds = holds || tag == note.assetId;
      if (holds) Append(card.notes, cJSON_CreateString(text.c_str()));
    }
  }

  // The data block: our members, then the glTF text as the export wrote it.
  std::string members = Printed(data.get());
  members.pop_back();  // the closing brace
  std::string block;
  AppendScriptSafe(block, members);
  block += ",\"gltf\":";
  AppendScriptSafe(block, gltf.document);
  block += "}";

  const std::size_t marker = pageTemplate.find(kDataMarker);
  std::string html = pageTemplate.substr(0, marker);
  html += block;
  html.append(pageTemplate, marker + kDataMarker.size(), std::string::npos);

  OutputFolder output(folder, force);
  output.RequireFree("index.html");
  context.out << Utf8FromPath(output.Write("index.html", html)) << "\n";
}

}  // namespace velmar
