// Serializing and reading back, and making the instances that are written,
// when memory runs out at each allocation in turn: whatever allocation
// fails, every reference taken is given back.
//
// Its own executable, since it replaces the global operator new
// (support/AllocationBudget.h).
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "TestStream.h"
#include "assets/Model.h"
#include "assets/serialization/Serialization.h"
#include "corvane/platform/assets/Testing.h"
#include "support/AllocationBudget.h"

namespace hostserialtest {
namespace {

namespace host = corvane::platform::assets::host;
using assets::testing::InstanceBuilder;
using assets::testing::LiveObjectCount;
using corvane::platform::core::string::UTF8String;
using testsupport::AllocationBudget;

// Where each module binds operator new on its own (Windows DLLs), the host
// library's allocations never reach this program's replacement: then no
// budget could fail them.
bool ReplacementReachesTheHostLibrary() {
  const long before = testsupport::AllocationsSeen();
  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  return serializer && testsupport::AllocationsSeen() != before;
}

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ReplacementReachesTheHostLibrary()) {
      GTEST_SKIP() << "the host library does not allocate through this program's operator new here";
    }
  }
};

// A material sharing one texture between two properties, so that the reader
// builds an asset reached twice.
std::string MaterialBlob(std::string& id) {
  InstancePtr texture(InstanceBuilder("UnifiedBitmapSchema", "texture")
                          .uri("unifiedbitmap_Bitmap", {"maps/wood.png"}, assets::kFlagFilePath)
                          .build());
  InstancePtr material(InstanceBuilder("GenericSchema", "materialappearance")
                           .keyword("wood")
                           .scalar("generic_glossiness", {0.5})
                           .texture("generic_diffuse")
                           .connect(texture.get())
                           .texture("generic_bump_map")
                           .connect(texture.get())
                           .build());
  SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
  UTF8String written;
  EXPECT_TRUE(serializer->addAsset(material.get(), written));
  id = written.string();
  TestStream stream;
  stream.open();
  EXPECT_TRUE(serializer->write(&stream, 0));
  return stream.bytes();
}

// Runs `step` with a budget of 0, 1, 2... allocations until it gets through;
// after every try, as many host objects live as before it. The step answers
// whether it got its results: no assertion runs while the budget holds.
template <typename Step>
void UnderEveryBudget(Step step) {
  int failures = 0;
  for (long budget = 0;; ++budget) {
    const long live = LiveObjectCount();
    bool through = false;
    bool answered = false;
    try {
      AllocationBudget limit(budget);
      answered = step();
      through = true;
    } catch (const std::bad_alloc&) {
      ++failures;
    }
    ASSERT_EQ(LiveObjectCount(), live) << "budget " << budget;
    if (through) {
      EXPECT_TRUE(answered) << "budget " << budget;
      break;
    }
    ASSERT_LT(budget, 100000) << "never gets through";
  }
  EXPECT_GT(failures, 0);
}

TEST_F(OutOfMemory, ReadingBackLeavesNoReference) {
  std::string id;
  const std::string blob = MaterialBlob(id);
  UnderEveryBudget([&] {
    TestStream stream(blob);
    DeserializerPtr deserializer(host::CreateDeserializer());
    if (!deserializer->read(&stream, nullptr)) return false;
    InstancePtr read(deserializer->getAsset(UTF8String(id)));
    return read != nullptr;
  });
}

TEST_F(OutOfMemory, AddingAndWritingLeavesNoReference) {
  InstancePtr material(
      InstanceBuilder("GenericSchema", "materialappearance").scalar("generic_glossiness", {0.5}).build());
  InstancePtr other(InstanceBuilder("GenericSchema", "materialappearance").build());
  UnderEveryBudget([&] {
    SerializerPtr serializer(host::CreateSerializer(assets::IAssetSerializer::Options()));
    UTF8String id;
    if (!serializer->addAsset(material.get(), id) || !serializer->addAsset(other.get(), id)) return false;
    TestStream stream;
    stream.open();
    return serializer->write(&stream, 0);
  });
  EXPECT_EQ(assets::testing::ReferenceCount(material.get()), 1);
  EXPECT_EQ(assets::testing::ReferenceCount(other.get()), 1);
}

// Instances of library assets start as copies of their defaults; a copy
// that fails must not leave the instance behind.
TEST_F(OutOfMemory, InstantiatingLeavesNoInstance) {
  std::unique_ptr<host::AssetDefinition, host::Releaser> definition(host::AssetDefinition::Create(
      "Generic", "library", std::make_shared<const host::SchemaDefinition>("GenericSchema", "materialappearance")));
  definition->addDefaultProperty(host::MakeTextProperty("description", {"a default long enough to be allocated"}));
  definition->addDefaultProperty(host::MakeScalarProperty("generic_glossiness", {0.5}));
  UnderEveryBudget([&] {
    InstancePtr instance(definition->instantiate());
    return instance != nullptr;
  });
}

}  // namespace
}  // namespace hostserialtest
