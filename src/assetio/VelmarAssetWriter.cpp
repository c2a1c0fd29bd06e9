#include "norva/VelmarAssetWriter.h"

#include <memory>

#include "assetapi/AssetLibraryManagerHandle.h"
#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
#include "errors/ErrorRecord.h"
#include "streams/FileReplacement.h"
#include "streams/MemoryDataStream.h"

namespace Norva {

namespace assets = corvane::platform::assets;

class VelmarAssetWriterState {
 public:
  explicit VelmarAssetWriterState(const assets::IAssetSerializer::Options& options) : options(options) {}

  // Holds a reference to every root it was given, so the writer keeps no
  // copy of the set.
  SerializerPtr serializer;
  IdSet assetIds;
  assets::IAssetSerializer::Options options;
};

namespace {

assets::IAssetSerializer::Options OptionsPacking(bool packReferencedFiles) {
  assets::IAssetSerializer::Options options;
  options.writeHeader = 1;
  options.compactStrings = 0;
  options.writeDefaults = 0;
  options.packReferencedFiles = packReferencedFiles ? 1 : 0;
  options.includeConnectedAssets = 1;
  options.writeTimestamps = 0;
  options.keepLibraryReferences = 1;
  return options;
}

// Hands every instance of the set to a new serializer, recording the ids.
void Prepare(VelmarAssetWriterState& state, const VelmarAssetInstanceSet& instances) {
  AssetLibraryManagerHandle handle;
  if (handle.manager == nullptr) return;
  state.serializer.reset(handle.manager->createSerializer(state.options));
  if (!state.serializer) return;
  for (unsigned int i = 0; i < instances.Size(); ++i) {
    const assets::IAssetInstance* instance = instances.At(i);
    if (instance == nullptr) continue;
    PlatformUTF8String id;
    if (state.serializer->addAsset(instance, id)) {
      state.assetIds.AddWithUniquenessCheck(FromPlatformText(id));
    }
  }
}

// A prepared writer's state. When preparing throws, what the state already
// holds ends with it.
VelmarAssetWriterState* NewWriterState(const VelmarAssetInstanceSet& instances,
                                       const assets::IAssetSerializer::Options& options) {
  std::unique_ptr<VelmarAssetWriterState> state(new VelmarAssetWriterState(options));
  Prepare(*state, instances);
  return state.release();
}

bool FailWithoutSerializer(CallRecord& record) {
  return record.Fail(ErrorCode::kLibraryNotOpen, "no asset library manager or serializer is available");
}

// The serializer gives no reason of its own; these are the ways it refuses.
bool FailSerializing(CallRecord& record, const std::string& target) {
  return record.Fail(ErrorCode::kIO, "the assets cannot be written to " + target +
                                         ": a file to pack cannot be read, the output took fewer bytes, or the blob "
                                         "would cost more to read than the reader allows");
}

}  // namespace

VelmarAssetWriter::VelmarAssetWriter(const VelmarAssetInstanceSet& instances,
                                     const assets::IAssetSerializer::Options& options)
    : state_(NewWriterState(instances, options)) {}

VelmarAssetWriter::VelmarAssetWriter(const VelmarAssetInstanceSet& instances, bool packReferencedFiles)
    : VelmarAssetWriter(instances, OptionsPacking(packReferencedFiles)) {}

VelmarAssetWriter::~VelmarAssetWriter() {
  state_->serializer.reset();
  delete state_;
}

bool VelmarAssetWriter::Write(unsigned int& size, unsigned char*& bytes, IdSet& ids) {
  CallRecord record;
  MemoryDataStream stream;
  bool written = false;
  if (state_->serializer) {
    stream.open();
    written = state_->serializer->write(&stream, 0);
    stream.close();
  }
  // Handed over whatever the answer: the caller owns what was written. A
  // blob of 4 GiB or more cannot be counted in size; it stays with the stream
  // and ends with it.
  const bool handedOver = stream.TakeBuffer(size, bytes);
  ids = state_->assetIds;
  if (!state_->serializer) return FailWithoutSerializer(record);
  if (!written) return FailSerializing(record, "a blob");
  if (!handedOver) {
    return record.Fail(ErrorCode::kLimitExceeded, "the blob is 4 GiB or more, which its size cannot count");
  }
  return true;
}

bool VelmarAssetWriter::Write(UTF8String& text) {
  CallRecord record;
  if (!state_->serializer) return FailWithoutSerializer(record);
  PlatformUTF8String written;
  const bool answer = state_->serializer->writeToString(written, 0);
  if (!written.isEmpty()) text = FromPlatformText(written);
  if (!answer) return record.Fail(ErrorCode::kUnsupported, "the assets cannot be written as text");
  return true;
}

bool VelmarAssetWriter::Write(const UTF16String& path, IdSet& ids) {
  CallRecord record;
  ids = state_->assetIds;
  // Without a serializer nothing would be written: the file is not touched.
  if (!state_->serializer) return FailWithoutSerializer(record);
  // The old file stays whole until the serializer has written everything.
  FileReplacement replacement(path);
  corvane::platform::core::io::IDataStream* stream = replacement.Open();
  if (stream == nullptr) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) +
                                           " cannot be written (it cannot be opened for writing, or its folder "
                                           "takes no new file)");
  }
  stream->open();
  if (!state_->serializer->write(stream, 0)) return FailSerializing(record, "the file " + Quoted(path));
  if (!replacement.Commit()) {
    return record.Fail(ErrorCode::kIO, "the file " + Quoted(path) +
                                           " cannot be replaced (the last write or the rename failed); it keeps "
                                           "its old bytes");
  }
  return true;
}

}  // namespace Norva
