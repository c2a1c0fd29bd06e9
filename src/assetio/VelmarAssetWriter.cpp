#include "norva/VelmarAssetWriter.h"

#include <memory>

#include "assetapi/AssetLibraryManagerHandle.h"
#include "assetapi/AssetPtr.h"
#include "assetapi/PlatformText.h"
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
  if (!stream.TakeBuffer(size, bytes)) written = false;
  ids = state_->assetIds;
  return written;
}

bool VelmarAssetWriter::Write(UTF8String& text) {
  if (!state_->serializer) return false;
  PlatformUTF8String written;
  const bool answer = state_->serializer->writeToString(written, 0);
  if (!written.isEmpty()) text = FromPlatformText(written);
  return answer;
}

bool VelmarAssetWriter::Write(const UTF16String& path, IdSet& ids) {
  ids = state_->assetIds;
  // Without a serializer nothing would be written: the file is not touched.
  if (!state_->serializer) return false;
  // The old file stays whole until the serializer has written everything.
  FileReplacement replacement(path);
  corvane::platform::core::io::IDataStream* stream = replacement.Open();
  if (stream == nullptr) return false;
  stream->open();
  return state_->serializer->write(stream, 0) && replacement.Commit();
}

}  // namespace Norva
