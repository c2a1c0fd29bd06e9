/*
 * Checks that FileReference behaves as a plain value when it is constructed, copied, moved and
 * stored in a growing vector. One helper compares its three members after each step. A last test
 * assigns one texture map to another through their interface and checks that the data of the
 * derived class stays put.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "norva/FileReference.h"

namespace {

using Norva::FileReference;
using Norva::UTF8String;

// Wraps the expected texts in UTF8String so that contents are compared, not pointers.
void ExpectReference(const FileReference& reference, const char* fullPath, const char* uri, bool isAbsolute) {
  EXPECT_EQ(UTF8String(fullPath), reference.fullPath);
  EXPECT_EQ(UTF8String(uri), reference.uri);
  EXPECT_EQ(isAbsolute, reference.isAbsolute);
}

TEST(FileReferenceTest, StoresItsArgumentsInOrder) {
  const FileReference reference("/lib/maps/wood.png", "maps/wood.png", false);
  ExpectReference(reference, "/lib/maps/wood.png", "maps/wood.png", false);
}

TEST(FileReferenceTest, MovingLeavesTheSourceItsValues) {
  FileReference source("/lib/maps/wood.png", "maps/wood.png", false);
  const FileReference moved(std::move(source));
  ExpectReference(moved, "/lib/maps/wood.png", "maps/wood.png", false);
  // Reading the source after the move is intended: moving a FileReference leaves its members as
  // they were, and the assignment below relies on it by moving from the same source again.
  ExpectReference(source, "/lib/maps/wood.png", "maps/wood.png", false);

  FileReference target("/other.png", "/other.png", true);
  target = std::move(source);
  ExpectReference(target, "/lib/maps/wood.png", "maps/wood.png", false);
  ExpectReference(source, "/lib/maps/wood.png", "maps/wood.png", false);
}

TEST(FileReferenceTest, CopyAssignmentReplacesEveryMember) {
  const FileReference source("/abs/a.png", "/abs/a.png", true);
  // Differs from the source in all three members, so one that is left out of the assignment shows.
  FileReference target("/lib/b.png", "b.png", false);
  target = source;
  ExpectReference(target, "/abs/a.png", "/abs/a.png", true);
}

TEST(FileReferenceTest, VectorKeepsEntriesWhileGrowing) {
  std::vector<FileReference> files;
  // Without a reserve, twenty insertions make the vector reallocate and relocate its entries. Even
  // indexes are absolute, so entry 0 expects true and entry 19 false.
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(i) + ".png";
    files.emplace_back(UTF8String(("/lib/" + name).c_str()), UTF8String(name.c_str()), i % 2 == 0);
  }
  ASSERT_EQ(20u, files.size());
  ExpectReference(files[0], "/lib/f0.png", "f0.png", true);
  ExpectReference(files[19], "/lib/f19.png", "f19.png", false);
}

class NamedMap : public Norva::IMaterialTextureIdToIAssetInstanceMap {
 public:
  explicit NamedMap(int tag) : tag(tag) {}
  corvane::platform::assets::IAssetInstance* Lookup(const UTF8String&) const override { return nullptr; }
  int tag;
};

// Assigning through the interface touches neither side's own data.
TEST(TextureInstanceMapTest, AssigningThroughTheInterfaceChangesNothing) {
  NamedMap first(1);
  NamedMap second(2);
  Norva::IMaterialTextureIdToIAssetInstanceMap& asInterface = first;
  // The static type selects the interface's assignment operator, which knows nothing of `tag`:
  // first keeps 1 and does not take over 2. The result refers to the left operand.
  Norva::IMaterialTextureIdToIAssetInstanceMap& result = (asInterface = second);
  EXPECT_EQ(&asInterface, &result);
  EXPECT_EQ(1, first.tag);
  EXPECT_EQ(2, second.tag);
}

}  // namespace
