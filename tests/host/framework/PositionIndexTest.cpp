// The hash index of positions behind the id set and the serializer's roots:
// lookups settle on the owner's comparison, never on the hash alone.

#include "PositionIndex.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using hostindex::PositionIndex;

// Files every element of `elements` under `hashOf(element)` and checks that
// each is found at its own position, and absent ones are not, across growth.
void CheckEveryElementIsFound(const std::vector<std::string>& elements,
                              const std::function<std::size_t(const std::string&)>& hashOf) {
  PositionIndex index;
  auto find = [&](const std::string& element) {
    return index.Find(hashOf(element), [&](std::size_t position) { return elements[position] == element; });
  };
  for (std::size_t i = 0; i < elements.size(); ++i) {
    ASSERT_EQ(find(elements[i]), PositionIndex::kNone) << elements[i];
    index.Add(hashOf(elements[i]), i);
  }
  EXPECT_EQ(index.Size(), elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) ASSERT_EQ(find(elements[i]), i) << elements[i];
  EXPECT_EQ(find("absent"), PositionIndex::kNone);

  index.Clear();
  EXPECT_EQ(index.Size(), 0u);
  for (const std::string& element : elements) ASSERT_EQ(find(element), PositionIndex::kNone) << element;
}

TEST(PositionIndexTest, FindsEachElementWhateverItsHash) {
  std::vector<std::string> many;
  for (int i = 0; i < 5000; ++i) many.push_back("element" + std::to_string(i));
  std::vector<std::string> few(many.begin(), many.begin() + 40);

  // Distinct hashes.
  CheckEveryElementIsFound(many, [](const std::string& element) { return std::hash<std::string>()(element); });
  // Every element under one hash: only the comparison tells them apart.
  CheckEveryElementIsFound(few, [](const std::string&) { return std::size_t{42}; });
  // Hashes whose low bits are all zero, as those of addresses are.
  CheckEveryElementIsFound(many, [](const std::string& element) { return std::hash<std::string>()(element) << 12; });
}

}  // namespace
