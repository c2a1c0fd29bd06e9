// The conversions when the manager offers no system library, and the
// resolution of relative texture paths against the manager's system library
// directory. The process-wide holder keeps the first manager it meets, and
// the test main reaches it before any test runs: the fake manager has to be
// in place before main, so it is a plain fake installed during static
// initialisation rather than a mock (the mock library's own statics may not
// exist yet at that point).

#include <string>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "ConvertTestHelpers.h"
#include "corvane/platform/assets/Testing.h"
#include "norva/CommonToVelmar.h"
#include "norva/LastError.h"
#include "norva/MaterialRecords.h"
#include "norva/VelmarAssetReader.h"
#include "norva/VelmarAssetWriter.h"
#include "norva/VelmarToCommonUtil.h"
#include "norva/VelmarUtil.h"
#include "support/TempDir.h"

namespace {

namespace assets = corvane::platform::assets;
using converttest::Native;
using converttest::Owned;
using corvane::platform::core::string::IString;
using Norva::RenderStyle;
using Norva::UTF16String;
using Norva::UTF8String;

// The directory the fake manager reports; empty: it reports none.
std::string reportedDirectory;

class FakeSettings : public assets::ManagerSettings {
 public:
  void setLibraryDirectory(const IString&) override {}
  void addTextureFolder(const IString&) override {}
  bool resolveFilePath(const IString&, IString&) const override { return false; }
  bool hasTextureFolder(const IString&) const override { return false; }
  void removeTextureFolder(const IString&) override {}
};

// A manager that initializes and lists no library at all.
class FakeManager : public assets::IAssetLibraryManager {
 public:
  bool initialize() override { return true; }
  void release() override {}
  assets::ManagerSettings* getSettings() override { return &settings_; }
  bool getSystemLibraryDirectory(IString& directory) const override {
    if (reportedDirectory.empty()) return false;
    directory.assignUtf8(reportedDirectory.data(), reportedDirectory.size());
    return true;
  }
  unsigned int getLibraryCount() const override { return 0; }
  bool getLibraryType(unsigned int, int&) const override { return false; }
  bool getLibraryPath(unsigned int, IString&) const override { return false; }
  assets::IAssetLibrary* openLibrary(const IString&) override { return nullptr; }
  void closeLibrary(assets::IAssetLibrary*) override {}
  assets::IAssetLibrary* findLibrary(const IString&) override { return nullptr; }
  assets::IAssetSerializer* createSerializer(const assets::IAssetSerializer::Options&) override { return nullptr; }
  assets::IAssetDeserializer* createDeserializer() override { return nullptr; }

 private:
  FakeSettings settings_;
};

// Never destroyed: the holder releases the manager when the library unloads,
// after every static of this file could be gone.
FakeManager* const fakeManager = new FakeManager;
const assets::testing::ScopedManagerOverride* const installed = new assets::testing::ScopedManagerOverride(fakeManager);

TEST(WithoutSystemLibraryTest, RenderStyleGivesNoGeneric) {
  ASSERT_NE(nullptr, installed);
  RenderStyle style;
  style.SetShininess(0.5);
  reportedDirectory = "/nowhere/system";
  EXPECT_EQ(nullptr, Norva::CommonToVelmar::ConvertRenderStyleToAssetInstance(&style, nullptr));
  reportedDirectory.clear();
  const Norva::ErrorInfo error = Norva::LastError();
  EXPECT_EQ(Norva::ErrorCode::kLibraryNotOpen, error.code);
  EXPECT_EQ("the system library is not open (no asset library manager, or no library in \"/nowhere/system\")",
            error.message);
}

TEST(WithoutSystemLibraryTest, TextureGivesNoBitmapButTheCopyStays) {
  testsupport::TempDir maps;
  testsupport::TempDir out;
  Norva::MaterialTexture texture("wood", UTF16String(L"wood.png"));
  texture.SetTextureFileReference(Native(maps.write("wood.png", "wood bytes")));
  EXPECT_EQ(nullptr, Norva::CommonToVelmar::ConvertMaterialTextureToAssetInstance(&texture,
                                                                                  Native(out.path().string())));
  EXPECT_EQ("wood bytes", testsupport::ReadFile(out.file("wood.png")));
  EXPECT_EQ(Norva::ErrorCode::kLibraryNotOpen, Norva::LastError().code) << Norva::LastError().message;
}

// Without a deserializer or serializer, reading and writing say so.
TEST(WithoutSystemLibraryTest, ReadAndWriteNameTheMissingHostParts) {
  unsigned char bytes[4] = {'C', 'V', 'A', 'B'};
  Norva::VelmarAssetReader reader{UTF16String(), UTF16String()};
  EXPECT_FALSE(reader.Read(4, bytes));
  EXPECT_EQ(Norva::ErrorCode::kLibraryNotOpen, Norva::LastError().code);
  EXPECT_EQ("no asset library manager or deserializer is available", Norva::LastError().message);

  Norva::VelmarAssetInstanceSet none;
  Norva::VelmarAssetWriter writer(none, false);
  unsigned int size = 0;
  unsigned char* written = nullptr;
  Norva::IdSet ids;
  EXPECT_FALSE(writer.Write(size, written, ids));
  delete[] written;
  EXPECT_EQ(Norva::ErrorCode::kLibraryNotOpen, Norva::LastError().code);
  EXPECT_EQ("no asset library manager or serializer is available", Norva::LastError().message);
}

// A relative bitmap path lies below the system library directory, whether or
// not the directory ends with a separator.
TEST(WithoutSystemLibraryTest, RelativeBitmapPathIsResolvedBelowTheLibraryDirectory) {
  testsupport::TempDir library;
  library.write("maps/wood.png", "wood");
  const std::string relative = (boost::filesystem::path("maps") / "wood.png").string();
  const std::string image = library.file(relative);
  struct Row {
    const char* name;
    std::string directory;
    bool found;
  };
  const Row rows[] = {
      {"directory without a trailing separator", library.path().string(), true},
      {"directory with a trailing separator",
       library.path().string() + std::string(1, boost::filesystem::path::preferred_separator), true},
      {"no directory reported", std::string(), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    reportedDirectory = row.directory;
    Owned bitmap(assets::testing::InstanceBuilder("UnifiedBitmapSchema", "texture")
                     .uri("unifiedbitmap_Bitmap", {relative})
                     .build());
    Owned material(assets::testing::InstanceBuilder("GenericSchema", "materialappearance")
                       .texture("generic_diffuse")
                       .connect(bitmap.get())
                       .build());
    RenderStyle style;
    RenderStyle* target = &style;
    Norva::TextureList textures;
    EXPECT_TRUE(Norva::VelmarToCommonUtil::ToCommonTexture(material.get(), target, textures));
    ASSERT_EQ(row.found ? 1u : 0u, textures.Size());
    if (row.found) {
      UTF16String path;
      EXPECT_EQ(Norva::kValueSpecified, textures.Query(0)->TextureFileReference(path));
      EXPECT_EQ(Native(image), path);
      EXPECT_EQ(image + "_generic_diffuse", std::string(textures.Query(0)->Id().Value()));
      delete textures.Query(0);
    }
  }
  reportedDirectory.clear();
}

}  // namespace
