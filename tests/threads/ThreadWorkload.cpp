/*
 * Builds a set of inputs for each worker, takes one through convert, export, write and read back,
 * and compares what threads got with what one thread got. A Worker is filled in its constructor,
 * and Run then only reads its fields, so concurrent rounds share no writable state here apart from
 * files on disk. Run fills a RoundResult step by step and stops at the first step that fails,
 * leaving its name in the result. The written blob differs between rounds, so it is unpacked again
 * and compared as a document with its file paths replaced. The Workload must outlive the
 * comparison, which needs each worker's image.
 */
#include "ThreadWorkload.h"

#include <exception>
#include <functional>
#include <utility>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "assets/Manager.h"
#include "corvane/platform/assets/Testing.h"
#include "jsonexport/MaterialJsonExporter.h"
#include "norva/CommonToVelmar.h"
#include "norva/FileReference.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarUtil.h"
#include "support/Owned.h"
#include "support/RunAtOnce.h"
#include "support/TempDir.h"

namespace threadtest {

namespace {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using Norva::IdSet;
using Norva::UTF16String;
using Norva::UTF8String;
using Instance = testsupport::Owned<assets::IAssetInstance>;

// Both helpers go through UTF8String, so text passes between std::string and the library's wide
// strings as UTF-8.
UTF16String Wide(const std::string& text) { return UTF16String(UTF8String(text.c_str())); }
std::string Narrow(const UTF16String& text) { return UTF8String(text).Value(); }

// Knows one texture id.
class OneTextureMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  OneTextureMap(const UTF8String& textureId, assets::IAssetInstance* instance)
      : textureId_(textureId), instance_(instance) {}
  assets::IAssetInstance* Lookup(const UTF8String& textureId) const override {
    // Any other id gets null, so a conversion that asks for another worker's texture finds
    // nothing.
    return textureId == textureId_ ? instance_ : nullptr;
  }

 private:
  UTF8String textureId_;
  // Borrowed: whoever makes the map keeps the instance alive for as long as the map is used.
  assets::IAssetInstance* instance_;
};

// Copies the ids out as plain strings, so that a RoundResult can hold them after the IdSet is
// gone. Ids turns them back for the reader.
std::vector<std::string> Texts(const IdSet& ids) {
  std::vector<std::string> texts;
  for (unsigned int i = 0; i < ids.Size(); ++i) texts.emplace_back(ids.At(i).Value());
  return texts;
}

IdSet Ids(const std::vector<std::string>& texts) {
  IdSet ids;
  for (const std::string& text : texts) ids.AddWithUniquenessCheck(UTF8String(text.c_str()));
  return ids;
}

// Writes `instance` with its files packed to a blob and to `file`. Empty
// on success, otherwise the write that failed; `blob` and `ids` are filled
// in either case.
std::string WriteBlobAndFile(assets::IAssetInstance* instance, const std::string& file, std::string& blob,
                             std::vector<std::string>& ids) {
  Norva::VelmarAssetInstanceSet set;
  set.Add(instance);
  // One writer makes both the blob and the file. Run later looks up the ids of the memory write in
  // the file as well, so both writes have to carry the same ids.
  Norva::VelmarAssetWriter writer(set, true);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  IdSet written;
  const bool blobWritten = writer.Write(size, bytes, written);
  // Takes over the array before the result is looked at, so it is freed with delete[] on a failed
  // write too.
  std::unique_ptr<unsigned char[]> owned(bytes);
  // A null array gives an empty blob; building a string from a null pointer would be undefined.
  blob = owned ? std::string(reinterpret_cast<const char*>(owned.get()), size) : std::string();
  ids = Texts(written);
  if (!blobWritten) return "blob write";
  IdSet fileIds;
  if (!writer.Write(Wide(file), fileIds)) return "blob file write";
  return std::string();
}

// Copies the reader's list of extracted paths to plain strings. The array handed back belongs to
// the caller, and a null one gives an empty list.
std::vector<std::string> ExtractedFiles(const Norva::VelmarAssetReader& reader) {
  std::vector<std::string> files;
  UTF16String* paths = nullptr;
  reader.ExtractedTextureFiles(0, paths);
  std::unique_ptr<UTF16String[]> owned(paths);
  for (unsigned int i = 0; owned && i < reader.ExtractedTextureFileCount(); ++i) files.push_back(Narrow(owned[i]));
  return files;
}

// Extracts the one instance of `ids` and exports it with everything it
// connects to. Empty on success, otherwise what failed.
std::string ExtractAndExport(Norva::VelmarAssetReader& reader, const IdSet& ids, std::string& document,
                             std::vector<std::string>& files) {
  Norva::VelmarAssetInstanceSet extracted;
  reader.ExtractAssets(ids, extracted);
  std::vector<Instance> owned;
  // Every extracted instance gets an owner before the count is checked, so a wrong count leaves
  // none of them without one.
  for (unsigned int i = 0; i < extracted.Size(); ++i) owned.emplace_back(extracted.At(i));
  if (owned.size() != 1) return "extracted " + std::to_string(owned.size()) + " instances";
  Norva::MaterialJsonExporter exporter;
  if (exporter.AddUserAsset(owned.front().get()).isEmpty()) return "the extracted material does not export";
  document = exporter.BuildDocument().text;
  // Taken while the reader is still there; the callers let it go right after this function
  // returns.
  files = ExtractedFiles(reader);
  return std::string();
}

// Every occurrence of `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains what it replaces
  // does not loop. Doubling the backslash in a\b finds it at 1, inserts two, and looks on from 3.
  // An empty `from` leaves the text unchanged.
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// The order of the fields matters: texture is built from textureId and imageName, so both are
// declared before it. root comes first and so is destroyed last, taking the worker's files with
// it.
struct Workload::Worker {
  testsupport::TempDir root;
  std::string imageName;
  // 4096 bytes, the first being number * 31 modulo 256: 0 for worker 0, 31 for worker 1, 62 for
  // worker 2. As 31 is odd, no two of the first 256 workers share it.
  std::string image;
  std::string imagePath;
  std::string copyFolder;
  std::string memoryFolder;
  std::string writtenFile;
  UTF8String textureId;
  Norva::RenderStyle style;
  Norva::MaterialTexture texture;
  std::string preparedBlob;
  std::string preparedFile;
  std::vector<std::string> preparedIds;

  explicit Worker(int number)
      : imageName("image-" + std::to_string(number) + ".png"),
        textureId(("texture-" + std::to_string(number)).c_str()),
        texture(textureId, Wide(imageName)) {
    // Distinct bytes for every worker: a texture that reaches the wrong
    // worker shows in its document and its extracted file.
    for (int i = 0; i < 4096; ++i) image += static_cast<char>((i * 7 + number * 31) & 0xFF);
    imagePath = root.write("source/" + imageName, image);
    copyFolder = root.file("copies");
    memoryFolder = root.file("from-memory");
    writtenFile = root.file("written.blob");
    // Only the folder for copies is made here. Run hands memoryFolder to the reader without having
    // made it.
    boost::filesystem::create_directories(copyFolder);

    style.SetId(("style-" + std::to_string(number)).c_str());
    // The numbers depend on the worker, so a value taken from another worker's style shows in the
    // document. Worker 7 gets red 0.7 and blue 0.3; from worker 11 on, red would pass 1 and blue
    // drop below 0.
    style.SetDiffuseColor(Norva::Color(0.1 * number, 0.5, 1.0 - 0.1 * number, 1.0));
    style.SetTransparency(0.05 * number);
    style.SetShininess(0.3 + 0.05 * number);
    // Diffuse and bump map name the same texture, so a map that knows a single id answers both
    // lookups.
    style.SetDiffuseTexture(textureId);
    style.SetBumpMap(textureId);
    texture.SetTextureFileReference(Wide(imagePath));
    texture.SetTextureScale(1.0 + number, 2.0);
    texture.SetRotateAngle(0.25 * number);

    // Comes last because it needs root and the image file already written.
    Prepare(number);
  }

  // A material connected to a bitmap of the worker's image, made without
  // the system library and written with the image packed: the blob that
  // every round reads.
  void Prepare(int number) {
    // Declared before the material that connects to it, so it is destroyed after it.
    Instance bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture")
                        .assetId("UnifiedBitmap")
                        .uri("unifiedbitmap_Bitmap", {imagePath}, assets::kFlagFilePath)
                        .scalar("texture_RealWorldScaleX", {1.0 + number}, assets::kUnitCodeInch)
                        .build());
    // The glossiness is 0.125 * number, 0.875 for worker 7, and would pass 1 from worker 9 on. The
    // notes name a text file that nothing here makes.
    Instance material(InstanceBuilder("GenericSchema", "materialappearance")
                          .assetId("Generic")
                          .keyword("prepared")
                          .category("Worker " + std::to_string(number))
                          .color("generic_diffuse", {{0.1 * number, 0.2, 0.3, 1.0}})
                          .texture("generic_diffuse_map")
                          .connect(bitmap.get())
                          .scalar("generic_glossiness", {0.125 * number})
                          .uri("generic_notes", {"notes-" + std::to_string(number) + ".txt"})
                          .build());
    preparedFile = root.file("prepared.blob");
    // A failed write is not reported from the constructor. It leaves the blob empty, even if only
    // the file write failed, and Run turns that into a failure of the round.
    if (!WriteBlobAndFile(material.get(), preparedFile, preparedBlob, preparedIds).empty()) preparedBlob.clear();
  }
};

Workload::Workload(int workers) {
  // A worker's number is its index, from 0 to workers - 1, and the same number is passed to Run.
  for (int i = 0; i < workers; ++i) workers_.push_back(std::make_unique<Worker>(i));
}

// Defined here because destroying the unique_ptrs needs the complete Worker, which the header only
// declares.
Workload::~Workload() = default;

int Workload::Workers() const { return static_cast<int>(workers_.size()); }

RoundResult Workload::Run(int number) const {
  // The number is not checked; it must be at least 0 and below Workers().
  const Worker& worker = *workers_[number];
  RoundResult result;
  // Returns a copy of the result with the failure set, so what the earlier steps produced stays in
  // it.
  auto fail = [&result](const std::string& what) {
    result.failure = what;
    return result;
  };
  if (worker.preparedBlob.empty()) return fail("the prepared blob could not be written");

  // Convert and export.
  Instance bitmap(Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&worker.texture,
                                                                                Wide(worker.copyFolder)));
  if (!bitmap) return fail("texture conversion");
  // The map borrows the bitmap, which has to live through both the export and the style conversion
  // below.
  OneTextureMap map(worker.textureId, bitmap.get());
  UTF8String json;
  std::vector<Norva::FileReference> files;
  if (!Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&worker.style, &map, json, files)) return fail("export");
  result.exportDocument = json.Value();
  // Each file becomes one line of full path, uri and kind, so that whole lists compare with a
  // plain EXPECT_EQ and a difference can be read in the message.
  for (const Norva::FileReference& file : files) {
    result.exportFiles.push_back(std::string(file.fullPath.Value()) + " | " + file.uri.Value() +
                                 (file.isAbsolute ? " | absolute" : " | relative"));
  }

  // Write the converted material to memory and to a file.
  Instance material(Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&worker.style, &map));
  if (!material) return fail("style conversion");
  // Every round of a worker writes the same writtenFile, so two rounds of one worker at once would
  // meet in it.
  const std::string writeFailure =
      WriteBlobAndFile(material.get(), worker.writtenFile, result.writtenBlob, result.writtenIds);
  if (!writeFailure.empty()) return fail(writeFailure);

  // Read the prepared blob from memory into the worker's folder.
  {
    Norva::VelmarAssetReader reader(UTF16String(), Wide(worker.memoryFolder));
    // Read takes a pointer to writable bytes, so it gets a copy and the worker's blob stays as it
    // was for the next round.
    std::string blob = worker.preparedBlob;
    if (!reader.Read(static_cast<unsigned int>(blob.size()), reinterpret_cast<unsigned char*>(&blob[0]))) {
      return fail("memory read");
    }
    std::string failure =
        ExtractAndExport(reader, Ids(worker.preparedIds), result.memoryReadDocument, result.memoryReadFiles);
    if (!failure.empty()) return fail("memory read: " + failure);
  }

  // Read the prepared file with the system library as a further source and
  // no folder of its own: the private folder of the process is shared.
  {
    Norva::VelmarAssetReader reader(Wide(assets::host::DefaultSystemLibraryDirectory()), UTF16String());
    if (!reader.Read(Wide(worker.preparedFile))) return fail("file read");
    std::string failure =
        ExtractAndExport(reader, Ids(worker.preparedIds), result.fileReadDocument, result.fileReadFiles);
    if (!failure.empty()) return fail("file read: " + failure);
  }
  return result;
}

std::string Workload::WrittenBlobDocument(int number, const RoundResult& round) const {
  const Worker& worker = *workers_[number];
  // Removed on return, so the unpacked files have to be read and hashed before that.
  testsupport::TempDir folder;
  Norva::VelmarAssetReader reader(UTF16String(), Wide(folder.path().string()));
  std::string blob = round.writtenBlob;
  if (blob.empty() || !reader.Read(static_cast<unsigned int>(blob.size()), reinterpret_cast<unsigned char*>(&blob[0]))) {
    return "error: the written blob does not read";
  }
  std::string document;
  std::vector<std::string> files;
  std::string failure = ExtractAndExport(reader, Ids(round.writtenIds), document, files);
  if (!failure.empty()) return "error: " + failure;
  // Checked against the image itself, not just the other round: if both rounds had packed the same
  // wrong bytes, their documents would still agree.
  bool imageFound = false;
  for (const std::string& file : files) {
    const std::string bytes = testsupport::ReadFile(file);
    imageFound = imageFound || bytes == worker.image;
    // The document holds the path as a JSON string: Windows backslashes doubled.
    const std::string inDocument = Replaced(file, "\\", "\\\\");
    // Replaces the path, which differs with each temporary folder, by what the file holds: the
    // worker's image becomes a file of 4096 bytes and its hash. std::hash need only agree within
    // one run of the program, and both documents are made in the same run.
    document = Replaced(document, inDocument, "<file of " + std::to_string(bytes.size()) + " bytes, hash " +
                                                  std::to_string(std::hash<std::string>()(bytes)) + ">");
  }
  if (!imageFound) return "error: no unpacked file holds the worker's image";
  return document;
}

// Only the file reads went to the private folder; the memory reads went to the worker's own.
// Rounds that agree name the same paths, so a path may already be gone, and the error code keeps
// removal from throwing.
void Workload::RemovePrivateFiles(const std::vector<RoundResult>& rounds) const {
  boost::system::error_code ignored;
  for (const RoundResult& round : rounds) {
    for (const std::string& file : round.fileReadFiles) boost::filesystem::remove(file, ignored);
  }
}

std::vector<std::vector<RoundResult>> RunConcurrently(const Workload& workload, int rounds) {
  // All the slots exist before the threads start and each thread writes only its own row, so no
  // vector grows and no lock is needed.
  std::vector<std::vector<RoundResult>> results(workload.Workers(), std::vector<RoundResult>(rounds));
  testsupport::RunAtOnce(workload.Workers(), [&](int worker) {
    for (int round = 0; round < rounds; ++round) {
      try {
        // An exception becomes the failure of its round, and the worker goes on with the next one.
        results[worker][round] = workload.Run(worker);
      } catch (const std::exception& error) {
        results[worker][round].failure = std::string("exception: ") + error.what();
      }
    }
  });
  return results;
}

std::vector<RoundResult> RunSequentially(const Workload& workload) {
  std::vector<RoundResult> results;
  for (int worker = 0; worker < workload.Workers(); ++worker) results.push_back(workload.Run(worker));
  return results;
}

void ExpectSameAsAlone(const Workload& workload, const std::vector<std::vector<RoundResult>>& concurrent,
                       const std::vector<RoundResult>& alone) {
  for (int worker = 0; worker < workload.Workers(); ++worker) {
    SCOPED_TRACE("worker " + std::to_string(worker));
    const RoundResult& reference = alone[worker];
    // A failed reference ends the comparison, as the rounds would have nothing to be measured
    // against.
    ASSERT_EQ(reference.failure, "");
    const std::string writtenReference = workload.WrittenBlobDocument(worker, reference);
    // With start position 0, rfind matches only at the beginning, so npos means that the text is
    // not an error.
    ASSERT_EQ(writtenReference.rfind("error: ", 0), std::string::npos) << writtenReference;
    for (std::size_t round = 0; round < concurrent[worker].size(); ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const RoundResult& result = concurrent[worker][round];
      EXPECT_EQ(result.failure, "");
      EXPECT_EQ(result.exportDocument, reference.exportDocument);
      EXPECT_EQ(result.exportFiles, reference.exportFiles);
      EXPECT_EQ(result.memoryReadDocument, reference.memoryReadDocument);
      EXPECT_EQ(result.memoryReadFiles, reference.memoryReadFiles);
      EXPECT_EQ(result.fileReadDocument, reference.fileReadDocument);
      EXPECT_EQ(result.fileReadFiles, reference.fileReadFiles);
      // A round whose blob does not read back gives an error text, which cannot equal the
      // reference checked above.
      EXPECT_EQ(workload.WrittenBlobDocument(worker, result), writtenReference);
    }
  }
  for (const std::vector<RoundResult>& rounds : concurrent) workload.RemovePrivateFiles(rounds);
  workload.RemovePrivateFiles(alone);
}

}  // namespace threadtest
