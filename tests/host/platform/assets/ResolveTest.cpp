// Resolution of connections to assets of other libraries, through a fake
// library request and library.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MockAssetApi.h"
#include "Owners.h"
#include "corvane/platform/assets/Testing.h"

namespace hostmodeltest {
namespace {

using ::testing::_;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;
using assets::testing::ReferenceCount;
using testsupport::TextIs;

MATCHER_P2(Describes, path, identifier, "") {
  return arg && arg->path.string() == path && arg->identifier.string() == identifier;
}

const host::UnresolvedReference kBitmapReference{"/libraries/textures.json", "textures", "UnifiedBitmap"};

// A library of one bitmap asset, answering through the asset API as a real
// one would: lookups are new references, results are handed back.
class Resolve : public ::testing::Test {
 protected:
  Resolve() {
    ON_CALL(request, requestLibrary(Describes(kBitmapReference.libraryPath, kBitmapReference.libraryId)))
        .WillByDefault(Return(&library));
    ON_CALL(library, findAsset(TextIs("UnifiedBitmap"))).WillByDefault(Return(&found));
    ON_CALL(library, findAsset(TextIs("Missing"))).WillByDefault(Return(&empty));
    ON_CALL(found, isEmpty()).WillByDefault(Return(false));
    ON_CALL(found, getAsset()).WillByDefault(Invoke([this] {
      bitmapAsset->addReference();
      return bitmapAsset.get();
    }));
    ON_CALL(empty, isEmpty()).WillByDefault(Return(true));
    ON_CALL(library, instantiate(_)).WillByDefault(Invoke([](const assets::IAssetDefinition* asset) {
      return static_cast<assets::IAssetInstance*>(dynamic_cast<const host::AssetDefinition*>(asset)->instantiate());
    }));
    bitmapAsset->addDefaultProperty(host::MakeUriProperty("unifiedbitmap_Bitmap", {"maps/wood.png"}));
    map->addUnresolvedConnection(kBitmapReference);
  }

  // The instance connection `index` of `property` now holds, or null.
  static InstancePtr Connected(host::Property* property, unsigned int index = 0) {
    return InstancePtr(property->getConnectedInstance(index));
  }

  NiceMock<testsupport::MockLibraryRequest> request;
  NiceMock<testsupport::MockAssetLibrary> library;
  NiceMock<testsupport::MockAssetLookupResult> found;
  NiceMock<testsupport::MockAssetLookupResult> empty;
  Owned<host::AssetDefinition> bitmapAsset{
      host::AssetDefinition::Create("UnifiedBitmap", "textures", BitmapSchema())};
  HostInstancePtr material = MakeInstance();
  host::Property* map = material->addProperty(host::MakeTextureProperty("generic_diffuse"));
};

TEST_F(Resolve, FetchesTheAssetAndReleasesEverythingOnTheWay) {
  EXPECT_TRUE(material->hasUnresolvedReferences());
  EXPECT_CALL(library, releaseResult(&found)).Times(1);
  EXPECT_TRUE(material->resolveReferences(&request));
  EXPECT_FALSE(material->hasUnresolvedReferences());

  InstancePtr bitmap = Connected(map);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(ReferenceCount(bitmap.get()), 2);  // the property's and ours
  auto* fetched = dynamic_cast<host::Instance*>(bitmap.get());
  ASSERT_NE(fetched, nullptr);
  EXPECT_EQ(fetched->assetDefinition(), bitmapAsset.get());
  EXPECT_NE(fetched->property("unifiedbitmap_Bitmap"), nullptr);
  // The lookup's reference was handed back; the instance holds its own.
  EXPECT_EQ(bitmapAsset->referenceCount(), 2);

  // Nothing left to do: the request is not asked again.
  EXPECT_CALL(request, requestLibrary(_)).Times(0);
  EXPECT_TRUE(material->resolveReferences(&request));
}

// Each failing step leaves the connection unresolved and every reference it
// obtained released.
enum class Failure { kNoLibrary, kEmptyResult, kNoAsset, kNoInstance, kNoResult };

class ResolveFailure : public Resolve, public ::testing::WithParamInterface<Failure> {};

TEST_P(ResolveFailure, LeavesTheConnectionUnresolved) {
  switch (GetParam()) {
    case Failure::kNoLibrary:
      EXPECT_CALL(request, requestLibrary(_)).WillOnce(Return(nullptr));
      EXPECT_CALL(library, findAsset(_)).Times(0);
      break;
    case Failure::kEmptyResult:
      EXPECT_CALL(library, findAsset(_)).WillOnce(Return(&empty));
      EXPECT_CALL(empty, getAsset()).Times(0);
      EXPECT_CALL(library, releaseResult(&empty)).Times(1);
      break;
    case Failure::kNoAsset:
      EXPECT_CALL(found, getAsset()).WillOnce(Return(nullptr));
      EXPECT_CALL(library, releaseResult(&found)).Times(1);
      EXPECT_CALL(library, instantiate(_)).Times(0);
      break;
    case Failure::kNoInstance:
      EXPECT_CALL(library, instantiate(bitmapAsset.get())).WillOnce(Return(nullptr));
      EXPECT_CALL(library, releaseResult(&found)).Times(1);
      break;
    case Failure::kNoResult:  // outside the contract, still survived
      EXPECT_CALL(library, findAsset(_)).WillOnce(Return(nullptr));
      EXPECT_CALL(library, releaseResult(_)).Times(0);
      break;
  }
  EXPECT_FALSE(material->resolveReferences(&request));
  EXPECT_TRUE(material->hasUnresolvedReferences());
  EXPECT_TRUE(map->connections()[0].unresolved);
  EXPECT_EQ(Connected(map), nullptr);
  EXPECT_EQ(bitmapAsset->referenceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Steps, ResolveFailure,
                         ::testing::Values(Failure::kNoLibrary, Failure::kEmptyResult, Failure::kNoAsset,
                                           Failure::kNoInstance, Failure::kNoResult));

TEST_F(Resolve, WithoutARequestNothingIsFetched) {
  EXPECT_FALSE(material->resolveReferences(nullptr));
  EXPECT_TRUE(map->connections()[0].unresolved);

  HostInstancePtr plain = MakeInstance();
  EXPECT_TRUE(plain->resolveReferences(nullptr));
}

TEST_F(Resolve, OneFailureAmongSeveralStillAnswersFalse) {
  map->addUnresolvedConnection({kBitmapReference.libraryPath, kBitmapReference.libraryId, "Missing"});
  map->addUnresolvedConnection(kBitmapReference);
  EXPECT_FALSE(material->resolveReferences(&request));
  EXPECT_FALSE(map->connections()[0].unresolved);
  EXPECT_TRUE(map->connections()[1].unresolved);
  EXPECT_FALSE(map->connections()[2].unresolved);
  // Both connections to the asset share the one instance fetched.
  EXPECT_EQ(Connected(map, 0), Connected(map, 2));
  EXPECT_EQ(bitmapAsset->referenceCount(), 2);
}

// One resolution asks the request once per library and the library once per
// asset, however many connections name them (a blob may hold thousands, each
// a few bytes), and instantiates each asset once: its connections share it.
TEST_F(Resolve, EachLibraryAndAssetIsLookedUpOncePerResolution) {
  const host::UnresolvedReference missingLibrary{"/libraries/none.json", "none", "UnifiedBitmap"};
  for (int i = 0; i < 50; ++i) {
    map->addUnresolvedConnection(kBitmapReference);
    map->addUnresolvedConnection(missingLibrary);
  }
  EXPECT_CALL(request, requestLibrary(Describes(kBitmapReference.libraryPath, kBitmapReference.libraryId))).Times(1);
  EXPECT_CALL(request, requestLibrary(Describes(missingLibrary.libraryPath, missingLibrary.libraryId)))
      .WillOnce(Return(nullptr));
  EXPECT_CALL(library, findAsset(TextIs("UnifiedBitmap"))).Times(1);
  EXPECT_CALL(library, releaseResult(&found)).Times(1);
  EXPECT_CALL(library, instantiate(bitmapAsset.get())).Times(1);
  EXPECT_FALSE(material->resolveReferences(&request));
  EXPECT_NE(Connected(map, 0), nullptr);
  EXPECT_EQ(Connected(map, 0), Connected(map, 1));
  EXPECT_EQ(Connected(map, 2), nullptr);
  EXPECT_EQ(bitmapAsset->referenceCount(), 1 + 1);  // ours, and the fetched instance's
  EXPECT_EQ(ReferenceCount(Connected(map, 0).get()), 51 + 1);  // the 51 connections', ours
}

// Unresolved connections deeper down count for the instance at the top and
// are fetched through it, including those of instances just fetched.
TEST_F(Resolve, ReachesConnectedAndFetchedInstances) {
  map->clearConnections();
  Owned<host::AssetDefinition> genericAsset{host::AssetDefinition::Create("Generic", "textures", GenericSchema())};
  std::unique_ptr<host::Property> bumpMap = host::MakeTextureProperty("generic_bump_map");
  bumpMap->addUnresolvedConnection(kBitmapReference);
  genericAsset->addDefaultProperty(std::move(bumpMap));
  ON_CALL(library, findAsset(TextIs("Generic"))).WillByDefault(Return(&found));
  EXPECT_CALL(found, getAsset())
      .WillOnce(Invoke([&] {
        genericAsset->addReference();
        return genericAsset.get();
      }))
      .WillOnce(Invoke([&] {
        bitmapAsset->addReference();
        return bitmapAsset.get();
      }));

  HostInstancePtr layered = MakeInstance();
  host::Property* layer = layered->addProperty(host::MakeReferenceProperty("layer"));
  layer->addUnresolvedConnection({kBitmapReference.libraryPath, kBitmapReference.libraryId, "Generic"});
  map->connectAsset(layered.get());
  EXPECT_TRUE(material->hasUnresolvedReferences());

  EXPECT_TRUE(material->resolveReferences(&request));
  EXPECT_FALSE(layered->hasUnresolvedReferences());
  InstancePtr generic = Connected(layer);
  ASSERT_NE(generic, nullptr);
  auto* fetchedGeneric = dynamic_cast<host::Instance*>(generic.get());
  ASSERT_NE(fetchedGeneric, nullptr);
  EXPECT_NE(Connected(fetchedGeneric->property("generic_bump_map")), nullptr);
  // The definition's own default keeps its unresolved connection.
  EXPECT_TRUE(genericAsset->copyDefaultProperty(0)->connections()[0].unresolved);
}

// An instance found with nothing unresolved below it is not looked through
// again by the next walk that reaches it (thousands of roots may share it),
// until a connection is added anywhere below it: every way of adding one is
// seen by instances above that were known resolved.
TEST_F(Resolve, AConnectionAddedBelowAnInstanceKnownResolvedIsSeen) {
  const struct {
    const char* name;
    void (*add)(host::Instance& leaf, host::Instance& unresolved);
  } cases[] = {
      {"an unresolved connection",
       [](host::Instance& leaf, host::Instance&) {
         leaf.property("map")->addUnresolvedConnection(kBitmapReference);
       }},
      {"a connection to an unresolved instance",
       [](host::Instance& leaf, host::Instance& unresolved) { leaf.property("map")->connectAsset(&unresolved); }},
      {"a property connected to an unresolved instance",
       [](host::Instance& leaf, host::Instance& unresolved) {
         auto property = host::MakeTextureProperty("other");
         property->addConnection(&unresolved);
         leaf.addProperty(std::move(property));
       }},
  };
  for (const auto& c : cases) {
    HostInstancePtr leaf = MakeInstance(BitmapSchema());
    leaf->addProperty(host::MakeTextureProperty("map"));
    HostInstancePtr hub = MakeInstance();
    hub->addProperty(host::MakeReferenceProperty("leaf"))->connectAsset(leaf.get());
    HostInstancePtr first = MakeInstance();
    first->addProperty(host::MakeReferenceProperty("hub"))->connectAsset(hub.get());
    HostInstancePtr second = MakeInstance();
    second->addProperty(host::MakeReferenceProperty("hub"))->connectAsset(hub.get());
    EXPECT_FALSE(first->hasUnresolvedReferences()) << c.name;
    EXPECT_FALSE(second->hasUnresolvedReferences()) << c.name;
    HostInstancePtr unresolved = MakeInstance(BitmapSchema());
    unresolved->addProperty(host::MakeTextureProperty("map"))->addUnresolvedConnection(kBitmapReference);
    c.add(*leaf, *unresolved);
    EXPECT_TRUE(first->hasUnresolvedReferences()) << c.name;
    EXPECT_TRUE(second->hasUnresolvedReferences()) << c.name;
    EXPECT_TRUE(hub->hasUnresolvedReferences()) << c.name;
    // Resolved again through the one hub, the marks come back.
    EXPECT_TRUE(first->resolveReferences(&request)) << c.name;
    EXPECT_FALSE(second->hasUnresolvedReferences()) << c.name;
  }
}

// Instances that connect back to each other are walked once each.
TEST_F(Resolve, ACycleOfInstancesIsWalkedOnce) {
  HostInstancePtr back = MakeInstance(BitmapSchema());
  back->addProperty(host::MakeReferenceProperty("owner"))->connectAsset(material.get());
  map->connectAsset(back.get());
  EXPECT_CALL(request, requestLibrary(_)).Times(1);
  EXPECT_TRUE(material->resolveReferences(&request));
  EXPECT_FALSE(back->hasUnresolvedReferences());
  assets::testing::DisconnectAll(back.get());
}

// Roots that share one hub whose last leaf connects to a library that is not
// there, each resolved through the request of the scope that all of them
// carry, as a deserializer's instances are.
class ResolveInScope : public Resolve {
 protected:
  struct Hub {
    HostInstancePtr hub = MakeInstance();
    std::vector<HostInstancePtr> leaves;
  };

  ResolveInScope() {
    ON_CALL(request, requestLibrary(Describes(kMissing.libraryPath, kMissing.libraryId))).WillByDefault(Return(nullptr));
  }

  static Hub MakeHub() {
    Hub made;
    host::Property* leaves = made.hub->addProperty(host::MakeReferenceProperty("leaves"));
    for (int i = 0; i < 5; ++i) {
      made.leaves.push_back(MakeInstance(BitmapSchema()));
      made.leaves.back()->addProperty(host::MakeTextureProperty("map"));
      leaves->connectAsset(made.leaves.back().get());
    }
    made.leaves.back()->property("map")->addUnresolvedConnection(kMissing);
    return made;
  }

  // A new root of the scope that connects to the hub.
  HostInstancePtr Root(const Hub& hub) const {
    HostInstancePtr root = MakeInstance();
    root->setResolutionScope(scope);
    root->addProperty(host::MakeReferenceProperty("hub"))->connectAsset(hub.hub.get());
    return root;
  }

  static const host::UnresolvedReference kMissing;
  HostInstancePtr unresolved;
  std::shared_ptr<host::ResolutionScope> scope = std::make_shared<host::ResolutionScope>(&request);
};

const host::UnresolvedReference ResolveInScope::kMissing{"/libraries/none.json", "none", "Plate"};

// The scope asks for a missing library once, however many roots reach it,
// and every root fails alike; the hub, found to hold only failures that the
// scope remembers, is not looked through again. What does not share the
// scope asks again.
TEST_F(ResolveInScope, AFailureIsAskedForOnceAndFailsEveryRoot) {
  const Hub hub = MakeHub();
  EXPECT_CALL(request, requestLibrary(Describes(kMissing.libraryPath, kMissing.libraryId))).Times(1);
  for (int i = 0; i < 20; ++i) {
    HostInstancePtr root = Root(hub);
    EXPECT_TRUE(root->hasUnresolvedReferences()) << i;
    EXPECT_FALSE(root->resolveReferences(&request)) << i;
    EXPECT_TRUE(root->hasUnresolvedReferences()) << i;
  }
  EXPECT_TRUE(hub.hub->settledBy(scope->id()));
  EXPECT_TRUE(hub.leaves[0]->knownResolved());
  // A root of its own that names another asset of the missing library is
  // not asked for either.
  HostInstancePtr own = Root(hub);
  own->addProperty(host::MakeTextureProperty("plate"))
      ->addUnresolvedConnection({kMissing.libraryPath, kMissing.libraryId, "Other"});
  EXPECT_FALSE(own->resolveReferences(&request));
  // Once the library can be had, what the scope found missing stays so.
  EXPECT_CALL(request, requestLibrary(Describes(kMissing.libraryPath, kMissing.libraryId)))
      .WillRepeatedly(Return(&library));
  EXPECT_FALSE(Root(hub)->resolveReferences(&request));

  ::testing::Mock::VerifyAndClearExpectations(&request);
  // Roots without the scope, or with the scope detached, ask as before.
  EXPECT_CALL(request, requestLibrary(Describes(kMissing.libraryPath, kMissing.libraryId)))
      .Times(2)
      .WillRepeatedly(Return(nullptr));
  HostInstancePtr plain = Root(hub);
  plain->setResolutionScope(nullptr);
  EXPECT_FALSE(plain->resolveReferences(&request));
  scope->detach();
  EXPECT_FALSE(Root(hub)->resolveReferences(&request));
}

// A hub settled by a scope is passed over only while nothing below it
// changes: each way of changing a connection there is seen by the roots,
// which then resolve, or fail, as they would without the scope.
TEST_F(ResolveInScope, AChangeBelowASettledHubIsSeen) {
  NiceMock<testsupport::MockLibraryRequest> other;
  ON_CALL(other, requestLibrary(Describes(kMissing.libraryPath, kMissing.libraryId))).WillByDefault(Return(&library));
  ON_CALL(library, findAsset(TextIs("Plate"))).WillByDefault(Return(&found));
  const struct {
    const char* name;
    std::function<void(const Hub&)> change;
    bool resolves;  // whether a root of the scope then resolves
  } cases[] = {
      {"the failing connection resolved through another request",
       [this, &other](const Hub& hub) { EXPECT_TRUE(Root(hub)->resolveReferences(&other)); }, true},
      {"an unresolved connection added that the scope has not tried",
       [](const Hub& hub) { hub.leaves[0]->property("map")->addUnresolvedConnection(kBitmapReference); },
       false},
      {"a connection added to an instance with one",
       [this](const Hub& hub) {
         unresolved->addProperty(host::MakeTextureProperty("map"))->addUnresolvedConnection(kBitmapReference);
         hub.leaves[0]->property("map")->connectAsset(unresolved.get());
       },
       false},
      {"the property of the failing connection replaced",
       [](const Hub& hub) { hub.leaves.back()->addProperty(host::MakeTextureProperty("map")); }, true},
      {"the failing connection cleared",
       [](const Hub& hub) { hub.leaves.back()->property("map")->clearConnections(); }, true},
  };
  for (const auto& c : cases) {
    const Hub hub = MakeHub();
    unresolved = MakeInstance(BitmapSchema());
    EXPECT_FALSE(Root(hub)->resolveReferences(&request)) << c.name;
    ASSERT_TRUE(hub.hub->settledBy(scope->id())) << c.name;
    c.change(hub);
    HostInstancePtr root = Root(hub);
    EXPECT_EQ(root->resolveReferences(&request), c.resolves) << c.name;
    EXPECT_EQ(root->hasUnresolvedReferences(), !c.resolves) << c.name;
    // What the scope had not tried is fetched.
    for (const host::Connection& connection : hub.leaves[0]->property("map")->connections()) {
      EXPECT_FALSE(connection.unresolved) << c.name;
    }
    if (unresolved->property("map") != nullptr) {
      EXPECT_NE(Connected(unresolved->property("map")), nullptr) << c.name;
    }
  }
}

}  // namespace
}  // namespace hostmodeltest
