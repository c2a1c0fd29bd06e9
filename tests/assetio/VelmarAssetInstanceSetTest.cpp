/*
 * Checks a list of raw instance pointers that keeps order, duplicates and null, and never touches
 * the reference counts of what it holds. The tests fill sets with the addresses of three strict
 * mocks and compare pointers by index after adding, deleting, clearing and copying. Since the set
 * owns nothing, whoever adds an instance has to keep it alive and release it.
 */
#include "norva/VelmarAssetInstanceSet.h"

#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/MockAssetApi.h"

namespace {

using Norva::VelmarAssetInstanceSet;
using testsupport::MockAssetInstance;
using ::testing::StrictMock;

// Three instances that must never be released or referenced by a set.
class InstanceSetTest : public ::testing::Test {
 protected:
  StrictMock<MockAssetInstance> p, q, r;
};

// Taking the set as const selects the const At. The text is compared as well as the type, so a
// change of the message breaks this test.
void ExpectBadIndex(const VelmarAssetInstanceSet& set, unsigned int index) {
  try {
    set.At(index);
    ADD_FAILURE() << "At(" << index << ") did not throw";
  } catch (const std::out_of_range& error) {
    EXPECT_EQ(std::string("invalid vector<T> subscript"), error.what());
  }
}

TEST_F(InstanceSetTest, AtRefusesIndicesFromSizeOn) {
  VelmarAssetInstanceSet set;
  EXPECT_TRUE(set.IsEmpty());
  ExpectBadIndex(set, 0);
  set.Add(&p);
  set.Add(&q);
  ExpectBadIndex(set, 2);
  // The largest index catches a bounds check written as index + 1 <= size, where the sum wraps to
  // 0 and passes.
  ExpectBadIndex(set, 0xFFFFFFFFu);
  EXPECT_THROW(set.At(2), std::out_of_range);  // the non-const form too
  EXPECT_EQ(2u, set.Size());
  EXPECT_EQ(&q, set.At(1));
}

TEST_F(InstanceSetTest, DuplicatesAndNullAreKept) {
  VelmarAssetInstanceSet set;
  set.Add(&p);
  set.Add(&p);
  set.Add(nullptr);
  ASSERT_EQ(3u, set.Size());
  EXPECT_EQ(&p, set.At(0));
  EXPECT_EQ(&p, set[1]);
  EXPECT_EQ(nullptr, set.At(2));
  const VelmarAssetInstanceSet& constant = set;
  EXPECT_EQ(&p, constant.At(0));
  EXPECT_EQ(nullptr, constant[2]);
}

TEST_F(InstanceSetTest, DeleteClosesTheGap) {
  VelmarAssetInstanceSet set;
  set.Add(&p);
  set.Add(&q);
  set.Add(&r);
  // With three entries the valid indices are 0 to 2, so 3 is the first one ignored. Unlike At,
  // Delete does not throw.
  set.Delete(3);  // too large: nothing happens
  ASSERT_EQ(3u, set.Size());
  set.Delete(0);
  ASSERT_EQ(2u, set.Size());
  EXPECT_EQ(&q, set.At(0));
  EXPECT_EQ(&r, set.At(1));
  // The index counts in the closed-up list: p, q, r became q, r, so 1 now removes r.
  set.Delete(1);
  ASSERT_EQ(1u, set.Size());
  EXPECT_EQ(&q, set.At(0));
}

// The strict mocks fail on any release or addReference call.
TEST_F(InstanceSetTest, ClearAndDestructionOnlyForgetPointers) {
  {
    VelmarAssetInstanceSet set;
    set.Add(&p);
    set.Add(&q);
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(0u, set.Size());
    // One entry is left in on purpose, so the destructor runs on a set that is not empty.
    set.Add(&r);
  }
  SUCCEED();
}

TEST_F(InstanceSetTest, CopiesAreIndependent) {
  VelmarAssetInstanceSet first;
  first.Add(&p);
  VelmarAssetInstanceSet copy(first);
  copy.Add(&q);
  EXPECT_EQ(1u, first.Size());
  EXPECT_EQ(2u, copy.Size());
  EXPECT_EQ(&p, copy.At(0));

  VelmarAssetInstanceSet assigned;
  // The target starts with an entry of its own, which the assignment has to replace, not extend.
  assigned.Add(&r);
  assigned = copy;
  ASSERT_EQ(2u, assigned.Size());
  EXPECT_EQ(&p, assigned.At(0));
  EXPECT_EQ(&q, assigned.At(1));
  copy.Clear();
  EXPECT_EQ(2u, assigned.Size());
}

TEST_F(InstanceSetTest, SelfAssignmentChangesNothing) {
  VelmarAssetInstanceSet set;
  set.Add(&p);
  set.Add(&q);
  // Through the reference, source and target are one object; an assignment that emptied the target
  // before copying would lose both entries.
  VelmarAssetInstanceSet& alias = set;
  EXPECT_EQ(&set, &(set = alias));
  ASSERT_EQ(2u, set.Size());
  EXPECT_EQ(&p, set.At(0));
  EXPECT_EQ(&q, set.At(1));
}

// Another data member or a first virtual function would change the size that users of the class
// were compiled with.
TEST(InstanceSetLayoutTest, TheExportedClassIsOnePointerWide) {
  EXPECT_EQ(sizeof(void*), sizeof(VelmarAssetInstanceSet));
}

}  // namespace
