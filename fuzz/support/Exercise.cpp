/*
 * Puts extracted instances through style queries, texture conversion, JSON export and
 * serialization, and aborts through Require when an answer does not hold. ExerciseInstances passes
 * the leading instances one by one to ExerciseOne, then writes the whole set with a
 * VelmarAssetWriter. Blobs from both steps go to RequireReadsBack, which extracts them again with
 * a reader of its own.
 */
#include "support/Exercise.h"

#include <memory>
#include <string>
#include <vector>

#include <cjson/cJSON.h>

#include "norva/FileReference.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarRenderStyle.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "support/FuzzSupport.h"

namespace fuzzsupport {

namespace {

using corvane::platform::assets::IAssetInstance;

// Borrows both instances: it neither retains nor releases them, so they must outlive the map. An
// id other than the two gives null.
class TwoTextureMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  TwoTextureMap(IAssetInstance* diffuse, IAssetInstance* bump) : diffuse_(diffuse), bump_(bump) {}
  IAssetInstance* Lookup(const Norva::UTF8String& textureId) const override {
    if (textureId == Norva::UTF8String("diffuse")) return diffuse_;
    if (textureId == Norva::UTF8String("bump")) return bump_;
    return nullptr;
  }

 private:
  IAssetInstance* diffuse_;
  IAssetInstance* bump_;
};

// Instances extracted by a reader of our own, released before it ends.
class ExtractedSet {
 public:
  ~ExtractedSet() {
    for (unsigned int i = 0; i < set.Size(); ++i) {
      if (set.At(i) != nullptr) set.At(i)->release();
    }
  }
  Norva::VelmarAssetInstanceSet set;
};

// Reads a blob that this library wrote: it must read, and give an instance
// for each of the ids it was written with.
void RequireReadsBack(unsigned int size, unsigned char* bytes, const Norva::IdSet& ids,
                      const Norva::UTF16String& folder, const char* what) {
  Norva::VelmarAssetReader reader(Norva::UTF16String(), folder);
  Require(reader.Read(size, bytes), what);
  // Declared after the reader, so it is destroyed first and the instances are released while the
  // reader still exists.
  ExtractedSet extracted;
  reader.ExtractAssets(ids, extracted.set);
  Require(extracted.set.Size() == ids.Size(), what);
}

void AskEveryQuestion(Norva::VelmarRenderStyle& style, Norva::RenderStyle& common) {
  Norva::Color color;
  double number = 0.0;
  // color and number are reused from one query to the next, so a value is copied only when its own
  // query reports it specified; otherwise common keeps what it had.
  if (style.DiffuseColor(color) == Norva::kValueSpecified) common.SetDiffuseColor(color);
  if (style.DiffuseFactor(number) == Norva::kValueSpecified) common.SetDiffuseFactor(number);
  if (style.AmbientColor(color) == Norva::kValueSpecified) common.SetAmbientColor(color);
  if (style.AmbientFactor(number) == Norva::kValueSpecified) common.SetAmbientFactor(number);
  if (style.Shininess(number) == Norva::kValueSpecified) common.SetShininess(number);
  if (style.Reflection(number) == Norva::kValueSpecified) common.SetReflection(number);
  if (style.Transparency(number) == Norva::kValueSpecified) common.SetTransparency(number);
  if (style.Transparency(color) == Norva::kValueSpecified) common.SetTransparency(color);
  Norva::UTF16String text;
  style.VelmarLibraryId(text);
  style.AssetDefinitionId(text);
  style.AssetInstanceVersionGUID(text);
  style.BestFitDiffuseColor(color);
}

// The most instances of one input that go through the style, conversion and
// export: the same code runs for each, and a hostile blob of a hundred
// assets would otherwise cost a hundred times one.
constexpr unsigned int kMostExercised = 3;

void ExerciseOne(IAssetInstance* instance, IAssetInstance* next, bool readBack, const Norva::UTF16String& folder) {
  Norva::VelmarRenderStyle style(instance, "fuzz", L"Fuzz", L"fuzz-library");
  Norva::RenderStyle common;
  AskEveryQuestion(style, common);

  if (const Norva::VelmarSerializedAsset* serialized = style.SerializedAsset()) {
    if (readBack && serialized->byteCount > 0 && serialized->bytes != nullptr) {
      Norva::IdSet ids;
      ids.AddWithUniquenessCheck(serialized->assetId);
      RequireReadsBack(serialized->byteCount, serialized->bytes, ids, folder,
                       "the serialized form of a style reads back");
    }
  }

  {
    auto target = std::make_unique<Norva::RenderStyle>();
    // The conversion gets this raw copy while target keeps ownership, so the two can be compared
    // afterwards.
    Norva::RenderStyle* pointer = target.get();
    Norva::TextureList textures;
    Norva::VelmarToCommonUtil::ToCommonTexture(instance, pointer, textures);
    Require(pointer == target.get(), "the conversion keeps the caller's style");
    // The conversion leaves its textures to the caller, who deletes them here.
    for (unsigned int i = 0; i < textures.Size(); ++i) delete textures.Query(i);
  }

  // These two ids are the keys TwoTextureMap answers to; changing one side alone would make its
  // lookups return null.
  common.SetDiffuseTexture("diffuse");
  common.SetBumpMap("bump");
  TwoTextureMap map(instance, next);
  Norva::UTF8String json;
  std::vector<Norva::FileReference> files;
  // A false return is accepted as an answer; only a document reported as made has to parse.
  if (Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&common, &map, json, files)) {
    cJSON* document = cJSON_ParseWithLength(json.Value(), json.Length());
    Require(document != nullptr, "the material document is JSON");
    cJSON_Delete(document);
  }
}

}  // namespace

void ExerciseInstances(const Norva::VelmarAssetInstanceSet& instances, const Norva::UTF16String& folder) {
  const unsigned int count = instances.Size();
  for (unsigned int i = 0; i < count && i < kMostExercised; ++i) {
    IAssetInstance* instance = const_cast<IAssetInstance*>(instances.At(i));
    // The modulo pairs the last instance with the first: three instances give 0-1, 1-2 and 2-0,
    // and a single one is paired with itself.
    IAssetInstance* next = const_cast<IAssetInstance*>(instances.At((i + 1) % count));
    // One read-back of a style's form is enough: the whole set's comes next.
    ExerciseOne(instance, next, i == 0, folder);
  }
  if (count == 0) return;

  Norva::VelmarAssetWriter writer(instances, false);
  Norva::UTF8String text;
  writer.Write(text);
  unsigned int size = 0;
  unsigned char* bytes = nullptr;
  Norva::IdSet ids;
  const bool written = writer.Write(size, bytes, ids);
  // Takes the buffer before written is tested, so it is freed on either result; a null pointer is
  // fine here.
  std::unique_ptr<unsigned char[]> owned(bytes);
  // ids was filled by the writer, so the count to read back is that of what it wrote, not of the
  // input set.
  if (written) RequireReadsBack(size, bytes, ids, folder, "a written set reads back whole");
}

}  // namespace fuzzsupport
