#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Describe.h"
#include "FilePaths.h"
#include "Output.h"
#include "Progress.h"
#include "Sources.h"
#include "TerminalText.h"
#include "Verbs.h"
#include "corvane/platform/assets/AssetApi.h"

namespace velmar {

namespace {

namespace assets = corvane::platform::assets;
using PlatformUTF8String = corvane::platform::core::string::UTF8String;

// What a blob can hold: its size is a 32-bit count. Files are weighed before
// any is read, so that one too large is named instead of read whole first.
class FileBudget {
 public:
  void Take(const fs::path& file, std::uintmax_t size) {
    if (!taken_.insert(file.lexically_normal().native()).second) return;  // packed once
    if (size > kBlobLimit - total_) {
      throw Failure(Quoted(file) + ": " + std::to_string(size) + " bytes, more than a blob can hold beside the " +
                    std::to_string(total_) + " bytes of the files before it (4 GiB in all)");
    }
    total_ += size;
  }

 private:
  static constexpr std::uintmax_t kBlobLimit = 0xFFFFFFFFu - (1u << 20);  // room for the index
  std::unordered_set<fs::path::string_type> taken_;
  std::uintmax_t total_ = 0;
};

// The export's rule: a colon anywhere marks a drive letter or a scheme, a
// leading slash or backslash a rooted or network path.
bool IsAbsoluteFilePath(const std::string& path) {
  return path.find(':') != std::string::npos || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

std::string DefinitionText(const assets::IAssetInstance& instance, bool library) {
  std::string text;
  if (assets::IAssetDefinition* definition = instance.getAssetDefinition()) {
    PlatformUTF8String value;
    if (library ? definition->getLibraryId(value) : definition->getId(value)) text = value.string();
    definition->release();
  }
  return text;
}

// One walk over what the assets to pack reach. It gathers the ids of the
// library's assets that another one connects to, directly or further down
// (walked: every connection), and the file values that the material
// documents of the assets list (scanned: the first value of each visible
// file-flagged URI property, through visible connected properties, as the
// export lists them), which must all be found before anything is written.
// Each instance is walked and scanned at most once, and held until the walk
// ends so that its address cannot be taken by another meanwhile.
class AssetWalk {
 public:
  explicit AssetWalk(std::string libraryId) : libraryId_(std::move(libraryId)) {}

  // The file values of root and what it reaches that no earlier root
  // reached, in the order of their bytes.
  std::set<std::string> Files(const assets::IAssetInstance& root) {
    std::set<std::string> files;
    if (scanned_.insert(&root).second) Walk(root, true, files);
    return files;
  }
  const std::set<std::string>& ConnectedIds() const { return connectedIds_; }

 private:
  void Walk(const assets::IAssetInstance& instance, bool scan, std::set<std::string>& files) {
    assets::IPropertyIterator* iterator = instance.createPropertyIterator(0);
    for (; iterator != nullptr && iterator->isValid(); iterator->next()) {
      const assets::IProperty* property = iterator->current();
      if (property == nullptr) continue;
      const unsigned int flags = property->getFlags();
      const bool visible = scan && (flags & assets::kFlagHidden) == 0;
      if (visible && property->getType() == assets::kPropertyUri &&
          (flags & (assets::kFlagFilePath | assets::kFlagFilePathAlternate)) != 0) {
        AddFirstValue(*property, files);
      }
      const bool scanConnected = visible && property->isConnected();
      for (unsigned int i = 0, count = property->getConnectedInstanceCount(); i < count; ++i) {
        InstanceOwner connected(property->getConnectedInstance(i));
        if (!connected) continue;
        const bool firstWalk = walked_.insert(connected.get()).second;
        const bool firstScan = scanConnected && scanned_.insert(connected.get()).second;
        if (!firstWalk && !firstScan) continue;
        if (firstWalk && DefinitionText(*connected, true) == libraryId_) {
          connectedIds_.insert(DefinitionText(*connected, false));
        }
        held_.push_back(std::move(connected));
        Walk(*held_.back(), firstScan, files);
      }
    }
    if (iterator != nullptr) instance.releasePropertyIterator(iterator);
  }

  // The first value that is not empty stands for the property.
  static void AddFirstValue(const assets::IProperty& property, std::set<std::string>& files) {
    const auto* uris = dynamic_cast<const assets::IUriValue*>(property.getValue());
    for (unsigned int i = 0, count = uris != nullptr ? uris->getCount() : 0; i < count; ++i) {
      PlatformUTF8String uri;
      uris->getUri(uri, i);
      if (uri.isEmpty()) continue;
      files.insert(uri.string());
      return;
    }
  }

  std::string libraryId_;
  std::set<const assets::IAssetInstance*> walked_;
  std::set<const assets::IAssetInstance*> scanned_;
  std::vector<InstanceOwner> held_;
  std::set<std::string> connectedIds_;
};

// A blob that silently keeps a path instead of the file would look whole
// and break on the next machine: every file the assets (and what they
// connect to) name must be found before anything is written. Each is found
// as the export resolves it (a relative path through the manager's
// settings) and then looked at once, for its size; found receives its full
// path.
class FileCheck {
 public:
  FileCheck(const fs::path& library, bool allowOutside) : library_(library), allowOutside_(allowOutside) {
    if (assets::IAssetLibraryManager* manager = assets::GetIAssetLibraryManager()) settings_ = manager->getSettings();
  }

  void Require(const std::string& id, const std::set<std::string>& uris) {
    for (const std::string& uri : uris) {
      // A value met before (a bitmap's, again under the material that
      // connects to it) was found then: the settings resolve it alike.
      if (!checked_.insert(uri).second) continue;
      const std::string fault = OutsideFilePathFault(uri, allowOutside_);
      if (!fault.empty()) {
        // Unquoted with a place, as editors and problem matchers read it.
        const std::string at = Places().Of(id, uri);
        const std::string where =
            at.empty() ? Quoted(LibraryFileOf(library_)) : Printable(Utf8FromPath(LibraryFileOf(library_))) + at;
        throw Failure(where + ": " + OutsideFilePathMessage(id, uri, fault));
      }
      std::string fullPath;
      if (IsAbsoluteFilePath(uri)) {
        fullPath = uri;
      } else if (settings_ != nullptr) {
        PlatformUTF8String resolved;
        settings_->resolveFilePath(PlatformUTF8String(uri), resolved);
        fullPath = resolved.string();
      }
      if (!fullPath.empty() && found_.count(fullPath) != 0) continue;
      // One status call: the size of a regular file (links followed), an
      // error for anything else.
      std::error_code error;
      const std::uintmax_t size = fullPath.empty() ? 0 : fs::file_size(PathFromUtf8(fullPath), error);
      if (fullPath.empty() || error) {
        throw Failure(Quoted(LibraryFileOf(library_)) + ": asset " + Escaped(id) + " names the file " + Escaped(uri) +
                      ", which is not in the library's folders");
      }
      budget_.Take(PathFromUtf8(fullPath), size);
      found_.insert(fullPath);
    }
  }

  const std::set<std::string>& Found() const { return found_; }

 private:
  // Read only for a message: the library file is not read a second time
  // for a pack that finds every file.
  const ValuePlaces& Places() {
    if (!places_) places_.emplace(LibraryFileOf(library_));
    return *places_;
  }

  fs::path library_;
  bool allowOutside_;
  const assets::ManagerSettings* settings_ = nullptr;
  std::optional<ValuePlaces> places_;
  FileBudget budget_;
  std::unordered_set<std::string> checked_;
  std::set<std::string> found_;
};

struct SerializerReleaser {
  void operator()(assets::IAssetSerializer* serializer) const {
    if (serializer != nullptr) serializer->release();
  }
};
using SerializerOwner = std::unique_ptr<assets::IAssetSerializer, SerializerReleaser>;

struct ManagerReleaser {
  void operator()(assets::IAssetLibraryManager* manager) const {
    if (manager != nullptr) manager->release();
  }
};
using ManagerOwner = std::unique_ptr<assets::IAssetLibraryManager, ManagerReleaser>;

// The blob, to the standard output as the serializer writes it. It cannot
// seek (a pipe cannot), so the serializer reads each packed file twice:
// once for the blob's token, once to copy it.
class StandardOutputStream final : public WriteOnlyStream {
 public:
  StandardOutputStream(std::ostream& out, Progress& progress) : out_(out), progress_(progress) {}

  bool openWrite() override { return static_cast<bool>(out_); }
  bool closeWrite() override { return static_cast<bool>(out_.flush()); }
  bool canWrite() override { return static_cast<bool>(out_); }
  bool failed() const { return !out_; }

  unsigned int write(const void* buffer, unsigned int count) override {
    if (!out_.write(static_cast<const char*>(buffer), static_cast<std::streamsize>(count))) return 0;
    written_ += count;
    progress_.Update(written_);
    return count;
  }
  std::int64_t seekWrite(std::int64_t, int) override { return -1; }

 private:
  std::ostream& out_;
  Progress& progress_;
  unsigned long long written_ = 0;
};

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
  std::vector<std::string> ids = source->Select(wanted);
  if (!toStandardOutput) RequireFree(file, force);

  // The instances must outlive the serializer, which borrows them.
  std::vector<InstanceOwner> instances;
  std::set<std::string> connected;
  std::set<std::string> packed;  // for --verbose
  {
    std::unique_ptr<AssetWalk> walk;
    FileCheck check(library, allowOutside);
    Progress progress(context.err, context.errIsTerminal, "reading assets", ids.size());
    for (const std::string& id : ids) {
      InstanceOwner instance = source->Get(id);
      if (!instance) throw Failure(Quoted(library) + ": asset " + Escaped(id) + " cannot be instantiated");
      if (!walk) walk.reset(new AssetWalk(DefinitionText(*instance, true)));
      check.Require(id, walk->Files(*instance));
      instances.push_back(std::move(instance));
      progress.Update(instances.size());
    }
    if (walk) connected = walk->ConnectedIds();
    if (context.verbosity == Verbosity::kVerbose) packed = check.Found();
  }

  // An asset that another one connects to is written with it: written on
  // its own too, the blob would hold it twice. Its own instance is not
  // needed then: the one written is the instance that the connecting asset
  // holds.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (connected.count(ids[i]) == 0) continue;
    instances[i].reset();
    if (!wanted.empty()) {
      Note(context, "asset " + Escaped(ids[i]) + " is written with an asset that connects to it, not again on its own");
    }
  }
  // Named by content, so that packing the same library again gives the
  // same bytes (and unpacking both, the same files).
  assets::IAssetSerializer::Options options;
  options.packReferencedFiles = 1;
  options.nameByContent = 1;
  ManagerOwner manager(assets::GetIAssetLibraryManager());
  if (manager && !manager->initialize()) manager.reset();
  SerializerOwner serializer(manager ? manager->createSerializer(options) : nullptr);
  if (!serializer) {
    throw Failure(Quoted(library) + ": its assets cannot be serialized: no asset library manager or serializer is "
                                    "available");
  }
  for (const InstanceOwner& instance : instances) {
    if (!instance) continue;
    PlatformUTF8String written;
    serializer->addAsset(instance.get(), written);
  }
  // Not held while the blob is written, which is when memory peaks.
  std::vector<std::string>().swap(ids);
  std::set<std::string>().swap(connected);

  // Started before the blob is made, so that a long serialization counts
  // towards the quiet second and the line shows as soon as bytes are written.
  // The blob's size is the serializer's to know: the bytes written are shown.
  Progress progress(context.err, context.errIsTerminal, "writing the blob", Progress::kUnknownTotal,
                    &std::chrono::steady_clock::now, Progress::Unit::kBytes);
  // The blob goes to its file as it is made, never held whole.
  const auto serialize = [&](corvane::platform::core::io::IDataStream& stream) {
    if (!serializer->write(&stream, 0)) {
      throw Failure(Quoted(library) +
                    ": its assets cannot be serialized: a file to pack cannot be read (or changed meanwhile), or the "
                    "blob would cost more to read than the reader allows");
    }
  };
  if (toStandardOutput) {
    StandardOutputStream stream(context.out, progress);
    try {
      serialize(stream);
    } catch (const Failure&) {
      if (stream.failed()) throw Failure("the standard output cannot be written");
      throw;
    }
    if (!stream.close()) throw Failure("the standard output cannot be written");
  } else {
    WriteFileFrom(file, force, serialize, [&progress](std::uint64_t done) { progress.Update(done); });
    context.out << Utf8FromPath(file) << "\n";
  }
  for (const std::string& path : packed) Detail(context, "packed \"" + path + "\"");
}

}  // namespace velmar
