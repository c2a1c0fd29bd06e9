/*
 * Checks that a texture list keeps plain pointers in the order they were added, skips null and
 * answers null for an index out of range. The list does not own its textures.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "norva/MaterialRecords.h"

namespace {

using Norva::IMaterialTexture;
using Norva::MaterialTexture;
using Norva::TextureList;
using Norva::UTF16String;
using Norva::UTF8String;

TEST(TextureListTest, KeepsInsertionOrderAndIgnoresNull) {
  MaterialTexture first("first", UTF16String(L"1"));
  MaterialTexture second("second", UTF16String(L"2"));
  TextureList list;
  EXPECT_EQ(0u, list.Size());
  EXPECT_EQ(nullptr, list.Query(0));

  list.Add(&first);
  list.Add(nullptr);
  list.Add(&second);
  list.Add(&first);  // the same texture twice is kept twice

  ASSERT_EQ(3u, list.Size());
  EXPECT_EQ(&first, list.Query(0));
  EXPECT_EQ(&second, list.Query(1));
  EXPECT_EQ(&first, list.Query(2));
  EXPECT_EQ(nullptr, list.Query(list.Size()));
  // This index is -1 when read as a signed int, so a signed comparison with the size would let it
  // through.
  EXPECT_EQ(nullptr, list.Query(0xFFFFFFFFu));
}

TEST(TextureListTest, DestroyingTheListLeavesTheTexturesAlive) {
  std::vector<std::unique_ptr<MaterialTexture>> textures;
  {
    // The inner scope destroys the list first; had it deleted its textures, the unique_ptrs would
    // release them a second time.
    TextureList list;
    for (int i = 0; i < 40; ++i) {  // enough to make the array grow several times
      textures.emplace_back(new MaterialTexture(UTF8String(std::to_string(i)), UTF16String(L"label")));
      list.Add(textures.back().get());
    }
    ASSERT_EQ(40u, list.Size());
    EXPECT_EQ(textures[39].get(), list.Query(39));
  }
  // Still ours and still usable.
  for (std::size_t i = 0; i < textures.size(); ++i) {
    EXPECT_EQ(UTF8String(std::to_string(i)), textures[i]->Id());
  }
}

}  // namespace
