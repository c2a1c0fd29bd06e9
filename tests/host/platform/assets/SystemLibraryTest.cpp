// The built-in system library content: the assets that the conversions, the
// render style and the material export make or meet, with their defaults.

#include <set>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "Helpers.h"
#include "assets/SystemLibraryId.h"
#include "support/TempDir.h"

namespace hostlibtest {
namespace {

using assets::IChoiceListValue;
using assets::IColorValue;
using assets::IScalarValue;
using assets::IStringValue;

// Fixture that gives each test its own manager and its own opened system library, so a change made
// in one test, such as an edited value or a changed settings directory, does not carry over to the
// next.
class SystemLibraryTest : public ::testing::Test {
 protected:
  // Opens the library from the manager's own system library directory. It reads manager_ while
  // library_ is being initialised, which works only because manager_ is declared first.
  SystemLibraryTest() : library_(manager_, manager_.systemLibraryDirectory()) {}

  // Returns null when the library did not open, so the ASSERT_TRUE on the instance in each caller
  // reports the failure instead of a null library being dereferenced here.
  InstancePtr Make(const std::string& assetId) {
    if (!library_) return nullptr;
    return Instantiate(*library_.get(), assetId);
  }

  // Keep this above library_: members are built in declaration order and destroyed in reverse, so
  // the manager exists before the library is opened and outlives it.
  host::Manager manager_;
  OpenedLibrary library_;
};

TEST_F(SystemLibraryTest, DefaultDirectoryIsAbsoluteEndsWithSeparatorAndHoldsTheLibraryFile) {
  const std::string directory = host::DefaultSystemLibraryDirectory();
  // Stops the test here on an empty string, because back() below has no defined result for one.
  ASSERT_FALSE(directory.empty());
  EXPECT_TRUE(boost::filesystem::path(directory).is_absolute());
  // The separator is a wide character on Windows, hence the cast before it is compared with a char
  // of the string.
  EXPECT_EQ(static_cast<char>(boost::filesystem::path::preferred_separator), directory.back());
  // Joined without adding a separator, as callers may do; this is why the trailing separator is
  // part of the contract.
  EXPECT_TRUE(boost::filesystem::is_regular_file(directory + "library.json"));
}

TEST_F(SystemLibraryTest, OpensUnderTheSystemLibraryIdentifier) {
  ASSERT_TRUE(library_);
  UTF8String identifier;
  ASSERT_TRUE(library_->getIdentifier(identifier));
  EXPECT_EQ(host::kSystemLibraryId, identifier.string());
}

// One row of the table below. minimum and maximum count only when their has-flag is true;
// otherwise the 0.0 in the row is filler and is not compared.
struct ScalarDefault {
  const char* asset;
  const char* name;
  double value;
  int unit;
  bool hasMinimum;
  double minimum;
  bool hasMaximum;
  double maximum;
};

TEST_F(SystemLibraryTest, ScalarDefaultsCarryTheirValueUnitAndRange) {
  // Three shapes of range occur: the Generic values are closed to 0 through 1, the real-world
  // scales are in inches with a lower limit only, and the remaining bitmap values have no range at
  // all.
  const ScalarDefault kCases[] = {
      {"Generic", "generic_transparency", 0.0, 0, true, 0.0, true, 1.0},
      {"Generic", "generic_glossiness", 0.5, 0, true, 0.0, true, 1.0},
      {"Generic", "generic_diffuse_image_fade", 1.0, 0, true, 0.0, true, 1.0},
      {"Generic", "generic_reflectivity_at_0deg", 0.0, 0, true, 0.0, true, 1.0},
      {"Generic", "generic_self_illum_luminance", 0.0, 0, true, 0.0, true, 1.0},
      {"UnifiedBitmap", "texture_RealWorldScaleX", 1.0, assets::kUnitCodeInch, true, 0.0, false, 0.0},
      {"UnifiedBitmap", "texture_RealWorldScaleY", 1.0, assets::kUnitCodeInch, true, 0.0, false, 0.0},
      {"UnifiedBitmap", "texture_UScale", 1.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "texture_VScale", 1.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "unifiedbitmap_UScale", 1.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "unifiedbitmap_VScale", 1.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "unifiedbitmap_UOffset", 0.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "unifiedbitmap_VOffset", 0.0, 0, false, 0.0, false, 0.0},
      {"UnifiedBitmap", "unifiedbitmap_WAngle", 0.0, 0, false, 0.0, false, 0.0},
  };
  for (const ScalarDefault& c : kCases) {
    // Names the asset and property in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(std::string(c.asset) + " " + c.name);
    InstancePtr instance = Make(c.asset);
    ASSERT_TRUE(instance);
    assets::IProperty* property = instance->findProperty(UTF8String(c.name));
    ASSERT_NE(nullptr, property);
    EXPECT_EQ(assets::kPropertyScalar, property->getType());
    auto* scalar = dynamic_cast<IScalarValue*>(property->getValue());
    ASSERT_NE(nullptr, scalar);
    ASSERT_EQ(1u, scalar->getCount());
    // Exact comparison is fine here: 0.0, 0.5 and 1.0 have exact binary forms.
    EXPECT_EQ(c.value, scalar->getScalar(0));
    EXPECT_EQ(c.unit, scalar->getUnit());
    const assets::IScalarRange* range = scalar->getRange();
    // A value without limits has to answer a null range, not a range object whose two has-flags
    // are false. The continue then skips the checks that would dereference it.
    if (!c.hasMinimum && !c.hasMaximum) {
      EXPECT_EQ(nullptr, range);
      continue;
    }
    ASSERT_NE(nullptr, range);
    EXPECT_EQ(c.hasMinimum, range->hasMinimum());
    EXPECT_EQ(c.hasMaximum, range->hasMaximum());
    // A limit is read only when the row says it exists. For texture_RealWorldScaleX that means the
    // minimum 0.0 is compared and the maximum is never asked for.
    if (c.hasMinimum) {
      EXPECT_EQ(c.minimum, range->getMinimum());
    }
    if (c.hasMaximum) {
      EXPECT_EQ(c.maximum, range->getMaximum());
    }
  }
}

TEST_F(SystemLibraryTest, GenericColorsAndTextureChannels) {
  InstancePtr generic = Make("Generic");
  ASSERT_TRUE(generic);
  struct ColorDefault {
    const char* name;
    double rgba[4];
  };
  // 0.8 has no exact binary form, so the exact comparison below also requires the library to yield
  // the same double that the compiler makes of the literal 0.8.
  const ColorDefault kColors[] = {
      {"generic_diffuse", {0.8, 0.8, 0.8, 1.0}},
      {"generic_self_illum_filter_map", {1.0, 1.0, 1.0, 1.0}},
  };
  for (const ColorDefault& c : kColors) {
    SCOPED_TRACE(c.name);
    assets::IProperty* property = generic->findProperty(UTF8String(c.name));
    ASSERT_NE(nullptr, property);
    EXPECT_EQ(assets::kPropertyColor, property->getType());
    auto* color = dynamic_cast<IColorValue*>(property->getValue());
    ASSERT_NE(nullptr, color);
    // Starts at -1, which no expected component has, so a component that getColor leaves unwritten
    // fails the comparison.
    double rgba[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(color->getColor(rgba[0], rgba[1], rgba[2], rgba[3], 0));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.rgba[i], rgba[i]);
  }
  // These channels must exist as texture properties even though nothing is connected to them by
  // default, so that a caller can find the property and connect to it.
  for (const char* channel : {"generic_bump_map", "generic_cutout_opacity"}) {
    SCOPED_TRACE(channel);
    assets::IProperty* property = generic->findProperty(UTF8String(channel));
    ASSERT_NE(nullptr, property);
    EXPECT_EQ(assets::kPropertyTexture, property->getType());
    EXPECT_EQ(0u, property->getConnectedInstanceCount());
  }
}

TEST_F(SystemLibraryTest, BitmapFileIsAFileUriNamingAnImageOfTheLibrary) {
  InstancePtr bitmap = Make("UnifiedBitmap");
  ASSERT_TRUE(bitmap);
  assets::IProperty* property = bitmap->findProperty(UTF8String("unifiedbitmap_Bitmap"));
  ASSERT_NE(nullptr, property);
  EXPECT_EQ(assets::kPropertyUri, property->getType());
  // Masked, so the property may carry other flags beside the file path one.
  EXPECT_EQ(assets::kFlagFilePath, property->getFlags() & assets::kFlagFilePath);
  // Read as text too: the asset-to-common conversion reads the path that way.
  auto* text = dynamic_cast<IStringValue*>(property->getValue());
  ASSERT_NE(nullptr, text);
  UTF8String path;
  ASSERT_TRUE(text->getString(path, 0));
  EXPECT_EQ("maps/checker.png", path.string());

  // The relative path names a real file both through the settings and by
  // plain concatenation with the system library directory.
  manager_.settings().setLibraryDirectory(UTF8String(manager_.systemLibraryDirectory().c_str()));
  // Resolved through the settings first, after the library directory has been set on them; the
  // last check does without the settings.
  UTF8String resolved;
  EXPECT_TRUE(manager_.getSettings()->resolveFilePath(path, resolved));
  EXPECT_TRUE(boost::filesystem::is_regular_file(resolved.string()));
  // No separator is added between the two parts, so this holds only while systemLibraryDirectory()
  // ends with one.
  EXPECT_TRUE(boost::filesystem::is_regular_file(manager_.systemLibraryDirectory() + path.string()));
}

TEST_F(SystemLibraryTest, EveryImageThatAUriOfTheLibraryNamesExists) {
  ASSERT_TRUE(library_);
  // The walk over all definitions and the directory is done on the host class, so the interface
  // pointer is cast down to it first.
  auto* library = dynamic_cast<host::Library*>(library_.get());
  ASSERT_NE(nullptr, library);
  int files = 0;
  for (const host::DefinitionReference& asset : library->assets()) {
    for (const auto& property : asset->copyDefaultProperties()) {
      // Other kinds of property are passed over; the cast to UriValue below is expected to succeed
      // only for this type.
      if (property->type() != assets::kPropertyUri) continue;
      auto* uri = dynamic_cast<host::UriValue*>(property->value());
      ASSERT_NE(nullptr, uri);
      for (const std::string& value : uri->values()) {
        SCOPED_TRACE(value);
        // Values are taken as paths relative to the library directory, like maps/checker.png in
        // the test above.
        EXPECT_TRUE(boost::filesystem::is_regular_file(library->directory() + value));
        ++files;
      }
    }
  }
  // Guards against a loop that finds nothing and passes. It counts URI values, not distinct files,
  // so an asset added to the library with one more URI value raises this number.
  EXPECT_EQ(2, files);
}

TEST_F(SystemLibraryTest, GenericAndBitmapTogetherHoldEveryPropertyKindAndAHiddenOne) {
  // Collected over both assets together: neither has to hold every type by itself, and the hidden
  // property may come from either.
  std::set<int> types;
  bool hidden = false;
  for (const char* id : {"Generic", "UnifiedBitmap"}) {
    InstancePtr instance = Make(id);
    ASSERT_TRUE(instance);
    auto* hostInstance = dynamic_cast<host::Instance*>(instance.get());
    ASSERT_NE(nullptr, hostInstance);
    for (const auto& property : hostInstance->properties()) {
      types.insert(property->type());
      if (property->flags() & assets::kFlagHidden) hidden = true;
    }
  }
  // Walks the type codes as integers, so it relies on them running without a gap from
  // kPropertyText to kPropertyReference. A set counts 0 or 1, so 1 means the type was met at least
  // once.
  for (int type = assets::kPropertyText; type <= assets::kPropertyReference; ++type) {
    EXPECT_EQ(1u, types.count(type)) << "no property of type " << type;
  }
  EXPECT_TRUE(hidden);
}

struct SchemaCase {
  const char* assetId;
  const char* schemaName;
  const char* assetType;
};

TEST_F(SystemLibraryTest, HoldsOneAssetPerSchemaThatTheTransparencyRuleNames) {
  // In each row the schema name is the asset id followed by "Schema", and UnifiedBitmap is the one
  // row of type texture. A new asset needs its row here to be covered.
  const SchemaCase kCases[] = {
      {"Generic", "GenericSchema", "materialappearance"},
      {"UnifiedBitmap", "UnifiedBitmapSchema", "texture"},
      {"Ceramic", "CeramicSchema", "materialappearance"},
      {"Concrete", "ConcreteSchema", "materialappearance"},
      {"Glazing", "GlazingSchema", "materialappearance"},
      {"Hardwood", "HardwoodSchema", "materialappearance"},
      {"MasonryCMU", "MasonryCMUSchema", "materialappearance"},
      {"Metal", "MetalSchema", "materialappearance"},
      {"MetallicPaint", "MetallicPaintSchema", "materialappearance"},
      {"Mirror", "MirrorSchema", "materialappearance"},
      {"PlasticVinyl", "PlasticVinylSchema", "materialappearance"},
      {"SolidGlass", "SolidGlassSchema", "materialappearance"},
      {"Stone", "StoneSchema", "materialappearance"},
      {"WallPaint", "WallPaintSchema", "materialappearance"},
      {"Water", "WaterSchema", "materialappearance"},
      {"DecalAppearance", "DecalAppearanceSchema", "materialappearance"},
      {"Decal", "DecalSchema", "materialappearance"},
  };
  for (const SchemaCase& c : kCases) {
    SCOPED_TRACE(c.assetId);
    InstancePtr instance = Make(c.assetId);
    ASSERT_TRUE(instance);
    const assets::ISchemaDefinition* schema = instance->getDefinition();
    ASSERT_NE(nullptr, schema);
    UTF8String name;
    UTF8String type;
    ASSERT_TRUE(schema->getSchemaName(name));
    ASSERT_TRUE(schema->getAssetType(type));
    EXPECT_EQ(c.schemaName, name.string());
    EXPECT_EQ(c.assetType, type.string());
    // Checks the way back as well: the instance leads to a definition that answers the id Make was
    // given and the identifier of the system library.
    DefinitionPtr definition(instance->getAssetDefinition());
    ASSERT_TRUE(definition);
    UTF8String id;
    UTF8String libraryId;
    ASSERT_TRUE(definition->getId(id));
    ASSERT_TRUE(definition->getLibraryId(libraryId));
    EXPECT_EQ(c.assetId, id.string());
    EXPECT_EQ(host::kSystemLibraryId, libraryId.string());
  }
}

// selected is the entry name that must be chosen by default; alsoListed is one other entry that
// the list must offer.
struct ChoiceCase {
  const char* assetId;
  const char* property;
  const char* selected;
  const char* alsoListed;
};

TEST_F(SystemLibraryTest, ChoiceListsOfTheTransparencyRuleSelectTheOpaqueEntry) {
  const ChoiceCase kCases[] = {
      {"Metal", "metal_perforations", "metal_perf_none", "metal_perf_circles"},
      {"PlasticVinyl", "plasticvinyl_type", "plasticvinyl_plasticsolid", "plasticvinyl_plastictransparent"},
  };
  for (const ChoiceCase& c : kCases) {
    SCOPED_TRACE(c.assetId);
    InstancePtr instance = Make(c.assetId);
    ASSERT_TRUE(instance);
    assets::IProperty* property = instance->findPropertyForEdit(UTF8String(c.property));
    ASSERT_NE(nullptr, property);
    EXPECT_EQ(assets::kPropertyChoiceList, property->getType());
    auto* choice = dynamic_cast<IChoiceListValue*>(property->getValueForEdit());
    ASSERT_NE(nullptr, choice);
    const assets::IChoiceList* list = choice->getChoiceList();
    ASSERT_NE(nullptr, list);
    // The selection is an index into the list, so the check goes from index to entry to name.
    // Reordering the entries is fine as long as the selected index moves with them.
    const assets::IChoiceEntry* entry = list->getEntry(choice->getSelection(0));
    ASSERT_NE(nullptr, entry);
    UTF8String name;
    ASSERT_TRUE(entry->getName(name));
    EXPECT_EQ(c.selected, name.string());
    // Searches by name at any position, which shows that the list really offers a choice beyond
    // the selected entry.
    bool listed = false;
    for (int i = 0; i < list->getEntryCount(); ++i) {
      UTF8String other;
      if (list->getEntry(i)->getName(other) && other.string() == c.alsoListed) listed = true;
    }
    EXPECT_TRUE(listed) << c.alsoListed;
  }
}

TEST_F(SystemLibraryTest, KeywordsAndCategoriesAnswerTheirTranslations) {
  InstancePtr generic = Make("Generic");
  ASSERT_TRUE(generic);
  DefinitionPtr definition(generic->getAssetDefinition());
  ASSERT_TRUE(definition);
  ASSERT_EQ(2u, definition->getKeywordCount());
  UTF8String keyword;
  // An empty language asks for the untranslated keyword. Index 1 is the second of the two
  // keywords, and the same output string is reused, so each call has to replace what the previous
  // one left.
  ASSERT_TRUE(definition->getKeyword(1, keyword, UTF8String()));
  EXPECT_EQ("default", keyword.string());
  ASSERT_TRUE(definition->getKeyword(1, keyword, UTF8String("de")));
  EXPECT_EQ("Standard", keyword.string());
  ASSERT_TRUE(definition->getKeyword(1, keyword, UTF8String("fr")));
  // The literal is split because f and a are hex digits: written as one piece, the escape after
  // \xa9 would swallow them. The two bytes are the UTF-8 form of e with an acute accent.
  EXPECT_EQ("d\xc3\xa9" "faut", keyword.string());
  ASSERT_EQ(2u, definition->getCategoryCount());
  UTF8String category;
  ASSERT_TRUE(definition->getCategory(1, category, UTF8String("de")));
  EXPECT_EQ("Allgemein", category.string());
}

TEST_F(SystemLibraryTest, InstancesAreIndependentOfEachOther) {
  InstancePtr first = Make("Generic");
  InstancePtr second = Make("Generic");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first.get(), second.get());
  auto* value = dynamic_cast<IScalarValue*>(first->findProperty(UTF8String("generic_glossiness"))->getValue());
  ASSERT_NE(nullptr, value);
  // 0.9 lies inside the property's range of 0 to 1, so the range gives no cause to refuse it. If
  // instances shared their values, the second would read 0.9 below instead of its default 0.5.
  ASSERT_TRUE(value->setScalar(0.9, 0));
  auto* other = dynamic_cast<IScalarValue*>(second->findProperty(UTF8String("generic_glossiness"))->getValue());
  EXPECT_EQ(0.5, other->getScalar(0));
}

}  // namespace
}  // namespace hostlibtest
