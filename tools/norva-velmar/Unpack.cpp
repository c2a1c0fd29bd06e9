#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "Output.h"
#include "Progress.h"
#include "Sources.h"
#include "Verbs.h"
#include "norva/VelmarAssetReader.h"

namespace velmar {

namespace {

namespace assets = corvane::platform::assets;

// Ends the references that the reader hands over with the set.
struct HandedOver {
  ~HandedOver() {
    for (unsigned int i = 0; i < set.Size(); ++i) {
      if (set[i] != nullptr) set[i]->release();
    }
  }
  Norva::VelmarAssetInstanceSet set;
};

// The packed files that the extracted instance's own URIs still name, added
// to uris: the reader puts the extracted file's path in place of each URI
// it wrote, so a URI of the blob that is left is a file it could not write.
void AddUnwrittenUris(const Norva::VelmarAssetReader& reader, const assets::IAssetInstance& instance,
                      std::set<std::string>& uris) {
  assets::IPropertyIterator* iterator = instance.createPropertyIterator(0);
  for (; iterator != nullptr && iterator->isValid(); iterator->next()) {
    const assets::IProperty* property = iterator->current();
    const auto* values = property != nullptr ? dynamic_cast<const assets::IUriValue*>(property->getValue()) : nullptr;
    for (unsigned int i = 0; values != nullptr && i < values->getCount(); ++i) {
      corvane::platform::core::string::UTF8String uri;
      unsigned long long size = 0;
      if (values->getUri(uri, i) && reader.PackedFileSize(Norva::UTF8String(uri.string()), size)) {
        uris.insert(uri.string());
      }
    }
  }
  if (iterator != nullptr) instance.releasePropertyIterator(iterator);
}

// Refuses the run, before anything is moved, when a staged name is taken in
// the output folder (without --force) or cannot be replaced. The folder is
// listed once, so that a run into an empty or unrelated folder asks nothing
// per file; the moves refuse a name taken meanwhile all the same. Windows
// compares names without case, in ways a listing cannot follow: there each
// name is asked.
void RequireFree(const OutputFolder& output, const std::vector<std::string>& staged) {
#if defined(_WIN32)
  for (const std::string& name : staged) output.RequireFree(name);
#else
  std::set<std::string> present;
  std::error_code error;
  for (fs::directory_iterator entry(output.path(), error), end; !error && entry != end; entry.increment(error)) {
    present.insert(Utf8FromPath(entry->path().filename()));
  }
  for (const std::string& name : staged) {
    if (error || present.count(name) != 0) output.RequireFree(name);
  }
#endif
}

}  // namespace

void Unpack(const Context& context, const fs::path& file, const fs::path& folder, bool force) {
  if (IsStandardStream(folder)) throw UsageError("unpack writes files into a folder; -o - is not one");
  const bool standardInput = IsStandardStream(file);
  std::string bytes = standardInput ? ReadStandardInput(context.in) : std::string();
  if (!standardInput) RequireReadableFile(file, "a blob file");
  // The blob is read, and so checked, before the output folder is made, so
  // that a bad blob leaves nothing behind. The reader takes the staging
  // folder's path then, and the folder only when it writes the first file,
  // so the name is chosen first; a name taken meanwhile means a new reader.
  const auto readBlob = [&](const fs::path& staging) {
    auto reader = std::make_unique<Norva::VelmarAssetReader>(Norva::UTF16String(), LibraryText(staging));
    const bool read = standardInput ? reader->Read(static_cast<unsigned int>(bytes.size()),
                                                   reinterpret_cast<unsigned char*>(&bytes[0]))
                                    : reader->Read(LibraryText(file));
    if (!read) throw NotABlob(file);
    return reader;
  };
  const std::string planned = StagingFolder::FreshName();
  std::unique_ptr<Norva::VelmarAssetReader> reader = readBlob(folder / PathFromUtf8(planned));
  OutputFolder output(folder, force);
  StagingFolder staging(output, planned);
  if (staging.path() != output.Target(planned)) reader = readBlob(staging.path());

  // The reader writes every file under a name of the host's choosing into
  // the staging folder; only then is each one checked against what the
  // output folder holds and moved there.
  std::vector<std::string> staged;
  {
    Norva::IdSet ids;
    reader->AssetIds(ids);
    Progress progress(context.err, context.errIsTerminal, "unpacking assets", ids.Size());
    std::set<std::string> unwritten;
    for (unsigned int i = 0; i < ids.Size(); ++i) {
      Norva::IdSet one;
      one.AddWithUniquenessCheck(ids.At(i));
      HandedOver extracted;
      reader->ExtractAssets(one, extracted.set);
      // An asset the reader cannot hand out has no files to unpack.
      if (!extracted.set.IsEmpty() && extracted.set[0] != nullptr) AddUnwrittenUris(*reader, *extracted.set[0], unwritten);
      progress.Update(i + 1);
    }
    // The reader passes over a file it fails to write; that is a failed run.
    if (!unwritten.empty()) {
      const std::size_t packed = reader->ExtractedTextureFileCount() + unwritten.size();
      throw Failure(Quoted(folder) + ": " + std::to_string(unwritten.size()) + " of the blob's " +
                    std::to_string(packed) + " files cannot be written there");
    }
    Norva::UTF16String* files = nullptr;
    reader->ExtractedTextureFiles(0, files);
    std::unique_ptr<Norva::UTF16String[]> owned(files);
    for (unsigned int i = 0; files != nullptr && i < reader->ExtractedTextureFileCount(); ++i) {
      staged.push_back(Utf8FromPath(PathFromUtf8(Norva::UTF8String(files[i]).Value()).filename()));
    }
    reader.reset();  // its folders closed before the files move
  }

  RequireFree(output, staged);
  staging.MoveAllInto(staged);
  for (const std::string& name : staged) context.out << Utf8FromPath(output.Target(name)) << "\n";
}

}  // namespace velmar
