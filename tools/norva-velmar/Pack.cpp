#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string_view>

#include "Describe.h"
#include "FilePaths.h"
#include "Output.h"
#include "Progress.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarUtil.h"

namespace velmar {

namespace {

// Bytes handed to the standard output at once, so that the progress line
// follows a large blob.
constexpr std::size_t kOutputPiece = std::size_t{1} << 20;

// A blob that silently keeps a path instead of the file would look whole
// and break on the next machine: every file the assets (and what they
// connect to) name must be found before anything is written. The full path
// of each is added to found.

// What a blob can hold: its size is a 32-bit count. Files are weighed before
// any is read, so that one too large is named instead of read whole first.
class FileBudget {
 public:
  void Take(const fs::path& file) {
    if (!taken_.insert(file.lexically_normal()).second) return;  // packed once
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error) return;
    if (size > kBlobLimit - total_) {
      throw Failure(Quoted(file) + ": " + std::to_string(size) + " bytes, more than a blob can hold beside the " +
                    std::to_string(total_) + " bytes of the files before it (4 GiB in all)");
    }
    total_ += size;
  }

 private:
  static constexpr std::uintmax_t kBlobLimit = 0xFFFFFFFFu - (1u << 20);  // room for the index
  std::set<fs::path> taken_;
  std::uintmax_t total_ = 0;
};
void RequireFilesFound(const fs::path& library, const std::string& id, const corvane::platform::assets::IAssetInstance& instance,
                       bool allowOutside, const ValuePlaces& places, FileBudget& budget, std::set<std::string>& found) {
  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  if (!Norva::VelmarUtil::MaterialToJSON(&instance, json, files)) return;
  for (const Norva::FileReference& file : files) {
    const std::string uri = file.uri.Value();
    const std::string fault = OutsideFilePathFault(uri, allowOutside);
    if (!fault.empty()) {
      // Unquoted with a place, as editors and problem matchers read it.
      const std::string at = places.Of(id, uri);
      const std::string where =
          at.empty() ? Quoted(LibraryFileOf(library)) : Printable(Utf8FromPath(LibraryFileOf(library))) + at;
      throw Failure(where + ": " + OutsideFilePathMessage(id, uri, fault));
    }
    std::error_code error;
    const std::string fullPath = file.fullPath.Value();
    if (!fullPath.empty() && fs::is_regular_file(PathFromUtf8(fullPath), error)) {
      budget.Take(PathFromUtf8(fullPath));
      found.insert(fullPath);
      continue;
    }
    throw Failure(Quoted(LibraryFileOf(library)) + ": asset " + Escaped(id) + " names the file " + Escaped(file.uri.Value()) +
                  ", which is not in the library's folders");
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
          bool force, bool allowOutside) {
  const bool toStandardOutput = IsStandardStream(file);
  // A blob is bytes for a program, not for a terminal, where it would
  // garble the screen.
  if (toStandardOutput && context.outIsTerminal) {
    throw Failure("the standard output is a terminal, which takes no blob; give -o FILE, or send it to a file or a "
                  "pipe");
  }
  std::unique_ptr<Source> source = OpenLibrary(library);
  const ValuePlaces places(LibraryFileOf(library));
  FileBudget budget;
  const std::vector<std::string> ids = source->Select(wanted);
  if (!toStandardOutput) RequireFree(file, force);

  // The instances must outlive the writer, which only borrows them.
  std::vector<InstanceOwner> instances;
  std::set<std::string> connected;
  std::set<std::string> files;
  {
    Progress progress(context.err, context.errIsTerminal, "reading assets", ids.size());
    std::set<const corvane::platform::assets::IAssetInstance*> walked;
    std::vector<InstanceOwner> held;
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(library) + ": asset " + Escaped(id) + " cannot be instantiated");
      RequireFilesFound(library, id, *instance, allowOutside, places, budget, files);
      AddConnectedIds(*instance, DefinitionText(*instance, true), walked, held, connected);
      instances.push_back(std::move(instance));
      progress.Update(instances.size());
    }
  }
  // An asset that another one connects to is written with it: written on
  // its own too, the blob would hold it twice.
  Norva::VelmarAssetInstanceSet set;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (connected.count(ids[i]) == 0) {
      set.Add(instances[i].get());
    } else if (!wanted.empty()) {
      Note(context, "asset " + Escaped(ids[i]) + " is written with an asset that connects to it, not again on its own");
    }
  }

  // Started before the blob is made, so that a long serialization counts
  // towards the quiet second and the line shows as soon as bytes are written.
  Progress progress(context.err, context.errIsTerminal, "writing the blob", 0, &std::chrono::steady_clock::now,
                    Progress::Unit::kBytes);
  // Named by content, so that packing the same library again gives the
  // same bytes (and unpacking both, the same files).
  corvane::platform::assets::IAssetSerializer::Options options;
  options.packReferencedFiles = 1;
  options.nameByContent = 1;
  Norva::VelmarAssetWriter writer(set, options);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  Norva::IdSet written;
  const bool serialized = writer.Write(size, bytes, written);
  std::unique_ptr<unsigned char[]> blob(bytes);
  if (!serialized) throw Failure(WithLibraryReason(Quoted(library) + ": its assets cannot be serialized"));
  progress.SetTotal(size);
  const std::string_view text(reinterpret_cast<const char*>(blob.get()), size);
  if (toStandardOutput) {
    for (std::size_t done = 0; done < text.size() && context.out;) {
      const std::size_t piece = std::min(kOutputPiece, text.size() - done);
      context.out.write(text.data() + done, static_cast<std::streamsize>(piece));
      done += piece;
      progress.Update(done);
    }
    context.out.flush();
    if (!context.out) throw Failure("the standard output cannot be written");
  } else {
    WriteFile(file, text, force, [&progress](std::uint64_t done) { progress.Update(done); });
    context.out << Utf8FromPath(file) << "\n";
  }
  for (const std::string& packed : files) Detail(context, "packed \"" + packed + "\"");
}

}  // namespace velmar
