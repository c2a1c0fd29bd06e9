// Properties of the host asset model: connections and their references.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Owners.h"
#include "corvane/platform/assets/Testing.h"

namespace hostmodeltest {
namespace {

using assets::testing::ReferenceCount;
using corvane::platform::core::string::UTF8String;

// The handles own the two instances, while `map` is a plain pointer into `material`, so it is
// valid only as long as that instance lives. Members end in reverse order: `bitmap` gives up its
// handle first, and the property's own references go when `material` ends.
class Connections : public ::testing::Test {
 protected:
  HostInstancePtr material = MakeInstance();
  HostInstancePtr bitmap = MakeInstance(BitmapSchema());
  host::Property* map = material->addProperty(host::MakeTextureProperty("generic_diffuse"));
};

TEST_F(Connections, ThePropertyHoldsOneReferenceUntilItEnds) {
  ASSERT_EQ(ReferenceCount(bitmap.get()), 1);
  ASSERT_TRUE(map->connectAsset(bitmap.get()));
  // One reference is the fixture's handle and one is the property's: 1 + 1 = 2.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  EXPECT_EQ(map->getConnectedInstanceCount(), 1u);

  // Each lookup is a reference of its own.
  InstancePtr first(map->getConnectedInstance(0));
  // Two lookups raise the count from 2 to 4, and each owner must let go of its own before the
  // count is back at 2.
  InstancePtr second(map->getConnectedInstance(0));
  EXPECT_EQ(first.get(), bitmap.get());
  EXPECT_EQ(ReferenceCount(bitmap.get()), 4);
  first.reset();
  second.reset();
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);

  // The owner ending ends its property's reference.
  material.reset();
  // From here on `map` points into an ended instance and must not be used.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
}

TEST_F(Connections, ConnectingAppendsAndKeepsTheFlagApart) {
  HostInstancePtr other = MakeInstance(BitmapSchema());
  EXPECT_TRUE(map->connectAsset(bitmap.get()));
  EXPECT_FALSE(map->isConnected());  // the caller marks it
  EXPECT_TRUE(map->connectAsset(other.get()));
  EXPECT_TRUE(map->connectAsset(bitmap.get()));
  map->setConnectedFlag(1);
  EXPECT_TRUE(map->isConnected());
  EXPECT_EQ(map->getConnectedInstanceCount(), 3u);
  // The same instance may be connected more than once. The list is bitmap, other, bitmap, so the
  // bitmap has the handle's reference plus two from the property.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 3);

  InstancePtr second(map->getConnectedInstance(1));
  EXPECT_EQ(second.get(), other.get());
  // Index 3 is one past the last of three connections. The answer is compared without an owner
  // because null brings no reference to release.
  EXPECT_EQ(map->getConnectedInstance(3), nullptr);
  map->setConnectedFlag(0);
  EXPECT_FALSE(map->isConnected());
}

// An instance connected to its own property would hold a reference to itself and could not end by
// release alone. The count of 1 shows that the refusal left no reference behind.
TEST_F(Connections, RefusesNullAndTheOwningInstance) {
  EXPECT_FALSE(map->connectAsset(nullptr));
  EXPECT_FALSE(map->connectAsset(material.get()));
  EXPECT_EQ(map->getConnectedInstanceCount(), 0u);
  EXPECT_EQ(ReferenceCount(material.get()), 1);
  EXPECT_EQ(map->getConnectedInstance(0), nullptr);
}

// Connections without an instance keep their place in the list, so a null lookup does not mean the
// end: indices 0 and 1 give null, yet index 2 gives the bitmap. Loops have to go by the count.
TEST_F(Connections, NullAndUnresolvedConnectionsCountButGiveNothing) {
  map->addConnection(nullptr);
  map->addUnresolvedConnection({"/libraries/other.json", "other-library", "UnifiedBitmap"});
  map->addConnection(bitmap.get());
  EXPECT_EQ(map->getConnectedInstanceCount(), 3u);
  EXPECT_EQ(map->getConnectedInstance(0), nullptr);
  EXPECT_EQ(map->getConnectedInstance(1), nullptr);
  InstancePtr third(map->getConnectedInstance(2));
  EXPECT_EQ(third.get(), bitmap.get());
  EXPECT_TRUE(map->connections()[1].unresolved);
  EXPECT_EQ(map->connections()[1].reference.assetId, "UnifiedBitmap");
}

TEST_F(Connections, CloneAddsOneReferencePerConnectionAndDropsThemAtItsEnd) {
  map->connectAsset(bitmap.get());
  map->connectAsset(bitmap.get());
  map->addUnresolvedConnection({"p", "l", "a"});
  map->setConnectedFlag(1);
  map->setFlags(assets::kFlagHidden);
  // One handle and two resolved connections make 3. The unresolved connection names its asset by
  // text and adds nothing, so the clone brings the count to 3 + 2 = 5.
  ASSERT_EQ(ReferenceCount(bitmap.get()), 3);

  std::unique_ptr<host::Property> copy = map->clone();
  EXPECT_EQ(ReferenceCount(bitmap.get()), 5);
  EXPECT_EQ(copy->name(), "generic_diffuse");
  EXPECT_EQ(copy->getType(), assets::kPropertyTexture);
  EXPECT_EQ(copy->getFlags(), static_cast<unsigned int>(assets::kFlagHidden));
  EXPECT_TRUE(copy->isConnected());
  ASSERT_EQ(copy->getConnectedInstanceCount(), 3u);
  EXPECT_TRUE(copy->connections()[2].unresolved);
  // A free-standing copy has no owner: it may connect the original's owner.
  EXPECT_TRUE(copy->connectAsset(material.get()));
  copy.reset();
  EXPECT_EQ(ReferenceCount(bitmap.get()), 3);
  EXPECT_EQ(ReferenceCount(material.get()), 1);
}

TEST_F(Connections, ResolvingAndClearingKeepCountsExact) {
  map->addUnresolvedConnection({"p", "l", "a"});
  map->resolveConnection(0, bitmap.get());
  EXPECT_FALSE(map->connections()[0].unresolved);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  map->resolveConnection(0, bitmap.get());  // the same instance again
  // Replacing an instance by itself must balance the reference taken with the one dropped, so the
  // count stays at 2.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  map->resolveConnection(5, bitmap.get());  // no such connection
  map->resolveConnection(0, nullptr);
  // Neither the index beyond the single connection nor the null instance changes what connection 0
  // holds.
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);
  map->clearConnections();
  EXPECT_EQ(map->getConnectedInstanceCount(), 0u);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 1);
}

// A property holding the last reference to a chain ends the whole chain.
TEST(ConnectionChains, ReleasingTheHeadEndsEveryLink) {
  // The count is taken first and compared as a difference, so objects that already exist do not
  // matter.
  const long before = assets::testing::LiveObjectCount();
  host::Instance* head = host::Instance::Create(GenericSchema(), nullptr);
  host::Instance* previous = head;
  for (int i = 0; i < 50; ++i) {
    host::Instance* next = host::Instance::Create(BitmapSchema(), nullptr);
    previous->addProperty(host::MakeReferenceProperty("next"))->connectAsset(next);
    // The connection has to be made before this release. Afterwards the previous link's property
    // holds the only reference, which also keeps `previous` valid for the next round.
    next->release();
    previous = next;
  }
  // One head and 50 links make 51; their properties are not part of this count.
  EXPECT_EQ(assets::testing::LiveObjectCount(), before + 51);
  head->release();
  EXPECT_EQ(assets::testing::LiveObjectCount(), before);
}

TEST(PropertyNames, AnyStringKindReceivesTheName) {
  auto property = host::MakeScalarProperty("generic_glossiness", {0.5});
  UTF8String name;
  EXPECT_TRUE(property->getName(name));
  EXPECT_EQ(name.string(), "generic_glossiness");
  corvane::platform::core::string::WideString wide;
  EXPECT_TRUE(property->getName(wide));
  EXPECT_EQ(wide.string(), L"generic_glossiness");
}

}  // namespace
}  // namespace hostmodeltest
