// Why a call of the plug-in API failed: the code and the whole message each
// listed call leaves on its thread, cleared by its next success, and kept
// apart between threads.

#include "norva/LastError.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "corvane/platform/assets/Testing.h"
#include "norva/CommonToVelmar.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarAssetIO.h"
#include "norva/VelmarAssetInstanceSet.h"
#include "norva/VelmarAssetLibrary.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "norvacore/Utilities.h"
#include "support/Owned.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using assets::testing::InstanceBuilder;
using Norva::ErrorCode;
using Norva::ErrorInfo;
using Norva::IdSet;
using Norva::LastError;
using Norva::UTF16String;
using Norva::UTF8String;
using testsupport::TempDir;

using Owned = testsupport::Owned<assets::IAssetInstance>;

// The calls under test take UTF-16 paths while the temp folder hands out std::string, so each path
// passes through UTF8String first.
UTF16String PathOf(const std::string& path) { return UTF16String(UTF8String(path.c_str())); }

// Keeps both halves of the record in one failure message.
std::string Describe(const ErrorInfo& error) {
  // A cleared record comes out as "none: " with nothing after the space; the extraction table
  // below spells that text out for its case without faults.
  return std::string(Norva::ErrorCodeName(error.code)) + ": " + error.message;
}

// Builds the same "name: message" layout as Describe, so one string comparison covers code and
// message together. Expected(kNotFound, "x") gives "not_found: x". Change the two helpers
// together.
std::string Expected(ErrorCode code, const std::string& message) {
  return std::string(Norva::ErrorCodeName(code)) + ": " + message;
}

// A written blob of one Generic instance of the system library, and its id.
struct Blob {
  // Stays empty when the write failed, which is what the tests check before they use the blob.
  std::vector<unsigned char> bytes;
  // The id the writer reported for its one instance; a reader of these bytes finds the asset under
  // it.
  UTF8String id;
};

// Reports failure as an empty blob instead of asserting, because a fatal gtest assertion cannot
// stand in a function that returns a value. Callers therefore assert that bytes is not empty.
Blob OneGenericBlob() {
  // Declared before the set and the writer, so it is destroyed after them and the instance stays
  // alive for as long as either could refer to it.
  Owned generic(Norva::VelmarUtil::GetAssetInstance("Generic"));
  Norva::VelmarAssetInstanceSet set;
  set.Add(generic.get());
  Norva::VelmarAssetWriter writer(set, false);
  unsigned int size = 0;
  // Starts as null so that the delete[] below has no effect if Write fails without handing out an
  // array.
  unsigned char* bytes = nullptr;
  IdSet ids;
  Blob blob;
  // One instance went in, so exactly one id must come out; with none or several, blob.id would not
  // clearly name the asset and the blob is left empty.
  if (writer.Write(size, bytes, ids) && ids.Size() == 1) {
    blob.bytes.assign(bytes, bytes + size);
    blob.id = ids.At(0);
  }
  // The array that Write hands out belongs to the caller. It is freed on both paths, after its
  // bytes were copied into the vector.
  delete[] bytes;
  return blob;
}

// gtest makes a new fixture object for each test, so each gets its own folder. The tests share the
// main thread, and with it one record, so SetUp clears what an earlier test may have left.
class LastErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { Norva::ClearLastError(); }
  TempDir dir;
};

// Every failure the real host can give, one listed call each: the whole
// record, and that the next success of the same call clears it.
TEST_F(LastErrorTest, EachCallNamesItsFaultAndItsNextSuccessClearsIt) {
  // Only the name is made here. Nothing creates the file, nor the folder that noFolder points
  // into, so opening either one has to fail.
  const std::string missing = dir.file("missing.blob");
  // Two bytes serve both halves of a case: asking for 4 fails and asking for 2 succeeds on the
  // same file.
  const std::string shortFile = dir.write("short.bin", "ab");
  const std::string garbage = dir.write("garbage.blob", "not a blob at all");
  const std::string noFolder = dir.file("no-such-folder") + "/out.blob";
  const std::string good = dir.write("good.bin", "abcd");
  const Blob blob = OneGenericBlob();
  ASSERT_FALSE(blob.bytes.empty());
  const std::string blobPath = dir.write("one.blob", std::string(blob.bytes.begin(), blob.bytes.end()));

  // One row pairs a failing call with a succeeding call of the same function. The expected text is
  // built with the table, but the lambdas run later and hold references, so the locals above must
  // live until the loop ends.
  struct Case {
    const char* name;
    std::function<bool()> fail;
    std::string expected;
    std::function<bool()> succeed;
  };
  // Target of the loads and source of the save. The cases look at results and records, not at its
  // contents, but its size must match the 4 passed with it.
  unsigned char buffer[4] = {0, 0, 0, 0};
  const std::vector<Case> cases = {
      {"load of a missing file",
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(missing), 4, buffer); },
       Expected(ErrorCode::kNotFound, "the file \"" + missing + "\" cannot be opened for reading"),
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(good), 4, buffer); }},
      {"load of a short file",
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(shortFile), 4, buffer); },
       Expected(ErrorCode::kIO, "the file \"" + shortFile + "\" holds 2 bytes, fewer than the 4 asked for"),
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(shortFile), 2, buffer); }},
      {"load into no buffer",
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(good), 4, nullptr); },
       Expected(ErrorCode::kInvalidArgument, "the buffer is null but its size is not 0"),
       [&] { return Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(good), 0, nullptr); }},
      {"save into a missing folder",
       [&] { return Norva::VelmarAssetIO::SaveBlobToFile(4, buffer, PathOf(noFolder)); },
       Expected(ErrorCode::kIO, "the file \"" + noFolder +
                                    "\" cannot be written (it cannot be opened for writing, or its folder takes no "
                                    "new file)"),
       [&] { return Norva::VelmarAssetIO::SaveBlobToFile(4, buffer, PathOf(dir.file("saved.bin"))); }},
      {"read of a missing file",
       [&] { return Norva::VelmarAssetReader(L"", L"").Read(PathOf(missing)); },
       Expected(ErrorCode::kNotFound, "the file \"" + missing + "\" cannot be opened for reading"),
       [&] { return Norva::VelmarAssetReader(L"", L"").Read(PathOf(blobPath)); }},
      {"read of a file of another kind",
       [&] { return Norva::VelmarAssetReader(L"", L"").Read(PathOf(garbage)); },
       Expected(ErrorCode::kFormat, "the file \"" + garbage +
                                        "\" is not serialized assets that can be read (truncated, corrupt, of "
                                        "another kind or beyond the reading limits)"),
       [&] { return Norva::VelmarAssetReader(L"", L"").Read(PathOf(blobPath)); }},
      {"read of a cut blob",
       [&] {
         // Half is an integer division, and the expected message repeats the same expression: a
         // blob of 1001 bytes would be cut to 500 and reported as 500.
         std::vector<unsigned char> cut(blob.bytes.begin(), blob.bytes.begin() + blob.bytes.size() / 2);
         return Norva::VelmarAssetReader(L"", L"").Read(static_cast<unsigned int>(cut.size()), cut.data());
       },
       Expected(ErrorCode::kFormat, "the blob of " + std::to_string(blob.bytes.size() / 2) +
                                        " bytes is not serialized assets that can be read (truncated, corrupt, of "
                                        "another kind or beyond the reading limits)"),
       [&] {
         // The blob is const, so the copy supplies a non-const pointer, and whatever happens to
         // the copy leaves the shared bytes as they were for later rows.
         std::vector<unsigned char> whole(blob.bytes);
         return Norva::VelmarAssetReader(L"", L"").Read(static_cast<unsigned int>(whole.size()), whole.data());
       }},
      {"read of no bytes",
       [&] { return Norva::VelmarAssetReader(L"", L"").Read(4, nullptr); },
       Expected(ErrorCode::kInvalidArgument, "the blob is null but its size is not 0"),
       [&] {
         std::vector<unsigned char> whole(blob.bytes);
         return Norva::VelmarAssetReader(L"", L"").Read(static_cast<unsigned int>(whole.size()), whole.data());
       }},
      {"write into a missing folder",
       [&] {
         // An empty set is enough, since the fault lies in the destination. The succeeding half
         // writes the same empty set, which shows that having no assets is not itself a failure.
         Norva::VelmarAssetInstanceSet none;
         IdSet ids;
         return Norva::VelmarAssetWriter(none, false).Write(PathOf(noFolder), ids);
       },
       Expected(ErrorCode::kIO, "the file \"" + noFolder +
                                    "\" cannot be written (it cannot be opened for writing, or its folder takes no "
                                    "new file)"),
       [&] {
         Norva::VelmarAssetInstanceSet none;
         IdSet ids;
         return Norva::VelmarAssetWriter(none, false).Write(PathOf(dir.file("written.blob")), ids);
       }},
  };
  // Nothing clears the record between rows. Each row relies on the success at its end to do so,
  // which is the behaviour under test.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(c.fail());
    // Read directly after the failing call, before another call on this thread can replace the
    // record.
    EXPECT_EQ(c.expected, Describe(LastError()));
    EXPECT_TRUE(c.succeed());
    EXPECT_EQ(ErrorCode::kNone, LastError().code) << Describe(LastError());
    // The message has to go too; a code of kNone with an old message beside it would mislead
    // whoever logs the record.
    EXPECT_EQ("", LastError().message);
  }
}

// The material calls: null arguments, a material whose library is not open
// or that has no definition, a non-material asset, a missing image.
TEST_F(LastErrorTest, MaterialCallsNameTheirFault) {
  // Each of these three assets is built to be stopped by a different check: a library id that is
  // not open, no asset definition, and a type that is not a material.
  Owned closed(InstanceBuilder("GenericSchema", "materialappearance").libraryId("never-opened").build());
  Owned undefined(InstanceBuilder("GenericSchema", "materialappearance").withoutAssetDefinition().build());
  Owned bitmap(InstanceBuilder("UnifiedBitmapSchema", "texture").build());
  UTF8String json;
  std::vector<Norva::FileReference> files;
  Norva::RenderStyle style;
  Norva::RenderStyle* stylePointer = &style;
  Norva::RenderStyle* noStyle = nullptr;
  Norva::TextureList textures;
  // Knows no texture at all. That is enough to pass the null check on the map, and the successful
  // export at the end uses it as well.
  struct NoTextures : Norva::IMaterialTextureIdToIAssetInstanceMap {
    assets::IAssetInstance* Lookup(const UTF8String&) const override { return nullptr; }
  } noTextures;
  // Gets an id and a name but no file reference, so its conversion ends at the check for an image
  // file, before any copying.
  Norva::MaterialTexture noFile("t", L"T");

  // There is no succeeding half here, so the loop clears the record itself. Conversions that
  // return a pointer are compared with nullptr to fit the bool.
  struct Case {
    const char* name;
    std::function<bool()> call;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"export of no material", [&] { return Norva::VelmarUtil::MaterialToJSON(nullptr, json, files); },
       Expected(ErrorCode::kInvalidArgument, "the material is null")},
      {"export from a closed library", [&] { return Norva::VelmarUtil::MaterialToJSON(closed.get(), json, files); },
       Expected(ErrorCode::kLibraryNotOpen, "the material's library \"never-opened\" is not open")},
      {"export without definition",
       [&] { return Norva::VelmarUtil::MaterialToJSON(undefined.get(), json, files); },
       Expected(ErrorCode::kUnsupported, "the material has no asset definition")},
      {"style export of no style",
       [&] { return Norva::VelmarUtil::RenderStyleWithMaterialToJSON(nullptr, &noTextures, json, files); },
       Expected(ErrorCode::kInvalidArgument, "the render style is null")},
      {"style export without a map",
       [&] { return Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, nullptr, json, files); },
       Expected(ErrorCode::kInvalidArgument, "the texture map is null")},
      {"conversion of no style",
       [&] { return Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(nullptr, nullptr) != nullptr; },
       Expected(ErrorCode::kInvalidArgument, "the render style is null")},
      {"conversion of no texture",
       [&] { return Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(nullptr, L"") != nullptr; },
       Expected(ErrorCode::kInvalidArgument, "the material texture is null")},
      {"conversion of a texture without file",
       [&] { return Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&noFile, L"") != nullptr; },
       Expected(ErrorCode::kInvalidArgument, "the material texture names no image file")},
      {"back from no asset",
       [&] { return Norva::VelmarToCommonUtil::ToCommonTexture(nullptr, stylePointer, textures); },
       Expected(ErrorCode::kInvalidArgument, "the asset is null")},
      {"back into no style",
       [&] { return Norva::VelmarToCommonUtil::ToCommonTexture(closed.get(), noStyle, textures); },
       Expected(ErrorCode::kInvalidArgument, "the render style is null")},
      {"back from a texture",
       [&] { return Norva::VelmarToCommonUtil::ToCommonTexture(bitmap.get(), stylePointer, textures); },
       Expected(ErrorCode::kUnsupported, "the asset has no render appearance: it is not a material")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a call that failed but recorded nothing would be judged by the record of the
    // row before it.
    Norva::ClearLastError();
    EXPECT_FALSE(c.call());
    EXPECT_EQ(c.expected, Describe(LastError()));
  }
  // The three conversions back share this list, and none of them may have added to it before
  // failing.
  EXPECT_EQ(0u, textures.Size());

  // A success of the style export clears what the failures left.
  EXPECT_TRUE(Norva::VelmarUtil::RenderStyleWithMaterialToJSON(&style, &noTextures, json, files));
  EXPECT_EQ(ErrorCode::kNone, LastError().code) << Describe(LastError());
}

// A failed copy throws as before; the record says the same for callers that
// log it.
TEST_F(LastErrorTest, AFailedTextureCopyIsRecordedAndStillThrows) {
  // The reference is set but its file does not exist, so the conversion gets past its argument
  // checks and fails in the copy itself.
  Norva::MaterialTexture texture("t", L"T");
  const std::string source = dir.file("no-such.png");
  texture.SetTextureFileReference(PathOf(source));
  const std::string folder = dir.path().string();
  EXPECT_THROW(Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture, PathOf(folder)),
               Norva::GeneralException);
  // Taken once, so that the code and the message checked below come from the same record.
  const ErrorInfo error = LastError();
  EXPECT_EQ(ErrorCode::kIO, error.code);
  // Only the start is compared. The reason for the failed copy follows the colon, and the test
  // leaves its wording open.
  const std::string start = "the image file \"" + source + "\" cannot be copied into \"" + folder + "\": ";
  EXPECT_EQ(start, error.message.substr(0, start.size())) << error.message;
}

// ExtractAssets and ToCommonTexture answer true; what they left out is
// still told, the first fault with the number of the others.
TEST_F(LastErrorTest, CallsThatGoOnPastAFaultTellTheFirstAndCountTheRest) {
  const Blob blob = OneGenericBlob();
  ASSERT_FALSE(blob.bytes.empty());
  std::vector<unsigned char> bytes(blob.bytes);
  Norva::VelmarAssetReader reader(L"", PathOf(dir.path().string()));
  // Extraction works on what was read, so the table below would mean nothing if this failed.
  ASSERT_TRUE(reader.Read(static_cast<unsigned int>(bytes.size()), bytes.data()));

  // Each row asks for a list of ids in one call and gives the number of instances that come out
  // and the whole record left behind.
  struct Case {
    std::vector<const char*> ids;  // "*" stands for the blob's one id
    unsigned int extracted;
    std::string expected;
  };
  // In the third row "nothing-1" is named and two more are counted, nothing-2 and nothing-3, so
  // the empty id adds no fault. The last row asks for nothing-2 first and gets it named: the order
  // is that of the request, not of the alphabet.
  const Case cases[] = {
      {{"*"}, 1, "none: "},
      {{"nothing-1"}, 0, Expected(ErrorCode::kNotFound, "asset \"nothing-1\" is not in the data read")},
      {{"*", "nothing-1", "", "nothing-2", "nothing-3"},
       1,
       Expected(ErrorCode::kNotFound, "asset \"nothing-1\" is not in the data read (and 2 more faults)")},
      {{"nothing-2", "nothing-1"},
       0,
       Expected(ErrorCode::kNotFound, "asset \"nothing-2\" is not in the data read (and 1 more fault)")},
  };
  for (const Case& c : cases) {
    IdSet ids;
    // The blob's id is known only once the blob is written, so the table holds "*" and the real id
    // is put in here.
    for (const char* id : c.ids) ids.AddWithUniquenessCheck(std::string(id) == "*" ? blob.id : UTF8String(id));
    Norva::VelmarAssetInstanceSet instances;
    // True even when no instance comes out; only the count and the record show that something was
    // left out.
    EXPECT_TRUE(reader.ExtractAssets(ids, instances));
    EXPECT_EQ(c.extracted, instances.Size());
    EXPECT_EQ(c.expected, Describe(LastError()));
    // The extracted instances are the test's to release, which must wait until the set has been
    // checked.
    for (unsigned int i = 0; i < instances.Size(); ++i) instances.At(i)->release();
  }

  // A bitmap whose image is missing is left out of the textures, and said.
  const std::string image = dir.file("gone.png");
  // The bitmap names a file that is never created. It is declared before the material, so the
  // material connected to it is released first.
  Owned texture(InstanceBuilder("UnifiedBitmapSchema", "texture")
                    .uri("unifiedbitmap_Bitmap", {image}, assets::kFlagFilePath)
                    .build());
  Owned material(Norva::VelmarUtil::GetAssetInstance("Generic"));
  // Without the connection the material would have no diffuse image to look for, and the record
  // expected below could not arise.
  ASSERT_TRUE(Norva::VelmarUtil::SetConnectedTextureAsset(material.get(), "generic_diffuse", texture.get()));
  Norva::RenderStyle style;
  Norva::RenderStyle* stylePointer = &style;
  Norva::TextureList textures;
  EXPECT_TRUE(Norva::VelmarToCommonUtil::ToCommonTexture(material.get(), stylePointer, textures));
  EXPECT_EQ(0u, textures.Size());
  EXPECT_EQ(Expected(ErrorCode::kNotFound, "the image file \"" + image +
                                               "\" of \"generic_diffuse\" does not exist; its texture is left out"),
            Describe(LastError()));
}

// Each thread reads its own record only; a thread that ends with a record
// (the case that crashed MinGW's thread_local destructors) leaves nothing
// that a later thread reads.
TEST_F(LastErrorTest, RecordsStayWithTheirThread) {
  // Leaves a known record on the main thread, which must still be there unchanged after all the
  // other threads have come and gone.
  unsigned char byte = 0;
  const std::string missing = dir.file("missing.bin");
  ASSERT_FALSE(Norva::VelmarAssetIO::LoadFileIntoBlob(PathOf(missing), 1, &byte));
  ASSERT_EQ(ErrorCode::kNotFound, LastError().code);

  // Each round starts a new thread and lets it end with a record, so later rounds can show whether
  // a new thread picks up anything from an ended one.
  for (int round = 0; round < 8; ++round) {
    // Both start with the value that fails the check below, so a thread that never stored its
    // result could not pass unnoticed.
    ErrorCode seenAtStart = ErrorCode::kIO;
    ErrorCode seenAfterFailure = ErrorCode::kNone;
    std::thread other([&] {
      seenAtStart = LastError().code;
      unsigned char nothing = 0;
      // The size is 0 and the buffer is valid, which leaves the empty path as the fault. The test
      // asks only for some code other than kNone.
      Norva::VelmarAssetIO::LoadFileIntoBlob(L"", 0, &nothing);
      seenAfterFailure = LastError().code;
    });
    // The thread writes to this round's locals by reference, so it must have ended before they are
    // read or go out of scope.
    other.join();
    EXPECT_EQ(ErrorCode::kNone, seenAtStart);
    EXPECT_NE(ErrorCode::kNone, seenAfterFailure);
  }
  // This thread's record is the one it left.
  EXPECT_EQ(ErrorCode::kNotFound, LastError().code);
  Norva::ClearLastError();
  EXPECT_EQ(ErrorCode::kNone, LastError().code);
}

// The tables above build their expected text with ErrorCodeName too, so a wrong name would match
// itself there. This test pins the spelling, and a value outside the enumeration, such as 99, must
// give "unknown".
TEST(ErrorCodeNameTest, NamesEveryCode) {
  const struct {
    ErrorCode code;
    const char* name;
  } cases[] = {
      {ErrorCode::kNone, "none"},
      {ErrorCode::kInvalidArgument, "invalid_argument"},
      {ErrorCode::kNotFound, "not_found"},
      {ErrorCode::kLibraryNotOpen, "library_not_open"},
      {ErrorCode::kIO, "io"},
      {ErrorCode::kFormat, "format"},
      {ErrorCode::kLimitExceeded, "limit_exceeded"},
      {ErrorCode::kUnsupported, "unsupported"},
      {static_cast<ErrorCode>(99), "unknown"},
  };
  for (const auto& c : cases) EXPECT_STREQ(c.name, Norva::ErrorCodeName(c.code));
}

}  // namespace
