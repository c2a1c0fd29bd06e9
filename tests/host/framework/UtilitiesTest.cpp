// Framework utilities and plain records: unit factors, path tests, bounded
// copies, id sets and the serialized-asset record that owns its bytes.

#include "norvacore/Utilities.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norvacore/IVelmarRenderStyle.h"
#include "norvacore/IdSet.h"

namespace {

using Norva::UTF16String;

// `centimetres` is the length of one `unit`, the factor that turns a value in that unit into
// centimetres.
struct UnitFactorCase {
  Norva::UnitTypeEnum unit;
  double centimetres;
};

// Each factor is the unit's length in centimetres, such as 1609.344 m * 100 = 160934.4 for the
// mile. kUnitNone and the value cast from a bare 12 both give 1.0, so lengths in them pass through
// unscaled.
TEST(UnitUtilTest, ScaleFactorToCentimetres) {
  const UnitFactorCase cases[] = {
      {Norva::kUnitMeter, 100.0},        {Norva::kUnitKilometer, 100000.0}, {Norva::kUnitCentimeter, 1.0},
      {Norva::kUnitMillimeter, 0.1},     {Norva::kUnitInch, 2.54},          {Norva::kUnitFoot, 30.48},
      {Norva::kUnitYard, 91.44},         {Norva::kUnitMile, 160934.4},      {Norva::kUnitNone, 1.0},
      {static_cast<Norva::UnitTypeEnum>(12), 1.0},
  };
  for (const UnitFactorCase& c : cases) {
    // Prints the enum as its number, which tells a failing row apart in a loop that goes on after
    // a failure.
    SCOPED_TRACE(static_cast<int>(c.unit));
    EXPECT_DOUBLE_EQ(Norva::UnitUtil::ScaleFactorToCM(c.unit), c.centimetres);
  }
}

// `fileName` is what follows the last separator of either kind, or the whole path when it has
// none.
struct PathCase {
  const wchar_t* path;
  bool absolute;
  const wchar_t* fileName;
};

// A path is absolute when it starts with a slash or backslash, or with a letter, a colon and a
// separator. "C:" fails for want of the separator and "1:\" because a digit is no drive letter,
// though its backslash still ends the folder part. A path that ends in a separator has an empty
// file name.
const PathCase kPathCases[] = {
    {L"/textures/wood.png", true, L"wood.png"},
    {L"\\textures\\wood.png", true, L"wood.png"},
    {L"\\\\server\\share\\wood.png", true, L"wood.png"},
    {L"C:\\textures\\wood.png", true, L"wood.png"},
    {L"c:/textures/wood.png", true, L"wood.png"},
    {L"Z:\\wood.png", true, L"wood.png"},
    {L"C:/textures\\mixed/wood.png", true, L"wood.png"},
    {L"textures\\mixed/wood.png", false, L"wood.png"},
    {L"textures/mixed\\wood.png", false, L"wood.png"},
    {L"wood.png", false, L"wood.png"},
    {L"./wood.png", false, L"wood.png"},
    {L"C:", false, L"C:"},
    {L"1:\\wood.png", false, L"wood.png"},
    {L"textures/", false, L""},
    {L"", false, L""},
};

TEST(StringUtilTest, AbsolutePathsAndFileNames) {
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(Norva::UTF8String(UTF16String(c.path)).Value());
    EXPECT_EQ(Norva::StringUtil::IsAbsolutePath(UTF16String(c.path)), c.absolute);
    EXPECT_EQ(Norva::StringUtil::ExtractFileName(UTF16String(c.path)), UTF16String(c.fileName));
  }
}

// The arguments are destination, room, source and count, and the smaller of room and count
// decides. Room 3 with count 6 copies "abc" and leaves the five dots after it.
TEST(SafeStringTest, CopiesAtMostTheRoom) {
  const char source[] = "abcdef";
  char destination[8];
  std::memset(destination, '.', sizeof destination);
  Norva::SafeString::memcpy_sf(destination, 3, source, 6);
  // The string is built with an explicit size: the copy adds no terminator, so the buffer is not a
  // C string.
  EXPECT_EQ(std::string(destination, sizeof destination), "abc.....");

  std::memset(destination, '.', sizeof destination);
  // Now the count is the smaller one: two bytes are written although eight would fit.
  Norva::SafeString::memcpy_sf(destination, 8, source, 2);
  EXPECT_EQ(std::string(destination, sizeof destination), "ab......");

  // The buffer is not refilled first, so finding the previous result again shows that a room of
  // zero writes nothing.
  Norva::SafeString::memcpy_sf(destination, 0, source, 6);
  EXPECT_EQ(std::string(destination, sizeof destination), "ab......");
}

// Adding b, a, b, c, a leaves b, a, c: a repeated id keeps the place of its first addition and
// does not move to the end.
TEST(IdSetTest, KeepsInsertionOrderAndAddsNoDuplicate) {
  Norva::IdSet ids;
  for (const char* id : {"b", "a", "b", "c", "a"}) ids.AddWithUniquenessCheck(id);
  ASSERT_EQ(ids.Size(), 3u);
  EXPECT_EQ(ids.At(0), Norva::UTF8String("b"));
  EXPECT_EQ(ids.At(1), Norva::UTF8String("a"));
  EXPECT_EQ(ids.At(2), Norva::UTF8String("c"));

  // Assignment must give the copy entries of its own, since the source is cleared before the copy
  // is measured.
  Norva::IdSet copy;
  copy = ids;
  ids.Clear();
  EXPECT_EQ(ids.Size(), 0u);
  EXPECT_EQ(copy.Size(), 3u);
}

// Enough ids that the index rehashes many times; every id comes back in the
// order of its first addition, also after a copy and after starting over.
TEST(IdSetTest, ALargeSetKeepsFirstAdditionOrder) {
  // `expected` and `seen` are a plain model of the set: an id enters `expected` only when `seen`
  // takes it for the first time, which gives the order that IdSet must reproduce.
  std::vector<std::string> expected;
  std::set<std::string> seen;
  Norva::IdSet ids;
  for (int i = 0; i < 20000; ++i) {
    // Most ids come twice in a row, and a third of them again much later.
    const int number = i % 3 == 0 ? (i * 7) % 10000 : i / 2;
    // For i = 3, 4, 5, 6 the numbers are 21, 2, 2, 42. Both formulas stay below 10000, so 20000
    // additions always bring many repeats.
    const std::string id = "asset-" + std::to_string(number);
    if (seen.insert(id).second) expected.push_back(id);
    ids.AddWithUniquenessCheck(Norva::UTF8String(id));
  }
  // Reads through At() from 0 upwards, so the comparison covers order as well as membership.
  auto contents = [](const Norva::IdSet& set) {
    std::vector<std::string> texts;
    for (unsigned int i = 0; i < set.Size(); ++i) texts.emplace_back(set.At(i).Value());
    return texts;
  };
  ASSERT_EQ(contents(ids), expected);
  // 9998 comes from i = 19996, which is not a multiple of 3, so it is halved. 10000 is just out of
  // reach, and "asset-" is a prefix of every stored id but never an id itself, so a match on part
  // of the text would show here.
  EXPECT_TRUE(ids.Contains(Norva::UTF8String("asset-9998")));
  EXPECT_FALSE(ids.Contains(Norva::UTF8String("asset-10000")));
  EXPECT_FALSE(ids.Contains(Norva::UTF8String("asset-")));
  EXPECT_FALSE(ids.Contains(Norva::UTF8String("")));

  // The copy constructor is tested here, the assignment in the test above.
  const Norva::IdSet copy(ids);
  EXPECT_EQ(contents(copy), expected);
  // Cleared means forgotten by the index too: the ids are taken again.
  ids.Clear();
  EXPECT_FALSE(ids.Contains(Norva::UTF8String(expected.back())));
  // Adding in reverse gives every id a new position unless the count is odd and it is the middle
  // one. An index that still held old entries would take ids for present and leave them out.
  for (auto id = expected.rbegin(); id != expected.rend(); ++id) ids.AddWithUniquenessCheck(Norva::UTF8String(*id));
  EXPECT_EQ(contents(ids), std::vector<std::string>(expected.rbegin(), expected.rend()));
  // The copy has its own index.
  EXPECT_TRUE(copy.Contains(Norva::UTF8String(expected.front())));
  EXPECT_EQ(copy.Size(), expected.size());
}

// The array comes from new[] and belongs to the record from then on, so callers release nothing.
// The return relies on the record's copy or move giving the caller a valid array.
Norva::VelmarSerializedAsset Record(const char* id, const std::string& bytes) {
  Norva::VelmarSerializedAsset record;
  record.assetId = id;
  record.byteCount = static_cast<unsigned int>(bytes.size());
  record.bytes = new unsigned char[bytes.size()];
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  return record;
}

// A null pointer reads as empty text. The length comes from byteCount because the bytes may
// contain zeros.
std::string BytesOf(const Norva::VelmarSerializedAsset& record) {
  return record.bytes == nullptr ? std::string()
                                 : std::string(reinterpret_cast<const char*>(record.bytes), record.byteCount);
}

TEST(VelmarSerializedAssetTest, CopyOwnsBytesOfItsOwn) {
  // Seven bytes: 01 00 FF and the four letters. The length is given because the second byte would
  // end a C string, and the literal is split because the b of "blob" is a hex digit.
  Norva::VelmarSerializedAsset original = Record("asset-1", std::string("\x01\x00\xFF" "blob", 7));
  Norva::VelmarSerializedAsset copy(original);
  EXPECT_EQ(copy.assetId, original.assetId);
  EXPECT_EQ(BytesOf(copy), BytesOf(original));
  EXPECT_NE(copy.bytes, original.bytes);

  // Writing through the copy and reading the original shows that they share no storage, beyond the
  // pointers being different.
  copy.bytes[0] = 0x7F;
  EXPECT_EQ(original.bytes[0], 0x01);
}

// Nine bytes are replaced by three, so byteCount has to shrink together with the array.
TEST(VelmarSerializedAssetTest, AssignmentReplacesTheBytesAndSurvivesSelfAssignment) {
  Norva::VelmarSerializedAsset target = Record("old", "old bytes");
  const Norva::VelmarSerializedAsset source = Record("new", "new");
  target = source;
  EXPECT_EQ(target.assetId, Norva::UTF8String("new"));
  EXPECT_EQ(BytesOf(target), "new");
  EXPECT_NE(target.bytes, source.bytes);

  // The reference puts the same object on both sides. An assignment that freed the target's array
  // before copying from the source would read freed memory here.
  Norva::VelmarSerializedAsset& alias = target;
  target = alias;
  EXPECT_EQ(BytesOf(target), "new");
}

// Having no bytes is a null pointer with a count of zero, and copying keeps the null.
TEST(VelmarSerializedAssetTest, RecordWithoutBytesCopiesAsEmpty) {
  Norva::VelmarSerializedAsset empty;
  EXPECT_EQ(empty.byteCount, 0u);
  EXPECT_EQ(empty.bytes, nullptr);
  Norva::VelmarSerializedAsset copy(empty);
  EXPECT_EQ(copy.bytes, nullptr);

  Norva::VelmarSerializedAsset full = Record("x", "bytes");
  // Assigning an empty record must clear both the count and the pointer. A pointer left behind
  // would still refer to the old bytes.
  full = empty;
  EXPECT_EQ(full.byteCount, 0u);
  EXPECT_EQ(full.bytes, nullptr);
}

// The counter is static and outlives a test, so it is reset first: calls made earlier in the
// process would otherwise be counted. Reading CallCount() does not itself count.
TEST(AssertOptionTest, CountsEveryCall) {
  Norva::AssertOption::ResetCallCount();
  Norva::AssertOption::IsAssertEnabled();
  Norva::AssertOption::IsAssertEnabled();
  EXPECT_EQ(Norva::AssertOption::CallCount(), 2u);
  Norva::AssertOption::ResetCallCount();
  EXPECT_EQ(Norva::AssertOption::CallCount(), 0u);
}

}  // namespace
