// Instances and asset definitions of the host asset model: references,
// lookups, the property iterator, GUIDs and render appearances.
#include <regex>
#include <set>
#include <string>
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

// Each test gets a fresh definition whose single reference belongs to `asset`, so the counts below
// start from 1.
class Definitions : public ::testing::Test {
 protected:
  Owned<host::AssetDefinition> asset{host::AssetDefinition::Create("Generic", "system-library", GenericSchema())};
};

TEST_F(Definitions, InstancesHoldTheirDefinitionAndLookupsAreNewReferences) {
  // Taken after the fixture has made the definition, so the difference counts only what the test
  // makes.
  const long before = LiveObjectCount();
  EXPECT_EQ(asset->referenceCount(), 1);
  // No schema is passed: the instance gets it from its definition, as the getDefinition() check
  // below shows. Creating it also takes a reference on the definition, 1 to 2.
  HostInstancePtr instance(host::Instance::Create(nullptr, asset.get()));
  EXPECT_EQ(LiveObjectCount(), before + 1);
  EXPECT_EQ(ReferenceCount(instance.get()), 1);
  EXPECT_EQ(asset->referenceCount(), 2);
  EXPECT_EQ(instance->getDefinition(), asset->getSchemaDefinition());  // the definition's schema

  // The getter hands out a reference that the caller must give back: the count goes from 2 to 3
  // and falls again when `looked` is reset.
  DefinitionPtr looked(instance->getAssetDefinition());
  EXPECT_EQ(looked.get(), asset.get());
  EXPECT_EQ(asset->referenceCount(), 3);
  looked.reset();

  // Taken and given back by hand, so the owner holds the last reference again. Its reset then ends
  // the instance, which lets go of the definition and brings that count back to 1.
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
  // An empty keyword is kept as an entry of its own, which is why the count below is 3.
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
  // A locale picks its translation, and the untranslated text answers for an empty locale or one
  // without a translation: keyword 1 gives "Holz" for "de" but "wood" for "it".
  const Case keywords[] = {{0, "", "metal"}, {0, "de", "metal"}, {1, "", "wood"},
                           {1, "de", "Holz"}, {1, "fr", "bois"}, {1, "it", "wood"}, {2, "", ""}};
  ASSERT_EQ(asset->getKeywordCount(), 3u);
  for (const Case& c : keywords) {
    // The old text makes sure that the call really writes. For the empty keyword at index 2, an
    // output left untouched would read "stale" instead of "".
    text = UTF8String("stale");
    EXPECT_TRUE(asset->getKeyword(c.index, text, UTF8String(c.locale)));
    EXPECT_EQ(text.string(), c.expected) << c.index << " " << c.locale;
  }
  // An index equal to the count is out of range: the call returns false and leaves the output as
  // it was.
  text = UTF8String("kept");
  EXPECT_FALSE(asset->getKeyword(3, text, UTF8String()));
  EXPECT_EQ(text.string(), "kept");

  ASSERT_EQ(asset->getCategoryCount(), 1u);
  // The locale is a wide string here and a UTF-8 one above: the lookup accepts both kinds.
  EXPECT_TRUE(asset->getCategory(0, text, WideString(L"de")));
  EXPECT_EQ(text.string(), "Standard/Metalle");
  EXPECT_FALSE(asset->getCategory(1, text, UTF8String()));
}

TEST_F(Definitions, InstantiateCopiesTheDefaults) {
  asset->addDefaultProperty(host::MakeScalarProperty("generic_glossiness", {0.5}));
  asset->addDefaultProperty(host::MakeColorProperty("generic_diffuse", {{1, 1, 1, 1}}));
  // A null default is ignored, so two properties remain.
  asset->addDefaultProperty(nullptr);
  ASSERT_EQ(asset->defaultProperties().size(), 2u);

  HostInstancePtr first(asset->instantiate());
  HostInstancePtr second(asset->instantiate());
  EXPECT_EQ(first->assetDefinition(), asset.get());
  // One reference of the fixture's owner and one for each of the two instances.
  EXPECT_EQ(asset->referenceCount(), 3);
  EXPECT_NE(first->instanceId(), second->instanceId());
  ASSERT_EQ(first->properties().size(), 2u);
  EXPECT_EQ(first->properties()[0]->name(), "generic_glossiness");

  // Changes 0.5 to 0.9 in `first` alone. `second` and the definition must still read 0.5, which
  // fails if instances share value objects with the defaults.
  auto* gloss = dynamic_cast<assets::IScalarValue*>(first->property("generic_glossiness")->getValueForEdit());
  ASSERT_NE(gloss, nullptr);
  EXPECT_TRUE(gloss->setScalar(0.9, 0));
  EXPECT_EQ(dynamic_cast<assets::IScalarValue*>(second->property("generic_glossiness")->getValue())->getScalar(0),
            0.5);
  EXPECT_EQ(dynamic_cast<host::ScalarValue*>(asset->defaultProperties()[0]->value())->getScalar(0), 0.5);
}

// ---------------------------------------------------------------------------

class Properties : public ::testing::Test {
 protected:
  // `instance` is declared further down but is initialized before this body runs. The order of
  // these calls is the order the iterator tests expect, and the hidden flag on the last property
  // shows whether iteration skips hidden ones.
  Properties() {
    instance->addProperty(host::MakeColorProperty("generic_diffuse", {{0.2, 0.3, 0.4, 1}}));
    instance->addProperty(host::MakeScalarProperty("generic_glossiness", {0.5}));
    instance->addProperty(host::MakeTextureProperty("generic_bump_map", assets::kFlagHidden));
  }

  // The iterator starts on the first property and goes back to the instance that made it, not to
  // delete. The properties it yields are borrowed, so nothing is released for them.
  std::vector<std::string> IteratedNames() const {
    std::vector<std::string> names;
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

// Each lookup returns the stored property itself, also for reading, and not a copy. Names match
// exactly, with case, and an empty or unknown name gives null.
TEST_F(Properties, FoundByNameInAnyStringKind) {
  EXPECT_EQ(instance->findProperty(UTF8String("generic_glossiness")), instance->property("generic_glossiness"));
  EXPECT_EQ(instance->findPropertyForEdit(WideString(L"generic_diffuse")), instance->property("generic_diffuse"));
  EXPECT_NE(instance->findProperty(UTF8String("generic_diffuse")), nullptr);
  EXPECT_EQ(instance->findProperty(UTF8String("Generic_Diffuse")), nullptr);
  EXPECT_EQ(instance->findProperty(UTF8String("")), nullptr);
  EXPECT_EQ(instance->findPropertyForEdit(UTF8String("missing")), nullptr);
}

TEST_F(Properties, IteratorVisitsEveryPropertyInOrderWhateverTheFlags) {
  EXPECT_EQ(IteratedNames(), (std::vector<std::string>{"generic_diffuse", "generic_glossiness", "generic_bump_map"}));
  const long before = LiveObjectCount();
  assets::IPropertyIterator* iterator = instance->createPropertyIterator(1);
  // An iterator counts as a live object until it is released, so one that is forgotten shows up in
  // the count.
  EXPECT_EQ(LiveObjectCount(), before + 1);
  // Three properties need three steps: the third leaves the last one and makes the iterator
  // invalid.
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

// isValid() has to be asked before the first current(), because an empty instance gives an
// iterator that is already at its end.
TEST_F(Properties, IteratorOfAnInstanceWithoutPropertiesIsInvalidAtOnce) {
  HostInstancePtr empty = MakeInstance();
  assets::IPropertyIterator* iterator = empty->createPropertyIterator(0);
  EXPECT_FALSE(iterator->isValid());
  EXPECT_EQ(iterator->current(), nullptr);
  empty->releasePropertyIterator(iterator);
}

TEST_F(Properties, ReleasingNullOrForeignIteratorsDoesNothing) {
  const long before = LiveObjectCount();
  instance->releasePropertyIterator(nullptr);
  // This iterator lives on the stack, so deleting it would be an error. The release has to
  // recognise its own kind before it ends anything.
  testsupport::MockPropertyIterator foreign;
  instance->releasePropertyIterator(&foreign);  // not ours: left alone
  // An iterator of one host instance may be ended through another.
  HostInstancePtr other = MakeInstance();
  other->releasePropertyIterator(instance->createPropertyIterator(0));
  EXPECT_EQ(LiveObjectCount(), before + 1);  // `other` alone
}

TEST_F(Properties, AddingANameAgainReplacesInPlace) {
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  // Connecting takes a reference on the bitmap, 1 to 2, which makes it visible below whether the
  // replaced property gives it back.
  instance->property("generic_diffuse")->connectAsset(bitmap.get());
  ASSERT_EQ(ReferenceCount(bitmap.get()), 2);
  // The new property takes over the slot of the old one, so the name keeps its first place
  // although the type changes from colour to scalar. The returned pointer is the stored property,
  // still owned by the instance.
  host::Property* replacement = instance->addProperty(host::MakeScalarProperty("generic_diffuse", {1.0}));
  EXPECT_EQ(instance->property("generic_diffuse"), replacement);
  EXPECT_EQ(replacement->getType(), assets::kPropertyScalar);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);  // the replaced property let go
  EXPECT_EQ(IteratedNames(), (std::vector<std::string>{"generic_diffuse", "generic_glossiness", "generic_bump_map"}));
  // Null is refused with a null result and adds no entry.
  EXPECT_EQ(instance->addProperty(nullptr), nullptr);
  EXPECT_EQ(instance->properties().size(), 3u);
  // The replacement knows its owner: it refuses to connect it.
  EXPECT_FALSE(replacement->connectAsset(instance.get()));
}

// ---------------------------------------------------------------------------

TEST(InstanceIdentity, CommitChangesRenewsTheGuidAndKeepsTheId) {
  HostInstancePtr instance = MakeInstance();
  // The form of a random (version 4) UUID in lower case: the third group starts with 4 and the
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

  // Starts with the first GUID, so each of the 20 renewals must differ from that one and from all
  // earlier renewals.
  std::set<std::string> seen{guid.string()};
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(instance->commitChanges());
    UTF8String renewed;
    instance->getVersionGuid(renewed);
    EXPECT_TRUE(std::regex_match(renewed.string(), guidForm)) << renewed.string();
    EXPECT_TRUE(seen.insert(renewed.string()).second) << "repeated " << renewed.string();
  }
  // The id was read before the 20 commits and must be the same after them: only the version
  // changes.
  UTF8String sameId;
  instance->getInstanceId(sameId);
  EXPECT_EQ(sameId, id);

  // The setter stores any text as given, without checking its form.
  instance->setVersionGuid("fixed");
  instance->getVersionGuid(guid);
  EXPECT_EQ(guid.string(), "fixed");
}

TEST(InstanceIdentity, RenderAppearanceIsTheMaterialItself) {
  HostInstancePtr material = MakeInstance(GenericSchema());
  // The result is the same object with one more reference, so the caller has to release it even
  // though no new instance was made.
  InstancePtr appearance(material->getRenderAppearance());
  EXPECT_EQ(appearance.get(), material.get());
  EXPECT_EQ(ReferenceCount(material.get()), 2);
  appearance.reset();
  EXPECT_EQ(ReferenceCount(material.get()), 1);

  // A texture has no appearance of its own. The null result must not leave a reference behind, so
  // the count stays at 1.
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  EXPECT_EQ(bitmap->getRenderAppearance(), nullptr);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
  // Without a schema and a definition each of these getters answers null, so callers have to check
  // before they use the result.
  HostInstancePtr schemaless = MakeInstance(nullptr);
  EXPECT_EQ(schemaless->getRenderAppearance(), nullptr);
  EXPECT_EQ(schemaless->getDefinition(), nullptr);
  EXPECT_EQ(schemaless->getAssetDefinition(), nullptr);
}

TEST(InstanceIdentity, SchemaNamesAndTypes) {
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  // Stops the test on null, because the next lines call through this pointer.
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
  host::Instance* first = host::Instance::Create(GenericSchema(), nullptr);
  host::Instance* second = host::Instance::Create(BitmapSchema(), nullptr);
  // Borrowed from `first`: the pointer is good only as long as `first` lives.
  host::Property* forth = first->addProperty(host::MakeTextureProperty("generic_diffuse"));
  forth->connectAsset(second);
  forth->setConnectedFlag(1);
  // Closes the cycle: each instance now has two references, one from its creation and one from the
  // other's property.
  second->addProperty(host::MakeReferenceProperty("back"))->connectAsset(first);
  // Gives back the creation references, which leaves one each, held by the other instance. The raw
  // pointers remain usable only because of the cycle.
  first->release();
  second->release();
  EXPECT_EQ(LiveObjectCount(), before + 2);
  EXPECT_FALSE(first->hasUnresolvedReferences());  // the walk ends on a cycle

  // Keeps `first` alive through the call, 1 to 2. DisconnectAll drops the last reference on
  // `second`, whose end takes one from `first`. Without this extra reference `first` would end
  // too, and `forth` could not be read afterwards.
  first->addReference();
  assets::testing::DisconnectAll(first);
  EXPECT_FALSE(forth->isConnected());
  EXPECT_EQ(forth->getConnectedInstanceCount(), 0u);
  EXPECT_EQ(LiveObjectCount(), before + 1);  // `second` ended and let go of `first`
  EXPECT_EQ(ReferenceCount(first), 1);
  // Gives back the reference taken before the call, now the last one, so the live count returns to
  // its start.
  first->release();
  EXPECT_EQ(LiveObjectCount(), before);
}

// The test functions know only host instances: for a mock or null the count is 0 and disconnecting
// does nothing.
TEST(TestSeams, ForeignAndNullInstancesAreLeftAlone) {
  testsupport::MockAssetInstance foreign;
  EXPECT_EQ(ReferenceCount(&foreign), 0);
  EXPECT_EQ(ReferenceCount(nullptr), 0);
  assets::testing::DisconnectAll(&foreign);
  assets::testing::DisconnectAll(nullptr);
}

}  // namespace
}  // namespace hostmodeltest
