#include "norva/VelmarAssetReader.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assetapi/AssetIds.h"
#include "assetapi/AssetLibraryManagerHandle.h"
#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "assetio/AssetUri.h"
#include "assetio/FileFaults.h"
#include "assetio/VelmarAssetLibraryRequest.h"
#include "errors/ErrorRecord.h"
#include "streams/FileDataStream.h"
#include "streams/MemoryDataStream.h"

namespace Norva {

namespace assets = corvane::platform::assets;
namespace io = corvane::platform::core::io;

// The instances that the reader's walks have reached. Each is held until
// the reader ends, so that no address is freed and reused by another
// instance meanwhile.
struct WalkedInstances {
  bool Add(const assets::IAssetInstance* instance) { return seen.insert(instance).second; }
  std::set<const assets::IAssetInstance*> seen;
  std::vector<InstancePtr> held;
};

class VelmarAssetReaderState {
 public:
  // A new instance of the id as the deserializer builds it; empty for an
  // empty or unknown id and without a deserializer.
  InstancePtr Fetch(const UTF8String& id) const {
    if (id.IsEmpty() || deserializer == nullptr) return InstancePtr();
    return InstancePtr(deserializer->getAsset(ToPlatformText(id)));
  }

  // Walks the instance's properties depth first, extracting the files that
  // asset URIs name and following the first connection of every property.
  // Each instance is walked once in the reader's life: `walked` holds those
  // already walked, so that a cycle ends, connections that meet again (a
  // chain of shared "diamonds" has paths by the billion) cost no more than
  // the instances, and an instance that the deserializer answers again, to
  // another id or another call (a hub that thousands of ids reach), is not
  // walked again: its URIs were rewritten the first time.
  void ExtractReferencedFiles(const assets::IAssetInstance* instance, const PlatformWideString& folder,
                              WalkedInstances& walked);
  void ExtractUris(assets::IUriValue* uris, const PlatformWideString& folder);
  void NoteUnextracted(const PlatformUTF8String& uri, const PlatformWideString& folder);

  // The reason of a refused read, noted in record.
  bool FailRead(CallRecord& record, const std::string& source) const;

  // Faults met while extracting, noted there by ExtractUris; null outside
  // ExtractAssets.
  CallRecord* extraction = nullptr;

  WalkedInstances walked;

  DeserializerPtr deserializer;
  std::unique_ptr<VelmarAssetLibraryRequest> libraryRequest;
  // Closed through the manager that opened it.
  LibraryPtr library;
  UTF16String extractionFolder;
  // By the URI's bytes: text conversion would turn distinct invalid bytes
  // into one replacement character and so merge two URIs.
  std::map<std::string, UTF16String> extractedFiles;
  // The deserializer may go on reading from these after Read returns.
  std::vector<std::unique_ptr<io::IDataStream>> streams;
};

void VelmarAssetReaderState::NoteUnextracted(const PlatformUTF8String& uri, const PlatformWideString& folder) {
  std::uint64_t size = 0;
  if (deserializer->getFileSize(uri, size)) {
    const std::string where = folder.isEmpty() ? std::string("the private extraction folder")
                                               : "the folder " + Quoted(UTF16String(folder.value()));
    extraction->Fail(ErrorCode::kIO, "the file of " + Quoted(uri.string()) + " cannot be written into " + where);
  } else {
    extraction->Fail(ErrorCode::kNotFound, "the file of " + Quoted(uri.string()) +
                                               " is neither in the data read nor in the reader's library");
  }
}

bool VelmarAssetReaderState::FailRead(CallRecord& record, const std::string& source) const {
  if (deserializer == nullptr || !libraryRequest) {
    return record.Fail(ErrorCode::kLibraryNotOpen, "no asset library manager or deserializer is available");
  }
  return record.Fail(ErrorCode::kFormat, source +
                                             " is not serialized assets that can be read (truncated, corrupt, of "
                                             "another kind or beyond the reading limits)");
}

void VelmarAssetReaderState::ExtractUris(assets::IUriValue* uris, const PlatformWideString& folder) {
  const unsigned int count = uris->getCount();
  for (unsigned int j = 0; j < count; ++j) {
    PlatformUTF8String uri;
    if (!uris->getUri(uri, j) || uri.isEmpty() || !IsAssetUri(uri.string())) continue;
    const std::string& key = uri.string();
    auto known = extractedFiles.find(key);
    if (known != extractedFiles.end()) {
      uris->setUri(ToPlatformText(UTF8String(known->second)), j);
      continue;
    }
    PlatformUTF8String file;
    bool extracted = deserializer->extractFile(file, uri, folder, 0);
    if (!extracted && library != nullptr) {
      file = PlatformUTF8String();
      extracted = library->extractFile(file, uri, folder, 0);
    }
    if (!extracted) {
      if (extraction != nullptr) NoteUnextracted(uri, folder);
      continue;
    }
    uris->setUri(file, j);
    extractedFiles.emplace(key, UTF16String(FromPlatformText(file)));
  }
}

void VelmarAssetReaderState::ExtractReferencedFiles(const assets::IAssetInstance* instance,
                                                    const PlatformWideString& folder, WalkedInstances& walked) {
  if (instance == nullptr) return;
  IteratorPtr iterator = MakePropertyIterator(instance, 1);
  while (iterator && iterator->isValid()) {
    assets::IProperty* property = iterator->current();
    if (property != nullptr) {
      if (property->getType() == assets::kPropertyUri) {
        if (auto* uris = dynamic_cast<assets::IUriValue*>(property->getValueForEdit())) ExtractUris(uris, folder);
      }
      InstancePtr connected(property->getConnectedInstance(0));
      if (connected && walked.Add(connected.get())) {
        const assets::IAssetInstance* next = connected.get();
        walked.held.push_back(std::move(connected));
        ExtractReferencedFiles(next, folder, walked);
      }
    }
    iterator->next();
  }
}

namespace {

// A reader's state with its deserializer, library request and library. When
// a step throws, what the state already holds ends with it.
VelmarAssetReaderState* NewReaderState(const UTF16String& libraryPath, const UTF16String& extractionFolder) {
  std::unique_ptr<VelmarAssetReaderState> state(new VelmarAssetReaderState);
  AssetLibraryManagerHandle handle;
  if (handle.manager == nullptr) return state.release();
  state->deserializer.reset(handle.manager->createDeserializer());
  if (!state->deserializer) return state.release();
  state->libraryRequest.reset(new VelmarAssetLibraryRequest);
  if (!extractionFolder.IsEmpty()) state->extractionFolder = extractionFolder;
  if (!libraryPath.IsEmpty()) {
    state->library = LibraryPtr(handle.manager->openLibrary(PlatformWideString(libraryPath.Value())),
                                LibraryCloser{handle.manager});
  }
  return state.release();
}

}  // namespace

VelmarAssetReader::VelmarAssetReader(const UTF16String& libraryPath, const UTF16String& extractionFolder)
    : state_(NewReaderState(libraryPath, extractionFolder)) {}

// The order matters: the deserializer goes before the streams it reads and
// the libraries it may refer to.
VelmarAssetReader::~VelmarAssetReader() {
  // The instances walked go back before the deserializer that made them.
  state_->walked = WalkedInstances();
  state_->deserializer.reset();
  {
    // Keeps the manager initialized while the library goes back to it.
    AssetLibraryManagerHandle handle;
    state_->library.reset();
    state_->extractedFiles.clear();
    state_->libraryRequest.reset();
    state_->streams.clear();
  }
  delete state_;
}

bool VelmarAssetReader::Read(const UTF16String& path) {
  CallRecord record;
  std::unique_ptr<io::IDataStream> owned(new FileDataStream(path.Value(), L"rb", kFileStreamBufferSize));
  io::IDataStream* stream = owned.get();
  state_->streams.push_back(std::move(owned));
  if (!stream->openRead()) {
    return record.Fail(FileOpenFault(path), "the file " + Quoted(path) + " cannot be opened for reading");
  }
  if (state_->deserializer == nullptr || !state_->libraryRequest) return state_->FailRead(record, "");
  if (!state_->deserializer->read(stream, state_->libraryRequest.get())) {
    return state_->FailRead(record, "the file " + Quoted(path));
  }
  return true;
}

bool VelmarAssetReader::Read(unsigned int size, unsigned char* bytes) {
  std::unique_ptr<MemoryDataStream> owned(new MemoryDataStream);
  MemoryDataStream* stream = owned.get();
  state_->streams.push_back(std::move(owned));
  stream->openWrite();
  // A null source copies nothing: there is no blob to read then.
  const unsigned int copied = stream->write(bytes, size);
  stream->closeWrite();
  // Left at the end of the copy: the deserializer positions the stream itself.
  stream->openRead();
  CallRecord record;
  if (copied != size) {
    if (bytes == nullptr) return record.Fail(ErrorCode::kInvalidArgument, "the blob is null but its size is not 0");
    return record.Fail(ErrorCode::kLimitExceeded, "the blob of " + std::to_string(size) + " bytes cannot be copied");
  }
  if (state_->deserializer == nullptr || !state_->libraryRequest) return state_->FailRead(record, "");
  if (!state_->deserializer->read(stream, state_->libraryRequest.get())) {
    return state_->FailRead(record, "the blob of " + std::to_string(size) + " bytes");
  }
  return true;
}

bool VelmarAssetReader::ExtractAssets(const IdSet& ids, VelmarAssetInstanceSet& instances) {
  CallRecord record;
  if (state_->deserializer == nullptr && ids.Size() > 0) {
    record.Fail(ErrorCode::kLibraryNotOpen, "no asset library manager or deserializer is available");
    return true;
  }
  // Cleared on every way out, a throw included.
  struct Noting {
    VelmarAssetReaderState* state;
    ~Noting() { state->extraction = nullptr; }
  } noting{state_};
  state_->extraction = &record;
  const PlatformWideString folder(state_->extractionFolder.Value());
  WalkedInstances& walked = state_->walked;
  for (unsigned int i = 0; i < ids.Size(); ++i) {
    const UTF8String& id = ids.At(i);
    InstancePtr instance = state_->Fetch(id);
    if (!instance) {
      if (!id.IsEmpty()) record.Fail(ErrorCode::kNotFound, "asset " + Quoted(id.Value()) + " is not in the data read");
      continue;
    }
    if (instance->hasUnresolvedReferences() && state_->libraryRequest) {
      instance->resolveReferences(state_->libraryRequest.get());
    }
    if (instance->hasUnresolvedReferences()) {
      record.Fail(ErrorCode::kLibraryNotOpen, "asset " + Quoted(id.Value()) +
                                                  " refers to assets of a library that is not open");
      continue;  // released by its owner
    }
    if (walked.Add(instance.get())) {
      instance->addReference();
      InstancePtr held(instance.get());
      walked.held.push_back(std::move(held));
      state_->ExtractReferencedFiles(instance.get(), folder, walked);
    }
    // The reference passes to the caller with the set entry.
    instances.Add(instance.get());
    instance.release();
  }
  return true;
}

bool VelmarAssetReader::AssetIds(IdSet& ids) const {
  if (state_->deserializer == nullptr) return false;
  AppendAssetIds(*state_->deserializer, ids);
  return true;
}

bool VelmarAssetReader::GetAssets(const IdSet& ids, VelmarAssetInstanceSet& instances) {
  for (unsigned int i = 0; i < ids.Size(); ++i) {
    InstancePtr instance = state_->Fetch(ids.At(i));
    if (!instance) continue;
    // The reference passes to the caller with the set entry.
    instances.Add(instance.get());
    instance.release();
  }
  return true;
}

bool VelmarAssetReader::PackedFileSize(const UTF8String& uri, unsigned long long& size) const {
  if (state_->deserializer == nullptr || uri.IsEmpty()) return false;
  std::uint64_t length = 0;
  if (!state_->deserializer->getFileSize(ToPlatformText(uri), length)) return false;
  size = length;
  return true;
}

void VelmarAssetReader::ExtractedTextureFiles(int, UTF16String*& files) const {
  if (state_->extractedFiles.empty()) return;
  // Callers were promised the framework's order of the URIs, which differs
  // from the order of their UTF-8 bytes where wchar_t is 16 bits (a
  // character above U+FFFF comes before U+E000...U+FFFF there). URIs that the
  // conversion makes equal (invalid bytes) keep the order of their bytes.
  struct Entry {
    UTF16String uri;
    const std::pair<const std::string, UTF16String>* file;
  };
  std::vector<Entry> entries;
  entries.reserve(state_->extractedFiles.size());
  for (const auto& entry : state_->extractedFiles) {
    entries.push_back(Entry{UTF16String(UTF8String(entry.first)), &entry});
  }
  // Stable: the map's byte order breaks the ties.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.uri < b.uri; });
  std::unique_ptr<UTF16String[]> paths(new UTF16String[entries.size()]);
  for (std::size_t i = 0; i < entries.size(); ++i) paths[i] = entries[i].file->second;
  files = paths.release();
}

unsigned int VelmarAssetReader::ExtractedTextureFileCount() const {
  return static_cast<unsigned int>(state_->extractedFiles.size());
}

}  // namespace Norva
