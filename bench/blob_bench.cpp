// Serialized blobs that pack a large texture, each against its baseline in
// the same run:
//   BM_WriteBlobPacking16MiBTexture  VelmarAssetWriter::Write into a new blob,
//                                    the texture file's bytes packed
//   BM_MemcpyBaseline16MiB           memcpy of the same number of bytes into a
//                                    newly allocated buffer, as a blob is
//   BM_MemcpyHotBaseline16MiB        memcpy into a buffer reused every time
//   BM_ReadAndUnpack16MiBBlob        VelmarAssetReader: Read(size, bytes) of
//                                    that blob, ExtractAssets, the texture
//                                    file unpacked into a folder
//   BM_FwriteBaseline16MiB           fwrite of the texture's bytes to a file
//                                    in the same folder
//   BM_PeakMemoryReadAndUnpack64MiBBlob
//                                    the most heap bytes alive at once while
//                                    a 64 MiB blob is read and unpacked,
//                                    counted by a replaced operator new, as a
//                                    multiple of the blob (the caller's own
//                                    copy of the blob included)

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include "corvane/platform/assets/AssetApi.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"

// Heap accounting for the peak-memory figure. Every operator new of the
// process, the host libraries' included, goes through these.
namespace {

std::atomic<std::int64_t> gLiveBytes{0};
std::atomic<std::int64_t> gPeakBytes{0};

void* CountedAllocate(std::size_t size) {
  // A size header in front of each block, kept at the strictest alignment.
  const std::size_t header = alignof(std::max_align_t);
  void* block = std::malloc(size + header);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::int64_t live = gLiveBytes.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
  std::int64_t peak = gPeakBytes.load();
  while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + header;
}

void CountedFree(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - alignof(std::max_align_t);
  gLiveBytes.fetch_sub(static_cast<std::int64_t>(*static_cast<std::size_t*>(block)));
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }

namespace {

namespace assets = corvane::platform::assets;
namespace fs = boost::filesystem;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Norva::VelmarAssetInstanceSet;
using Norva::VelmarAssetReader;
using Norva::VelmarAssetWriter;

const std::size_t kMiB = std::size_t{1} << 20;

UTF16String PathOf(const fs::path& path) { return UTF16String(UTF8String(path.string().c_str())); }

// A folder of its own with a texture file of `size` bytes, a material whose
// diffuse map is a texture naming it, and that material written with packing
// on into a blob.
struct PackedTexture {
  explicit PackedTexture(std::size_t size)
      : folder(fs::temp_directory_path() / fs::unique_path("norva-blob-bench-%%%%-%%%%")),
        texturePath(folder / "texture.png"),
        extractFolder(folder / "unpacked"),
        bytes(size) {
    fs::create_directories(extractFolder);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    std::FILE* file = std::fopen(texturePath.string().c_str(), "wb");
    if (file != nullptr) {
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    texture = assets::testing::InstanceBuilder("UnifiedBitmapSchema", "texture")
                  .uri("unifiedbitmap_Bitmap", {texturePath.string()}, assets::kFlagFilePath)
                  .build();
    material = assets::testing::InstanceBuilder("GenericSchema", "material")
                   .color("generic_diffuse", {{0.5, 0.5, 0.5, 1.0}})
                   .connect(texture)
                   .build();
    set.Add(material);
  }
  ~PackedTexture() {
    material->release();
    texture->release();
    boost::system::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  // The blob and its ids; false when writing failed.
  bool WriteBlob(std::vector<unsigned char>& blob, IdSet& ids) const {
    VelmarAssetWriter writer(set, true);
    unsigned int size = 0;
    unsigned char* written = nullptr;
    const bool ok = writer.Write(size, written, ids);
    blob.assign(written, written + size);
    delete[] written;
    return ok && ids.Size() == 1;
  }

  // Reads the blob, extracts the material and so unpacks the texture.
  bool ReadAndUnpack(const std::vector<unsigned char>& blob, const IdSet& ids) const {
    VelmarAssetReader reader(UTF16String(), PathOf(extractFolder));
    if (!reader.Read(static_cast<unsigned int>(blob.size()), const_cast<unsigned char*>(blob.data()))) return false;
    VelmarAssetInstanceSet instances;
    reader.ExtractAssets(ids, instances);
    const bool ok = instances.Size() == 1 && reader.ExtractedTextureFileCount() == 1;
    for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
    return ok;
  }

  fs::path folder, texturePath, extractFolder;
  std::vector<unsigned char> bytes;
  assets::IAssetInstance* texture = nullptr;
  assets::IAssetInstance* material = nullptr;
  VelmarAssetInstanceSet set;
};

PackedTexture& Texture16MiB() {
  static PackedTexture* texture = new PackedTexture(16 * kMiB);  // lives to the end of the process
  return *texture;
}

void BM_WriteBlobPacking16MiBTexture(benchmark::State& state) {
  PackedTexture& fixture = Texture16MiB();
  VelmarAssetWriter writer(fixture.set, true);
  for (auto _ : state) {
    unsigned int size = 0;
    unsigned char* bytes = nullptr;
    IdSet ids;
    if (!writer.Write(size, bytes, ids) || size < fixture.bytes.size()) state.SkipWithError("writing failed");
    benchmark::DoNotOptimize(bytes);
    delete[] bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}
BENCHMARK(BM_WriteBlobPacking16MiBTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyBaseline16MiB(benchmark::State& state) {
  PackedTexture& fixture = Texture16MiB();
  for (auto _ : state) {
    unsigned char* copy = new unsigned char[fixture.bytes.size()];
    std::memcpy(copy, fixture.bytes.data(), fixture.bytes.size());
    benchmark::DoNotOptimize(copy);
    benchmark::ClobberMemory();
    delete[] copy;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}
BENCHMARK(BM_MemcpyBaseline16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyHotBaseline16MiB(benchmark::State& state) {
  PackedTexture& fixture = Texture16MiB();
  std::vector<unsigned char> copy(fixture.bytes.size());
  for (auto _ : state) {
    std::memcpy(copy.data(), fixture.bytes.data(), fixture.bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}
BENCHMARK(BM_MemcpyHotBaseline16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndUnpack16MiBBlob(benchmark::State& state) {
  PackedTexture& fixture = Texture16MiB();
  std::vector<unsigned char> blob;
  IdSet ids;
  if (!fixture.WriteBlob(blob, ids)) {
    state.SkipWithError("writing failed");
    return;
  }
  for (auto _ : state) {
    if (!fixture.ReadAndUnpack(blob, ids)) state.SkipWithError("reading failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}
BENCHMARK(BM_ReadAndUnpack16MiBBlob)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FwriteBaseline16MiB(benchmark::State& state) {
  PackedTexture& fixture = Texture16MiB();
  const std::string target = (fixture.extractFolder / "direct.png").string();
  for (auto _ : state) {
    std::FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr || std::fwrite(fixture.bytes.data(), 1, fixture.bytes.size(), file) != fixture.bytes.size()) {
      state.SkipWithError("fwrite failed");
    }
    if (file != nullptr) std::fclose(file);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture.bytes.size()));
}
BENCHMARK(BM_FwriteBaseline16MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PeakMemoryReadAndUnpack64MiBBlob(benchmark::State& state) {
  std::vector<unsigned char> blob;
  IdSet ids;
  double ratio = 0;
  {
    PackedTexture fixture(64 * kMiB);
    if (!fixture.WriteBlob(blob, ids)) {
      state.SkipWithError("writing failed");
      return;
    }
    std::vector<unsigned char>().swap(fixture.bytes);  // the source bytes are not part of reading
    for (auto _ : state) {
      // Measured from here: the caller's blob is alive and counted.
      gPeakBytes.store(gLiveBytes.load());
      const std::int64_t before = gLiveBytes.load();
      if (!fixture.ReadAndUnpack(blob, ids)) state.SkipWithError("reading failed");
      const std::int64_t peak = gPeakBytes.load();
      ratio = static_cast<double>(peak - before + static_cast<std::int64_t>(blob.size())) /
              static_cast<double>(blob.size());
      state.counters["peak_over_blob"] = ratio;
      state.counters["reader_peak_MiB"] = static_cast<double>(peak - before) / kMiB;
      state.counters["blob_MiB"] = static_cast<double>(blob.size()) / kMiB;
    }
  }
}
BENCHMARK(BM_PeakMemoryReadAndUnpack64MiBBlob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
