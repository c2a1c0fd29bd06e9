// Instances and asset definitions of the host asset model: references,
// lookups, the property iterator, GUIDs and render appearances.
#include <cstdint>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "support/MockAssetApi.h"
#include "Owners.h"
#include "corvane/platform/assets/Testing.h"

namespace hostmodeltest {
namespace {

using assets::testing::LiveObjectCount;
using assets::testing::ReferenceCount;
using corvane::platform::core::string::UTF8String;
using corvane::platform::core::string::WideString;

class Definitions : public ::testing::Test {
 protected:
  // Create hands over one reference, which this owner holds, so the definition's count is 1 when a
  // test body begins. It is made without a shared table.
  Owned<host::AssetDefinition> asset{host::AssetDefinition::Create("Generic", "system-library", GenericSchema())};
};

TEST_F(Definitions, InstancesHoldTheirDefinitionAndLookupsAreNewReferences) {
  const long before = LiveObjectCount();
  EXPECT_EQ(asset->referenceCount(), 1);
  // The instance takes its own reference to the definition, raising that count from 1 to 2, while
  // the instance itself starts at 1.
  HostInstancePtr instance(host::Instance::Create(nullptr, asset.get()));
  EXPECT_EQ(LiveObjectCount(), before + 1);
  EXPECT_EQ(ReferenceCount(instance.get()), 1);
  EXPECT_EQ(asset->referenceCount(), 2);
  EXPECT_EQ(instance->getDefinition(), asset->getSchemaDefinition());  // the definition's schema

  // getAssetDefinition hands out a new reference that the caller must give back, hence the owner
  // and the count of 3. The pointer from getDefinition above is compared without being released.
  DefinitionPtr looked(instance->getAssetDefinition());
  EXPECT_EQ(looked.get(), asset.get());
  EXPECT_EQ(asset->referenceCount(), 3);
  looked.reset();

  // A reference taken by hand needs a matching release. Only the reset after it drops the last
  // one, which ends the instance and brings the definition back to 1.
  instance->addReference();
  EXPECT_EQ(ReferenceCount(instance.get()), 2);
  instance->release();
  instance.reset();
  EXPECT_EQ(LiveObjectCount(), before);
  EXPECT_EQ(asset->referenceCount(), 1);
}

TEST_F(Definitions, IdentityKeywordsAndCategoriesWithTranslations) {
  asset->addKeyword("metal");
  asset->addKeyword(host::LocalizedText{"wood", {{"de", "Holz"}, {"fr", "bois"}}});
  // An empty keyword is kept like any other: it takes index 2 and counts towards the three.
  asset->addKeyword("");
  asset->addCategory(host::LocalizedText{"Default/Metals", {{"de", "Standard/Metalle"}}});

  UTF8String text;
  EXPECT_TRUE(asset->getId(text));
  EXPECT_EQ(text.string(), "Generic");
  EXPECT_TRUE(asset->getLibraryId(text));
  EXPECT_EQ(text.string(), "system-library");

  struct Case {
    unsigned int index;
    const char* locale;
    const char* expected;
  };
  // A locale without a translation falls back to the plain text: keyword 1 gives "Holz" for "de"
  // but "wood" for "it", and "metal" has no translations at all.
  const Case keywords[] = {{0, "", "metal"}, {0, "de", "metal"}, {1, "", "wood"},
                           {1, "de", "Holz"}, {1, "fr", "bois"}, {1, "it", "wood"}, {2, "", ""}};
  ASSERT_EQ(asset->getKeywordCount(), 3u);
  for (const Case& c : keywords) {
    // Filled beforehand so that a call which returns true without writing is caught. The last row
    // needs this most, since its expected text is empty.
    text = UTF8String("stale");
    EXPECT_TRUE(asset->getKeyword(c.index, text, UTF8String(c.locale)));
    EXPECT_EQ(text.string(), c.expected) << c.index << " " << c.locale;
  }
  // Index 3 is one past the last keyword: the call must return false and leave the caller's text
  // as it was.
  text = UTF8String("kept");
  EXPECT_FALSE(asset->getKeyword(3, text, UTF8String()));
  EXPECT_EQ(text.string(), "kept");

  ASSERT_EQ(asset->getCategoryCount(), 1u);
  // The locale is passed as a wide string here, so the lookup has to work with either string kind.
  EXPECT_TRUE(asset->getCategory(0, text, WideString(L"de")));
  EXPECT_EQ(text.string(), "Standard/Metalle");
  EXPECT_FALSE(asset->getCategory(1, text, UTF8String()));
}

// Keywords and categories keep the order of each, whichever comes first;
// definitions that share a table share their alike texts, and one made
// without a table keeps its own.
TEST(DefinitionTexts, KeepTheirOrderAndAlikeTextsAreKeptOnce) {
  const auto table = std::make_shared<host::PropertyDefinitionTable>();
  Owned<host::AssetDefinition> first{host::AssetDefinition::Create("A", "woods", GenericSchema(), table)};
  Owned<host::AssetDefinition> second{host::AssetDefinition::Create("B", "woods", GenericSchema(), table)};
  // Categories and keywords are added alternately on purpose: each list must still come out in its
  // own order, with neither showing up in the other.
  first->addCategory("Floors");
  first->addKeyword("wood");
  first->addCategory("Walls");
  first->addKeyword(host::LocalizedText{"oak", {{"de", "Eiche"}}});
  second->addKeyword("wood");
  second->addCategory("Floors");
  second->addKeyword(host::LocalizedText{"oak", {{"de", "Eichenholz"}}});

  // Flattens a list into one string so that order, text and translations are compared together;
  // "oak" with a German translation becomes "oak de:Eiche;".
  const auto texts = [](const host::TextList& list) {
    std::string joined;
    for (const host::LocalizedText& text : list) {
      joined += text.text;
      for (const auto& translation : text.translations) joined += " " + translation.first + ":" + translation.second;
      joined += ";";
    }
    return joined;
  };
  EXPECT_EQ(texts(first->keywords()), "wood;oak de:Eiche;");
  EXPECT_EQ(texts(first->categories()), "Floors;Walls;");
  EXPECT_EQ(texts(second->keywords()), "wood;oak de:Eichenholz;");
  EXPECT_EQ(texts(second->categories()), "Floors;");
  EXPECT_EQ(first->getKeywordCount(), 2u);
  EXPECT_EQ(first->getCategoryCount(), 2u);
  UTF8String text;
  EXPECT_TRUE(first->getCategory(1, text, UTF8String()));
  EXPECT_EQ(text.string(), "Walls");
  EXPECT_TRUE(second->getKeyword(1, text, UTF8String("de")));
  EXPECT_EQ(text.string(), "Eichenholz");

  // Addresses are compared, not contents: both definitions must refer to the very same stored
  // text.
  EXPECT_EQ(&first->keywords()[0], &second->keywords()[0]);
  EXPECT_EQ(&first->categories()[0], &second->categories()[0]);
  // The plain text "oak" is the same, but the translations "Eiche" and "Eichenholz" differ, so the
  // two entries must not be merged.
  EXPECT_NE(&first->keywords()[1], &second->keywords()[1]);
  // Seven texts were added, four by the first definition and three by the second. "wood" and
  // "Floors" are shared, which leaves wood, Floors, Walls and the two forms of oak.
  EXPECT_EQ(table->textCount(), 5u);

  // Without a table a definition keeps its texts itself, in the same order.
  Owned<host::AssetDefinition> own{host::AssetDefinition::Create("C", "woods", GenericSchema())};
  own->addCategory("Floors");
  own->addKeyword("wood");
  own->addCategory("Walls");
  own->addKeyword(host::LocalizedText{"oak", {{"de", "Eiche"}}});
  EXPECT_EQ(texts(own->keywords()), "wood;oak de:Eiche;");
  EXPECT_EQ(texts(own->categories()), "Floors;Walls;");
  EXPECT_EQ(own->getCategoryCount(), 2u);
  // The same word at another address, and a table count still at 5 below, show that this
  // definition did not reach into the table of the others.
  EXPECT_NE(&own->keywords()[0], &first->keywords()[0]);
  EXPECT_EQ(table->textCount(), 5u);
}

TEST_F(Definitions, InstantiateCopiesTheDefaults) {
  asset->addDefaultProperty(host::MakeScalarProperty("generic_glossiness", {0.5}));
  asset->addDefaultProperty(host::MakeColorProperty("generic_diffuse", {{1, 1, 1, 1}}));
  // A null default is ignored, so the count below stays at 2.
  asset->addDefaultProperty(nullptr);
  ASSERT_EQ(asset->defaultPropertyCount(), 2u);

  HostInstancePtr first(asset->instantiate());
  HostInstancePtr second(asset->instantiate());
  EXPECT_EQ(first->assetDefinition(), asset.get());
  // One reference is the fixture's own and each of the two instances holds another.
  EXPECT_EQ(asset->referenceCount(), 3);
  EXPECT_NE(first->instanceId(), second->instanceId());
  ASSERT_EQ(first->properties().size(), 2u);
  EXPECT_EQ(first->properties()[0]->name(), "generic_glossiness");

  // Changes the value in the first instance only. The second instance and the definition's default
  // must still read 0.5, which fails if any of them share a value object.
  auto* gloss = dynamic_cast<assets::IScalarValue*>(first->property("generic_glossiness")->getValueForEdit());
  ASSERT_NE(gloss, nullptr);
  EXPECT_TRUE(gloss->setScalar(0.9, 0));
  EXPECT_EQ(dynamic_cast<assets::IScalarValue*>(second->property("generic_glossiness")->getValue())->getScalar(0),
            0.5);
  EXPECT_EQ(dynamic_cast<host::ScalarValue*>(asset->copyDefaultProperty(0)->value())->getScalar(0), 0.5);
}

// A value object of a class that the definitions do not know.
class OddValue : public host::Value {
 public:
  // Described has no branch for this class and prints the count instead, so the 7 shows up in its
  // line.
  unsigned int getCount() const override { return 7; }
  // The copy has to be an OddValue again, because Described prints the class name of the value and
  // a plainer copy would give another line.
  std::unique_ptr<host::Value> clone() const override { return std::make_unique<OddValue>(); }
};

// Everything a default property is, as one line.
std::string Described(const host::Property& property) {
  std::ostringstream out;
  // Seventeen significant digits are enough to tell any two doubles apart, so a value such as 1.0
  // / 3.0 that lost its last bit would show.
  out.precision(17);
  out << property.name() << " type " << property.type() << " flags " << property.flags() << " connected "
      << property.connectedFlag() << " connections " << property.connections().size();
  const host::Value* value = property.value();
  // The line ends here for a property without a value, because typeid on a dereferenced null
  // pointer throws.
  if (value == nullptr) return out.str() + " no value";
  // The class name separates values whose entries print alike, such as an integer 1 and a boolean
  // true.
  out << " " << typeid(*value).name() << " [";
  if (const auto* text = dynamic_cast<const host::TextValue*>(value)) {
    // The quotes keep empty entries visible: an empty text between two others prints as ''.
    for (const std::string& entry : text->values()) out << "'" << entry << "' ";
  } else if (const auto* uri = dynamic_cast<const host::UriValue*>(value)) {
    for (const std::string& entry : uri->values()) out << "'" << entry << "' ";
  } else if (const auto* uuid = dynamic_cast<const host::UuidValue*>(value)) {
    for (const std::string& entry : uuid->values()) out << "'" << entry << "' ";
  } else if (const auto* booleans = dynamic_cast<const host::BooleanValue*>(value)) {
    for (bool entry : booleans->values()) out << entry << " ";
  } else if (const auto* integers = dynamic_cast<const host::IntegerValue*>(value)) {
    for (std::int32_t entry : integers->values()) out << entry << " ";
  } else if (const auto* scalars = dynamic_cast<const host::ScalarValue*>(value)) {
    for (double entry : scalars->values()) out << entry << " ";
    out << "unit " << scalars->getUnit();
    // A missing range prints nothing, so it stays distinct from a range whose limits are zero. A
    // limit of -0.0 prints as -0, which keeps its sign in the comparison.
    if (const assets::IScalarRange* range = scalars->getRange()) {
      out << " range " << range->hasMinimum() << " " << range->getMinimum() << " " << range->hasMaximum() << " "
          << range->getMaximum();
    }
  } else if (const auto* colors = dynamic_cast<const host::ColorValue*>(value)) {
    for (const host::Rgba& color : colors->values()) out << color[0] << "," << color[1] << "," << color[2] << "," << color[3] << " ";
  } else if (const auto* choices = dynamic_cast<const host::ChoiceListValue*>(value)) {
    for (std::int32_t entry : choices->selections()) out << entry << " ";
    // A choice value may have no list, as "unlisted" does below; then only its selections are
    // printed.
    if (choices->list()) {
      for (const std::string& entry : choices->list()->entryNames()) out << "entry " << entry << " ";
    }
  } else {
    out << "count " << value->getCount();
  }
  return out.str() + "]";
}

// The definitions keep a default as its definition and values, or whole;
// either way it comes back as it was added, in the order added.
TEST_F(Definitions, EveryKindOfDefaultComesBackAsItWasAdded) {
  std::vector<std::unique_ptr<host::Property>> added;
  added.push_back(host::MakeTextProperty("description", {"a text longer than any short string", "", "b"}, 0x2));
  added.push_back(host::MakeFurtherTextProperty("further", {"further"}));
  added.push_back(host::MakeUriProperty("unifiedbitmap_Bitmap", {"maps/a.png", "maps/b.png"}, 0x201));
  added.push_back(host::MakeUuidProperty("id", {"0e4c9d5a-3f51-4b1a-8e2d-6c7b9a0f1e23"}));
  added.push_back(host::MakeBooleanProperty("generic_is_metal", {true, false, true}));
  // The smallest 32-bit integer is written as a subtraction because 2147483648 does not fit a
  // 32-bit int literal. With the largest one beside it, both ends of the range must survive.
  added.push_back(host::MakeIntegerProperty("count", {-2147483647 - 1, 0, 2147483647}));
  added.push_back(host::MakeScalarProperty("generic_glossiness", {0.25, 1.0 / 3.0}, assets::kUnitCodeNone,
                                           host::ScalarRange::Between(-0.0, 1.0)));
  added.push_back(host::MakeScalarProperty("texture_RealWorldScaleX", {60.0}, assets::kUnitCodeCentimeter));
  added.push_back(host::MakeScalarProperty("open_below", {-5.0}, 42, host::ScalarRange::AtMost(0.0)));
  added.push_back(host::MakeColorProperty("generic_diffuse", {{0.8, 0.6, 0.4, 1.0}, {0.1, 0.2, 0.3, 0.5}}));
  added.push_back(host::MakeColorProperty("no_colours", {}));
  added.push_back(host::MakeChoiceListProperty(
      "mode", std::make_shared<host::ChoiceList>(std::vector<std::string>{"one", "two"}), {1, -1}));
  added.push_back(host::MakeChoiceListProperty("unlisted", nullptr, {3}));
  added.push_back(host::MakeTextureProperty("generic_bump_map", 0x2));
  added.push_back(host::MakeReferenceProperty("layer"));
  added.push_back(host::MakeUntypedProperty("odd_code", 77));
  // Declared as text but holding a value of the unknown class, so it cannot be taken apart into
  // the entries of a known one and has to come back with its own class.
  added.push_back(std::make_unique<host::Property>("odd_value", assets::kPropertyText, 0, std::make_unique<OddValue>()));
  std::unique_ptr<host::Property> connected = host::MakeTextureProperty("connected_map");
  connected->setConnectedFlag(1);
  added.push_back(std::move(connected));
  std::unique_ptr<host::Property> unresolved = host::MakeReferenceProperty("elsewhere");
  unresolved->addUnresolvedConnection({"other/library.json", "other", "Wood"});
  added.push_back(std::move(unresolved));

  std::vector<std::string> expected;
  // The descriptions are taken now because the properties are moved away below and leave null
  // pointers behind in the vector.
  for (const auto& property : added) expected.push_back(Described(*property));
  // One by one and all at once, both after a default already there.
  asset->addDefaultProperty(host::MakeScalarProperty("first", {1.0}));
  std::vector<std::unique_ptr<host::Property>> again;
  // The clones also have to be made before the loop that moves the originals out.
  for (const auto& property : added) again.push_back(property->clone());
  for (auto& property : added) asset->addDefaultProperty(std::move(property));
  asset->addDefaultProperties(std::move(again));

  // Nineteen properties were listed, so the definition holds 1 + 2 * 19 = 39 defaults. Names may
  // repeat among them; nothing is replaced at this stage.
  ASSERT_EQ(asset->defaultPropertyCount(), 1 + 2 * expected.size());
  const std::vector<std::unique_ptr<host::Property>> copies = asset->copyDefaultProperties();
  // Copy 0 is "first". The ones added singly are at 1 to 19, and those added together at 20 to 38.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Described(*copies[1 + i]), expected[i]);
    EXPECT_EQ(Described(*copies[1 + expected.size() + i]), expected[i]);
  }
  // Described prints only how many connections there are, so the unresolved mark is checked by
  // itself. Index 19 is "elsewhere", the last of the first batch.
  EXPECT_TRUE(copies[expected.size()]->connections()[0].unresolved);

  // An instance gets the same, each a copy of its own.
  HostInstancePtr instance(asset->instantiate());
  // Of the 39 defaults an instance keeps one for each name, which makes 20 properties. A
  // replacement takes the place of the earlier one, so the order still matches the expected list.
  ASSERT_EQ(instance->properties().size(), 1 + expected.size());  // later defaults of a name replace earlier ones
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Described(*instance->properties()[1 + i]), expected[i]);
}

// Definitions alike in all but their values are kept once; any other
// difference keeps them apart.
TEST(PropertyDefinitions, AlikeDefinitionsAreKeptOnce) {
  // Builds the base definition afresh at each call, so a case changes its own copy and cannot
  // affect the next one.
  const auto definition = [](const char* name) {
    host::PropertyDefinition made;
    made.name = name;
    made.type = assets::kPropertyScalar;
    made.valueClass = host::ValueClass::kScalar;
    made.range = host::ScalarRange::Between(0.0, 1.0);
    return made;
  };
  const struct {
    const char* what;
    // Each function changes at most one thing, so a failing case names the field that the
    // comparison overlooked or took too strictly. The case with a separately made range of equal
    // limits shows that ranges are compared by their limits and not by pointer.
    void (*change)(host::PropertyDefinition&);
    bool alike;
  } kCases[] = {
      {"nothing", [](host::PropertyDefinition&) {}, true},
      {"a range of the same limits",
       [](host::PropertyDefinition& d) { d.range = std::make_shared<host::ScalarRange>(true, 0.0, true, 1.0); }, true},
      {"the name", [](host::PropertyDefinition& d) { d.name = "generic_glossines"; }, false},
      {"the type", [](host::PropertyDefinition& d) { d.type = assets::kPropertyInteger; }, false},
      {"the flags", [](host::PropertyDefinition& d) { d.flags = 0x2; }, false},
      {"the connected flag", [](host::PropertyDefinition& d) { d.connectedFlag = 1; }, false},
      {"the value class", [](host::PropertyDefinition& d) { d.valueClass = host::ValueClass::kInteger; }, false},
      {"the unit", [](host::PropertyDefinition& d) { d.unit = assets::kUnitCodeMeter; }, false},
      {"no range", [](host::PropertyDefinition& d) { d.range = nullptr; }, false},
      {"a minimum of -0", [](host::PropertyDefinition& d) { d.range = host::ScalarRange::Between(-0.0, 1.0); }, false},
      {"no maximum", [](host::PropertyDefinition& d) { d.range = host::ScalarRange::AtLeast(0.0); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A new table for each case, so the sizes checked below count only what that case added.
    host::PropertyDefinitionTable table;
    const host::PropertyDefinition* first = table.intern(definition("generic_glossiness"));
    host::PropertyDefinition other = definition("generic_glossiness");
    c.change(other);
    const host::PropertyDefinition* second = table.intern(other);
    // The same pointer means the same kept definition. For the minimum of -0 two are expected,
    // although -0.0 == 0.0 is true in C++, so comparing limits with == alone would wrongly merge
    // them.
    EXPECT_EQ(first == second, c.alike);
    EXPECT_EQ(table.size(), c.alike ? 1u : 2u);
    // The first definition must also keep its address after another one has been added.
    EXPECT_EQ(table.intern(definition("generic_glossiness")), first);  // found again, not added
  }

  // Choice lists by their entries.
  host::PropertyDefinitionTable table;
  // Every call makes a choice list of its own, so two equal definitions can only be matched by
  // looking at the entries.
  const auto choices = [](std::vector<std::string> entries) {
    host::PropertyDefinition made;
    made.name = "mode";
    made.type = assets::kPropertyChoiceList;
    made.valueClass = host::ValueClass::kChoiceList;
    made.list = std::make_shared<host::ChoiceList>(entries);
    return made;
  };
  const host::PropertyDefinition* list = table.intern(choices({"one", "two"}));
  EXPECT_EQ(table.intern(choices({"one", "two"})), list);
  EXPECT_NE(table.intern(choices({"two", "one"})), list);
  EXPECT_NE(table.intern(choices({"one"})), list);
  // Kept are {one, two}, {two, one} and {one}: both order and length count, and the repeated
  // lookup of the first added nothing.
  EXPECT_EQ(table.size(), 3u);
}

// ---------------------------------------------------------------------------

class Properties : public ::testing::Test {
 protected:
  // The instance is declared further down, but members are initialized before the constructor body
  // runs, so it is ready here. Tests rely on this order of the three properties, and the last one
  // is hidden so that the iterator meets a flagged one.
  Properties() {
    instance->addProperty(host::MakeColorProperty("generic_diffuse", {{0.2, 0.3, 0.4, 1}}));
    instance->addProperty(host::MakeScalarProperty("generic_glossiness", {0.5}));
    instance->addProperty(host::MakeTextureProperty("generic_bump_map", assets::kFlagHidden));
  }

  std::vector<std::string> IteratedNames() const {
    std::vector<std::string> names;
    // The iterator belongs to the instance's side and has to go back through
    // releasePropertyIterator. The names are copied out while it is valid.
    assets::IPropertyIterator* iterator = instance->createPropertyIterator(0);
    for (; iterator->isValid(); iterator->next()) {
      UTF8String name;
      iterator->current()->getName(name);
      names.push_back(name.string());
    }
    instance->releasePropertyIterator(iterator);
    return names;
  }

  HostInstancePtr instance = MakeInstance();
};

TEST_F(Properties, FoundByNameInAnyStringKind) {
  // Both lookups must return the instance's own property object, not a copy. Names are matched
  // exactly, so other capitals, an empty name or an unknown one give null.
  EXPECT_EQ(instance->findProperty(UTF8String("generic_glossiness")), instance->property("generic_glossiness"));
  EXPECT_EQ(instance->findPropertyForEdit(WideString(L"generic_diffuse")), instance->property("generic_diffuse"));
  EXPECT_NE(instance->findProperty(UTF8String("generic_diffuse")), nullptr);
  EXPECT_EQ(instance->findProperty(UTF8String("Generic_Diffuse")), nullptr);
  EXPECT_EQ(instance->findProperty(UTF8String("")), nullptr);
  EXPECT_EQ(instance->findPropertyForEdit(UTF8String("missing")), nullptr);
}

TEST_F(Properties, IteratorVisitsEveryPropertyInOrderWhateverTheFlags) {
  // The hidden bump map is expected in the list as well, so the iteration does not filter by
  // flags.
  EXPECT_EQ(IteratedNames(), (std::vector<std::string>{"generic_diffuse", "generic_glossiness", "generic_bump_map"}));
  const long before = LiveObjectCount();
  // Another argument than the 0 used by IteratedNames. The iterator itself counts as a live object
  // until it is released.
  assets::IPropertyIterator* iterator = instance->createPropertyIterator(1);
  EXPECT_EQ(LiveObjectCount(), before + 1);
  // It starts on the first of three properties, so the third step leaves the last one behind.
  iterator->next();
  iterator->next();
  iterator->next();
  EXPECT_FALSE(iterator->isValid());
  EXPECT_EQ(iterator->current(), nullptr);
  iterator->next();  // past the end stays there
  EXPECT_FALSE(iterator->isValid());
  instance->releasePropertyIterator(iterator);
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST_F(Properties, IteratorOfAnInstanceWithoutPropertiesIsInvalidAtOnce) {
  HostInstancePtr empty = MakeInstance();
  assets::IPropertyIterator* iterator = empty->createPropertyIterator(0);
  EXPECT_FALSE(iterator->isValid());
  EXPECT_EQ(iterator->current(), nullptr);
  // An iterator that was invalid from the start still has to be released.
  empty->releasePropertyIterator(iterator);
}

TEST_F(Properties, ReleasingNullOrForeignIteratorsDoesNothing) {
  const long before = LiveObjectCount();
  instance->releasePropertyIterator(nullptr);
  // The mock lives on the stack, so a release that deleted whatever it was given would be an error
  // here.
  testsupport::MockPropertyIterator foreign;
  instance->releasePropertyIterator(&foreign);  // not ours: left alone
  // An iterator of one host instance may be ended through another.
  HostInstancePtr other = MakeInstance();
  // The iterator comes from one instance and ends through another. No pointer to it is kept, so a
  // leak would show only in the count below.
  other->releasePropertyIterator(instance->createPropertyIterator(0));
  EXPECT_EQ(LiveObjectCount(), before + 1);  // `other` alone
}

TEST_F(Properties, AddingANameAgainReplacesInPlace) {
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  instance->property("generic_diffuse")->connectAsset(bitmap.get());
  // Connecting takes a reference to the bitmap, which is how the test later sees that the old
  // property has gone.
  ASSERT_EQ(ReferenceCount(bitmap.get()), 2);
  // The new property takes over the name and the first place in the order. Pointers to the old
  // property must not be used after this.
  host::Property* replacement = instance->addProperty(host::MakeScalarProperty("generic_diffuse", {1.0}));
  EXPECT_EQ(instance->property("generic_diffuse"), replacement);
  EXPECT_EQ(replacement->getType(), assets::kPropertyScalar);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);  // the replaced property let go
  EXPECT_EQ(IteratedNames(), (std::vector<std::string>{"generic_diffuse", "generic_glossiness", "generic_bump_map"}));
  // Adding null returns null and leaves the three properties alone.
  EXPECT_EQ(instance->addProperty(nullptr), nullptr);
  EXPECT_EQ(instance->properties().size(), 3u);
  // The replacement knows its owner: it refuses to connect it.
  EXPECT_FALSE(replacement->connectAsset(instance.get()));
}

// ---------------------------------------------------------------------------

TEST(InstanceIdentity, CommitChangesRenewsTheGuidAndKeepsTheId) {
  HostInstancePtr instance = MakeInstance();
  // The form of a random UUID in lower case: the third group starts with the version 4 and the
  // fourth with 8, 9, a or b.
  const std::regex guidForm("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  UTF8String guid;
  UTF8String id;
  ASSERT_TRUE(instance->getVersionGuid(guid));
  ASSERT_TRUE(instance->getInstanceId(id));
  EXPECT_TRUE(std::regex_match(guid.string(), guidForm)) << guid.string();
  // Ids are random UUIDs too, so that blobs written by different runs never
  // share one.
  EXPECT_TRUE(std::regex_match(id.string(), guidForm)) << id.string();
  EXPECT_NE(id, guid);

  // The set starts with the first GUID, and insert reports false on a repeat, so all 21 GUIDs have
  // to differ from one another and not just from the one before.
  std::set<std::string> seen{guid.string()};
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(instance->commitChanges());
    UTF8String renewed;
    instance->getVersionGuid(renewed);
    EXPECT_TRUE(std::regex_match(renewed.string(), guidForm)) << renewed.string();
    EXPECT_TRUE(seen.insert(renewed.string()).second) << "repeated " << renewed.string();
  }
  // The id is read again after twenty commits: it names the instance, whereas the GUID names its
  // current version.
  UTF8String sameId;
  instance->getInstanceId(sameId);
  EXPECT_EQ(sameId, id);

  // The text is taken as given, without a check of its form, which lets a test pin the GUID to a
  // known value.
  instance->setVersionGuid("fixed");
  instance->getVersionGuid(guid);
  EXPECT_EQ(guid.string(), "fixed");
}

TEST(InstanceIdentity, RenderAppearanceIsTheMaterialItself) {
  HostInstancePtr material = MakeInstance(GenericSchema());
  // The result is the same object with one more reference, so the caller has to release it like
  // any other new reference.
  InstancePtr appearance(material->getRenderAppearance());
  EXPECT_EQ(appearance.get(), material.get());
  EXPECT_EQ(ReferenceCount(material.get()), 2);
  appearance.reset();
  EXPECT_EQ(ReferenceCount(material.get()), 1);

  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  // A bitmap is of type texture, not a material, so it has no render appearance, and the null
  // answer must not leave a reference behind.
  EXPECT_EQ(bitmap->getRenderAppearance(), nullptr);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
  // Without a schema and without an asset definition each of these lookups answers null, so
  // callers have to check before using the result.
  HostInstancePtr schemaless = MakeInstance(nullptr);
  EXPECT_EQ(schemaless->getRenderAppearance(), nullptr);
  EXPECT_EQ(schemaless->getDefinition(), nullptr);
  EXPECT_EQ(schemaless->getAssetDefinition(), nullptr);
}

TEST(InstanceIdentity, SchemaNamesAndTypes) {
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  ASSERT_NE(bitmap->getDefinition(), nullptr);
  UTF8String text;
  EXPECT_TRUE(bitmap->getDefinition()->getSchemaName(text));
  EXPECT_EQ(text.string(), "UnifiedBitmapSchema");
  EXPECT_TRUE(bitmap->getDefinition()->getAssetType(text));
  EXPECT_EQ(text.string(), "texture");
}

// Instances that hold each other stay alive until the cycle is broken.
TEST(InstanceCycles, DisconnectAllBreaksACycle) {
  const long before = LiveObjectCount();
  // Plain pointers are used because the two releases below hand ownership over to the cycle
  // itself; an owner would release a second time.
  host::Instance* first = host::Instance::Create(GenericSchema(), nullptr);
  host::Instance* second = host::Instance::Create(BitmapSchema(), nullptr);
  host::Property* forth = first->addProperty(host::MakeTextureProperty("generic_diffuse"));
  forth->connectAsset(second);
  forth->setConnectedFlag(1);
  second->addProperty(host::MakeReferenceProperty("back"))->connectAsset(first);
  // Each instance now loses the reference from its creation and is kept only by the other one, so
  // both counts are 1 and both objects stay alive.
  first->release();
  second->release();
  EXPECT_EQ(LiveObjectCount(), before + 2);
  EXPECT_FALSE(first->hasUnresolvedReferences());  // the walk ends on a cycle

  // This reference keeps the first instance alive through the disconnect. Without it, the end of
  // the second would release the last one, and both forth and first would dangle in the checks
  // below.
  first->addReference();
  // The first instance drops its only hold on the second, which ends and gives back its reference,
  // so the first goes from 2 to 1. The pointer second must not be used from here on.
  assets::testing::DisconnectAll(first);
  EXPECT_FALSE(forth->isConnected());
  EXPECT_EQ(forth->getConnectedInstanceCount(), 0u);
  EXPECT_EQ(LiveObjectCount(), before + 1);  // `second` ended and let go of `first`
  EXPECT_EQ(ReferenceCount(first), 1);
  first->release();
  EXPECT_EQ(LiveObjectCount(), before);
}

TEST(TestSeams, ForeignAndNullInstancesAreLeftAlone) {
  testsupport::MockAssetInstance foreign;
  // A count of 0 stands for an instance that is null or not of the host's own kind; one that is
  // held has at least 1.
  EXPECT_EQ(ReferenceCount(&foreign), 0);
  EXPECT_EQ(ReferenceCount(nullptr), 0);
  assets::testing::DisconnectAll(&foreign);
  assets::testing::DisconnectAll(nullptr);
}

}  // namespace
}  // namespace hostmodeltest
